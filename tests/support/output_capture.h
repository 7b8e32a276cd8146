// What a piece of code writes to standard output and standard error, with the debug channel
// (FX_DEBUG, see vintra/debug.h) switched on or off while it runs.
#ifndef TESTS_SUPPORT_OUTPUT_CAPTURE_H
#define TESTS_SUPPORT_OUTPUT_CAPTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace fxtest {

struct CapturedOutput {
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `run` with FX_DEBUG set to "1" (`debug`) or "0", and returns what it wrote to each
// stream. FX_DEBUG is put back as it was afterwards. Not for use from several threads.
template <class Run>
CapturedOutput CaptureOutput(bool debug, Run&& run) {
  const char* before = std::getenv("FX_DEBUG");
  const bool hadBefore = before != nullptr;
  const std::string saved = hadBefore ? before : "";
  setenv("FX_DEBUG", debug ? "1" : "0", 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::forward<Run>(run)();
  std::fflush(stdout);
  std::fflush(stderr);
  CapturedOutput captured;
  captured.err = testing::internal::GetCapturedStderr();
  captured.out = testing::internal::GetCapturedStdout();
  if (hadBefore)
    setenv("FX_DEBUG", saved.c_str(), 1);
  else
    unsetenv("FX_DEBUG");
  return captured;
}

}  // namespace fxtest

#endif  // TESTS_SUPPORT_OUTPUT_CAPTURE_H
