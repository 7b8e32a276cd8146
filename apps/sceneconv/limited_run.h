// limited_run.h - a conversion in a child process with limits on processor time, memory and
// stack.
//
// The model library reads whatever it is given with recursion, large allocations and loops
// that a hostile or merely huge model can make run for hours. Running the conversion in a child
// lets sceneconv end every such case with a message: a child that exceeds its processor time, its
// memory or its stack ends "model too complex: ...", one that crashes ends "the model library
// crashed on this model (...)". The limits are the lower of the given ones and those the process
// already has (ulimit).
#ifndef APPS_SCENECONV_LIMITED_RUN_H
#define APPS_SCENECONV_LIMITED_RUN_H

#include <cstdint>
#include <functional>

#include "convert.h"

namespace sceneconv {

struct Limits {
  uint64_t cpuSeconds = 300;  // processor time of the child
  uint64_t memoryBytes = uint64_t{8}
                         << 30;  // address space it may add (not under AddressSanitizer)
  uint64_t stackBytes = uint64_t{256} << 20;  // the stack of the thread that converts
};

// Runs `work` in a child process under `limits` and returns its Result. When the child ends
// without one, the Result's error says why (never empty).
Result RunLimited(const std::function<Result()>& work, const Limits& limits);

}  // namespace sceneconv
#endif  // APPS_SCENECONV_LIMITED_RUN_H
