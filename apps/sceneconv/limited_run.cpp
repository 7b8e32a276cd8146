/*
 * Runs a callable in a forked child and brings its Result back through a pipe. The parent lowers
 * the limits to those already in force, forks, reads until the pipe closes and then waits for the
 * child. The child limits its processor time, installs fault handlers and starts a thread with the
 * requested stack; that thread limits the memory and does the work. The child's first thread then
 * sends the Result as length-prefixed fields and leaves with an exit status. From that status and
 * the decoded message the parent builds either the Result or an error text.
 */
#include "limited_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace sceneconv {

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

constexpr int kOutOfStackStatus = 86;  // the child's exit status when its stack ran out

// ---- The result on the pipe: ok, error, unsupported lines, scene bytes
// ----------------------------

void PutSize(std::vector<uint8_t>& out, uint64_t n) {
  // Lowest byte first, whatever the machine's own order: 258 is stored as 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(n >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  PutSize(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

// Reads fields back in the order they were put. The position never passes the end of the data, so
// the subtractions in the bounds tests cannot wrap around.
struct Cursor {
  const std::vector<uint8_t>& in;
  size_t at = 0;
  bool size(uint64_t& n) {
    if (in.size() - at < 8) return false;
    n = 0;
    for (int i = 0; i < 8; ++i) n |= uint64_t(in[at + size_t(i)]) << (8 * i);
    at += 8;
    return true;
  }
  bool bytes(uint64_t n, const uint8_t*& p) {
    // Compares with what is left instead of adding n to the position, because a huge length could
    // overflow that sum and pass the test.
    if (in.size() - at < n) return false;
    p = in.data() + at;
    at += size_t(n);
    return true;
  }
  bool text(std::string& s) {
    uint64_t n;
    const uint8_t* p;
    if (!size(n) || !bytes(n, p)) return false;
    s.assign(reinterpret_cast<const char*>(p), size_t(n));
    return true;
  }
};

// Accepts a message only if the scene bytes end exactly where it ends, so both a cut-off and an
// overlong one are refused. Fields are stored as they are read, but ok is set last and stays
// untouched on refusal.
bool Decode(const std::vector<uint8_t>& in, Result& r) {
  Cursor c{in};
  uint64_t ok, lines, size;
  const uint8_t* p;
  if (!c.size(ok) || !c.text(r.error) || !c.size(lines)) return false;
  for (uint64_t i = 0; i < lines; ++i) {
    std::string line;
    if (!c.text(line)) return false;
    r.unsupported.push_back(std::move(line));
  }
  if (!c.size(size) || !c.bytes(size, p) || c.at != in.size()) return false;
  r.bytes.assign(p, p + size);
  r.ok = ok == 1;
  return true;
}

// write may take only part of the data or be interrupted by a signal, so the loop goes on from the
// first unsent byte.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w, n -= size_t(w);
  }
  return true;
}

// ---- The child ---------------------------------------------------------------------------------

struct Child {
  const std::function<Result()>* work;
  uint64_t memoryBytes = 0;
  Result result;
  uintptr_t stackLow = 0;  // the converting thread's lowest stack address
};
// Lets the signal handler find the child's state, since a handler cannot be given an argument of
// its own.
Child* running = nullptr;
// The fault handler runs on this memory, because a thread that has used up its stack has no room
// left for the handler's frame.
alignas(16) char alternateStack[64 * 1024];

// A fault at the low end of the converting thread's stack is the stack running out: say so
// through the exit status. Any other fault crashes as it would have.
void OnFault(int signal, siginfo_t* info, void*) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  // The window reaches from 1 MiB below the lowest stack address to 64 KiB above it, so it covers
  // the guard area. For a low end of 0x10000000 it is 0x0FF00000 up to, but not including,
  // 0x10010000. A stackLow of 0 means the address is unknown and matches nothing.
  if (running && running->stackLow && at + (1u << 20) >= running->stackLow &&
      at < running->stackLow + 65536)
    ::_exit(kOutOfStackStatus);
  ::signal(signal, SIG_DFL);  // returning faults again, and ends the process with this signal
}

// The first number in statm is the mapped size in pages. If it cannot be read the result is 0, and
// the limit is then memoryBytes alone.
uint64_t AddressSpaceInUse() {
  unsigned long long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * uint64_t(::sysconf(_SC_PAGESIZE));
}

void* ConvertOnThread(void* arg) {
  auto* child = static_cast<Child*>(arg);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0)
      child->stackLow = reinterpret_cast<uintptr_t>(low);
    pthread_attr_destroy(&attr);
  }
  // The memory limit counts from what the process holds now (its libraries, this stack), so it
  // is what the conversion itself may take.
  rlimit r{};
  // AddressSanitizer maps terabytes of shadow memory, so a limit on address space would make its
  // builds fail.
  if (!kAddressSanitizer && ::getrlimit(RLIMIT_AS, &r) == 0) {
    // With 300 MiB mapped and 8192 MiB allowed the limit becomes 8492 MiB, unless a lower one is
    // already in force.
    r.rlim_cur = std::min<rlim_t>(r.rlim_cur, rlim_t(AddressSpaceInUse() + child->memoryBytes));
    ::setrlimit(RLIMIT_AS, &r);
  }
  // An alternate signal stack belongs to the thread that sets it, so it is installed here and not
  // beside the handlers in RunChild.
  stack_t alternate{};
  alternate.ss_sp = alternateStack;
  alternate.ss_size = sizeof alternateStack;
  ::sigaltstack(&alternate, nullptr);
  try {
    child->result = (*child->work)();
  } catch (const std::bad_alloc&) {
    // A fresh Result drops anything half built. RunLimited looks for this text and replaces it
    // with a message that names the memory limit.
    child->result = Result{};
    child->result.error = "std::bad_alloc";
  } catch (...) {
    // An exception that left the thread's function would end the whole process before a Result was
    // sent.
    child->result = Result{};
    child->result.error = "the conversion failed with an unexpected error";
  }
  return nullptr;
}

[[noreturn]] void RunChild(int out, const std::function<Result()>& work, const Limits& limits) {
  rlimit r{};
  if (::getrlimit(RLIMIT_CPU, &r) == 0) {
    // Passing the soft limit raises SIGXCPU, which RunLimited recognises in the wait status.
    r.rlim_cur = std::min<rlim_t>(r.rlim_cur, rlim_t(limits.cpuSeconds));
    ::setrlimit(RLIMIT_CPU, &r);
  }
  static Child child;
  child.work = &work;
  child.memoryBytes = limits.memoryBytes;
  running = &child;
  struct sigaction fault {};
  fault.sa_sigaction = OnFault;
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&fault.sa_mask);
  ::sigaction(SIGSEGV, &fault, nullptr);
  ::sigaction(SIGBUS, &fault, nullptr);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t(limits.stackBytes));
  pthread_attr_setguardsize(&attr, 64 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, ConvertOnThread, &child) != 0) {
    child.result.error = "cannot start the converting thread with a stack of " +
                         std::to_string(limits.stackBytes >> 20) + " MiB";
  } else {
    pthread_join(thread, nullptr);
  }
  std::vector<uint8_t> message;
  try {
    PutSize(message, child.result.ok ? 1 : 0);
    PutText(message, child.result.error);
    PutSize(message, child.result.unsupported.size());
    for (const std::string& line : child.result.unsupported) PutText(message, line);
    // Only the length goes into the message; the scene bytes are written straight from the Result,
    // which avoids a second copy under the memory limit.
    PutSize(message, child.result.bytes.size());
  } catch (const std::bad_alloc&) {
    ::_exit(3);
  }
  const bool sent = WriteAll(out, message.data(), message.size()) &&
                    WriteAll(out, child.result.bytes.data(), child.result.bytes.size());
  ::_exit(sent ? 0 : 4);
}

std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

}  // namespace

Result RunLimited(const std::function<Result()>& work, const Limits& given) {
  Limits limits = given;
  rlimit r{};
  // Lowering the copies here makes the error texts below quote the limits that really apply.
  if (::getrlimit(RLIMIT_CPU, &r) == 0 && r.rlim_cur != RLIM_INFINITY &&
      r.rlim_cur < limits.cpuSeconds)
    limits.cpuSeconds = r.rlim_cur;
  if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY &&
      r.rlim_cur < limits.memoryBytes)
    limits.memoryBytes = r.rlim_cur;

  Result result;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    result.error = std::string("cannot start the conversion: ") + std::strerror(errno);
    return result;
  }
  // fork copies unwritten stdio buffers, so they are emptied first to keep pending output from
  // appearing twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.error = std::string("cannot start the conversion: ") + std::strerror(errno);
    ::close(pipeEnds[0]), ::close(pipeEnds[1]);
    return result;
  }
  if (pid == 0) {
    ::close(pipeEnds[0]);
    RunChild(pipeEnds[1], work, limits);
  }
  ::close(pipeEnds[1]);

  // Read what the child sends; a child that neither ends nor uses its processor time (waiting
  // on something) is stopped after a long while of wall time (long: on a busy machine processor
  // time comes slowly).
  std::vector<uint8_t> received;
  // For 300 s of processor time this allows 6,060,000 ms, or 6060 s.
  const int64_t wallMilliseconds = int64_t(limits.cpuSeconds) * 20000 + 60000;
  int64_t waited = 0;
  bool stopped = false;
  uint8_t buffer[1 << 16];
  // The pipe reports its end only when no write end is open, which is why the parent closed its
  // own copy first.
  for (;;) {
    pollfd p{pipeEnds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // Only polls that time out are counted, so seconds in which data arrives are not charged.
      waited += 1000;
      if (waited >= wallMilliseconds) {
        ::kill(pid, SIGKILL);
        stopped = true;
        break;
      }
      continue;
    }
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    try {
      received.insert(received.end(), buffer, buffer + n);
    } catch (const std::bad_alloc&) {
      ::kill(pid, SIGKILL);
      // An emptied message cannot be decoded, so a partly received one is not mistaken for a
      // result.
      received.clear();
      break;
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  const std::string memory = std::to_string(limits.memoryBytes >> 20) + " MiB";
  // The order matters: the parent's own kill also shows up as SIGKILL, so it is tested first, and
  // the signals with a known meaning come before the general crash message.
  if (stopped) {
    result.error = "model too complex: the conversion did not finish in " +
                   std::to_string(wallMilliseconds / 1000) + " s";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && Decode(received, result)) {
    if (!result.ok && result.error.find("bad_alloc") != std::string::npos)
      result.error =
          "model too complex: converting it needs more memory than the " + memory + " it may use";
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
    result.error = "model too complex: converting it takes more than " +
                   std::to_string(limits.cpuSeconds) + " s of processor time";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfStackStatus) {
    result.error = "model too complex: it is nested deeper than the model library's " +
                   std::to_string(limits.stackBytes >> 20) + " MiB stack holds";
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    result.error = "the conversion was killed (SIGKILL; out of memory?)";
  } else if (WIFSIGNALED(status)) {
    result.error = "the model library crashed on this model (" + SignalName(WTERMSIG(status)) + ")";
  } else {
    result.error = "the conversion ended without a result (exit status " +
                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  }
  if (!result.ok) result.bytes.clear();
  return result;
}

}  // namespace sceneconv
