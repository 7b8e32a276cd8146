/*
 * Finds programs on PATH and runs them as child processes through fork and execv. Run and Start
 * both look the program up before forking, so a missing one is reported without a child, and both
 * hand the child to ExecChild, which sets up its streams and never returns. Run goes on to drain
 * the pipe and wait; the caller of Start must wait for the process id itself and can decode the
 * status word with ExitStatus.
 */
#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace render {

std::string FindProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos)
    return access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t begin = 0;
  // The bound is <=, not <, so an empty last entry is still tried: with "/bin:" the second round
  // has begin 5, equal to the size. An empty entry means the current directory.
  while (begin <= dirs.size()) {
    size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(begin, end - begin);
    std::string candidate = dir.empty() ? std::string(".") : dir;
    candidate.append("/").append(program);
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    begin = end + 1;
  }
  return {};
}

int ExitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // A child killed by signal 9 gives 137, as a shell would report it.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

namespace {

// In the child: standard output to outFd (or the log), standard error to the log, then exec.
[[noreturn]] void ExecChild(const std::vector<std::string>& args, const std::string& program,
                            const std::string& logFile, int outFd) {
  // If the log cannot be opened, the child keeps the streams it inherited. The copies made by dup2
  // survive exec, while the O_CLOEXEC originals close there.
  if (!logFile.empty()) {
    int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log >= 0) {
      dup2(log, STDERR_FILENO);
      if (outFd < 0) dup2(log, STDOUT_FILENO);
    }
  }
  if (outFd >= 0) dup2(outFd, STDOUT_FILENO);
  int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devnull >= 0) dup2(devnull, STDIN_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails; _exit skips the parent's exit handlers and buffered output
  // copied by fork. Run then reports started with status 127.
  _exit(127);
}

}  // namespace

pid_t Start(const std::vector<std::string>& args, const std::string& logFile) {
  if (args.empty()) return -1;
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return -1;
  pid_t pid = fork();
  if (pid == 0) ExecChild(args, program, logFile, -1);
  return pid;
}

ProcessResult Run(const std::vector<std::string>& args, const std::string& logFile,
                  bool captureOutput) {
  ProcessResult result;
  if (args.empty()) return result;
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return result;
  int pipeFds[2] = {-1, -1};
  if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  pid_t pid = fork();
  if (pid < 0) {
    if (captureOutput) {
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    return result;
  }
  if (pid == 0) ExecChild(args, program, logFile, captureOutput ? pipeFds[1] : -1);
  result.started = true;
  if (captureOutput) {
    // The parent's copy of the write end must go first, or read would never see the end of the
    // output.
    close(pipeFds[1]);
    char buffer[4096];
    for (;;) {
      ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    close(pipeFds[0]);
  }
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never end.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  result.status = ExitStatus(status);
  return result;
}

}  // namespace render
