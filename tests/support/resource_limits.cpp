/*
 * Runs a program or a callable in a forked child and collects its exit status or signal and its
 * output. The child redirects its streams to temporary files before it applies the limits and
 * starts the work. The parent waits in Finish, reads both files back and deletes them.
 */
#include "resource_limits.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "test_files.h"

namespace fxtest {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void ApplyLimits(const ResourceLimits& limits) {
  // The soft limit raises SIGXCPU and the hard limit, five seconds later, kills a child that
  // survives it: 30 gives 30 and 35.
  rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds + 5)};
  ::setrlimit(RLIMIT_CPU, &cpu);
  // AddressSanitizer reserves a huge range of address space for its shadow memory, which an
  // RLIMIT_AS cap would refuse.
  if (!kAddressSanitizer) {
    rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
    ::setrlimit(RLIMIT_AS, &memory);
  }
}

LimitedRun Finish(pid_t pid, const std::string& outPath, const std::string& errPath) {
  LimitedRun r;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

// Standard output and error of the child go to two fresh files.
void Redirect(const std::string& outPath, const std::string& errPath) {
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
}

std::string TempName(const char* what) {
  // The counter keeps names distinct within a process: process 1234 gets fxtest_1234_0.out, then
  // fxtest_1234_1.err.
  static int counter = 0;
  return "/tmp/fxtest_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "." + what;
}

}  // namespace

std::string LimitedRun::how() const {
  if (signal) {
    const char* name = sigabbrev_np(signal);
    return std::string("signal SIG") + (name ? name : "?");
  }
  return "exit " + std::to_string(status);
}

LimitedRun RunProgram(const std::vector<std::string>& argv, const ResourceLimits& limits) {
  const std::string outPath = TempName("out"), errPath = TempName("err");
  // Output still buffered here would be copied into the child and could turn up in its captured
  // files.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    Redirect(outPath, errPath);
    ApplyLimits(limits);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null pointer to end the argument list.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  return Finish(pid, outPath, errPath);
}

LimitedRun RunForked(const std::function<int()>& body, const ResourceLimits& limits) {
  const std::string outPath = TempName("out"), errPath = TempName("err");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    Redirect(outPath, errPath);
    ApplyLimits(limits);
    const int status = body();
    // _exit does not flush stdio buffers, so what body printed must be written out first.
    std::fflush(nullptr);
    ::_exit(status);
  }
  return Finish(pid, outPath, errPath);
}

}  // namespace fxtest
