// resource_limits.h - running a program or a piece of code in a child process under limits on
// processor time and memory, so that a test bounds the work of hostile input by what the system
// enforces, not by a clock.
#ifndef TESTS_SUPPORT_RESOURCE_LIMITS_H
#define TESTS_SUPPORT_RESOURCE_LIMITS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fxtest {

struct ResourceLimits {
  uint64_t cpuSeconds = 30;                  // RLIMIT_CPU: past it the child gets SIGXCPU
  uint64_t memoryBytes = uint64_t{2} << 30;  // RLIMIT_AS (left alone under AddressSanitizer)
};

struct LimitedRun {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it (SIGXCPU: out of processor time)
  std::string out, err;
  // "exit 1", "signal SIGXCPU": for failure messages.
  std::string how() const;
};

// Runs `argv` (argv[0] a path) under the limits, standard output and error caught.
LimitedRun RunProgram(const std::vector<std::string>& argv, const ResourceLimits& limits = {});

// Runs `body` in a forked child under the limits; the child's exit status is body's result.
LimitedRun RunForked(const std::function<int()>& body, const ResourceLimits& limits = {});

}  // namespace fxtest
#endif  // TESTS_SUPPORT_RESOURCE_LIMITS_H
