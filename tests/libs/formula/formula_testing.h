// Helpers shared by the formula tests.
#ifndef TESTS_LIBS_FORMULA_FORMULA_TESTING_H
#define TESTS_LIBS_FORMULA_FORMULA_TESTING_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/formula/formula.h"

namespace formula_testing {

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Equal as IEEE values bit for bit (so -0 differs from 0 and NaN equals NaN).
inline testing::AssertionResult SameFloat(float actual, float expected) {
  if (Bits(actual) == Bits(expected) || (std::isnan(actual) && std::isnan(expected)))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << actual << " (0x" << std::hex << Bits(actual)
                                     << "), expected " << expected << " (0x" << Bits(expected)
                                     << ")";
}

inline float EvalEffect(const char* text) {
  return formula::EvaluateExpression(text, formula::EffectNameResolver);
}
inline float EvalGrid(const char* text) {
  return formula::EvaluateExpression(text, formula::GridNameResolver);
}

// What `f` writes to the standard output.
template <typename F>
std::string Printed(F&& f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

inline std::string Repeat(const std::string& s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The status TryEvaluateExpression reports for `text`.
inline formula::Status StatusOf(const std::string& text,
                                formula::NameResolver resolver = formula::EffectNameResolver) {
  float v = 0;
  formula::Failure f;
  if (formula::TryEvaluateExpression(text.c_str(), resolver, &v, &f)) return formula::Status::kOk;
  return f.status;
}

}  // namespace formula_testing

#endif  // TESTS_LIBS_FORMULA_FORMULA_TESTING_H
