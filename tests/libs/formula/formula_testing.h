// Helpers shared by the formula tests.
#ifndef TESTS_LIBS_FORMULA_FORMULA_TESTING_H
#define TESTS_LIBS_FORMULA_FORMULA_TESTING_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libs/formula/formula.h"
#include "libs/formula/process_end.h"

namespace formula_testing {

// While it lives, formula faults end the process as in the player (for death tests).
class EndingHost {
 public:
  EndingHost() : previous_(formula::SetFaultReport(formula::EndProcessOverFault)) {}
  ~EndingHost() { formula::SetFaultReport(previous_); }
  EndingHost(const EndingHost&) = delete;
  EndingHost& operator=(const EndingHost&) = delete;

 private:
  formula::FaultReport previous_;
};

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Equal as IEEE values bit for bit (so -0 differs from 0 and NaN equals NaN).
inline testing::AssertionResult SameFloat(float actual, float expected) {
  if (Bits(actual) == Bits(expected) || (std::isnan(actual) && std::isnan(expected)))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "got " << actual << " (0x" << std::hex << Bits(actual) << "), expected " << expected
         << " (0x" << Bits(expected) << ")";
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

// What `f` writes to file descriptor 1, kept from wherever it points now (a
// capture by Printed included): works inside Printed, which gtest's capture
// does not.
template <typename F>
std::string Diverted(F&& f) {
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  const int saved = dup(1);
  if (!file || saved < 0) {
    ADD_FAILURE() << "cannot divert the standard output";
    f();
    return {};
  }
  dup2(fileno(file), 1);
  f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

// What one evaluation gives and does.
struct Outcome {
  float value = 0;
  uint32_t state = 0;   // the generator's state after it
  std::string written;  // skipped characters written
};

inline formula::Backend Other(formula::Backend b) {
  return b == formula::Backend::kMachineCode ? formula::Backend::kInterpreter
                                             : formula::Backend::kMachineCode;
}

// A Formula of `text` compiled for `backend` (with or without folding its
// constant operations), evaluated once from generator state `state`.
inline Outcome EvaluateCompiled(const char* text, formula::NameResolver resolver,
                                formula::Backend backend, bool fold, uint32_t state) {
  formula::Formula f;
  formula::CompileOptions options;
  options.backend = backend;
  options.foldConstants = fold;
  formula::Failure failure;
  if (!f.compile(text, resolver, options, &failure)) {
    ADD_FAILURE() << "'" << text << "' does not compile: " << failure.message;
    return {};
  }
  Outcome o;
  formula::SetRandomState(state);
  o.written = Diverted([&] { o.value = f(); });
  o.state = formula::RandomState();
  return o;
}

// EvaluateExpression, checked against Formulas compiled for the backend the
// text cache does not use, and for both backends with the constant
// operations left for evaluation (so that every operation of the text runs
// there, on the very operands of the case): the same value bit for bit (any
// NaN for a NaN), the same generator draws and the same writes. Every test
// case that goes through EvalEffect or EvalGrid so runs on both backends.
inline float EvalBoth(const char* text, formula::NameResolver resolver) {
  const uint32_t before = formula::RandomState();
  Outcome cached;
  cached.written = Diverted([&] { cached.value = formula::EvaluateExpression(text, resolver); });
  cached.state = formula::RandomState();
  struct Variant {
    formula::Backend backend;
    bool fold;
  } variants[] = {{Other(formula::DefaultBackend()), true},
                  {formula::Backend::kInterpreter, false},
                  {formula::Backend::kMachineCode, false}};
  for (const Variant& v : variants) {
    const Outcome other = EvaluateCompiled(text, resolver, v.backend, v.fold, before);
    const char* name = v.backend == formula::Backend::kMachineCode ? "machine code" : "interpreter";
    const char* folding = v.fold ? "" : ", constants not folded";
    EXPECT_TRUE(SameFloat(other.value, cached.value)) << name << folding << ": '" << text << "'";
    EXPECT_EQ(other.state, cached.state) << name << folding << " draws otherwise: '" << text << "'";
    EXPECT_EQ(other.written, cached.written)
        << name << folding << " writes otherwise: '" << text << "'";
  }
  formula::SetRandomState(cached.state);
  std::fwrite(cached.written.data(), 1, cached.written.size(), stdout);
  return cached.value;
}

inline float EvalEffect(const char* text) { return EvalBoth(text, formula::EffectNameResolver); }
inline float EvalGrid(const char* text) { return EvalBoth(text, formula::GridNameResolver); }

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
