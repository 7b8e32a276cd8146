// Fuzz target for the formula language, on the entry point that reports a
// bad text instead of ending the process. Any byte sequence (up to its first
// NUL) is a text. Besides surviving every input, each text must give the same
// outcome bit for bit, with the same generator draws:
//   - at its first evaluation (compiled now) and from the cache;
//   - with names bound at compile time and through an outside resolver that
//     forwards to the same resolver at run time;
//   - as a direct evaluate-while-parsing interpreter gives it, for texts
//     shallow enough for that interpreter's recursion.
// A difference aborts, which the fuzzer reports with the input.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "libs/formula/formula.h"
#include "tests/libs/formula/reference_evaluator.h"

namespace {

float ForwardToEffect(const char* name, int count, const float* args) {
  return formula::EffectNameResolver(name, count, args);
}
float ForwardToGrid(const char* name, int count, const float* args) {
  return formula::GridNameResolver(name, count, args);
}

struct Outcome {
  bool ok;
  formula::Status status;
  uint32_t valueBits;
  uint32_t state;
};

Outcome Evaluate(const std::string& text, formula::NameResolver resolver) {
  formula::SetRandomState(1);
  float v = 0;
  formula::Failure f;
  bool ok = formula::TryEvaluateExpression(text.c_str(), resolver, &v, &f);
  if (ok && std::isnan(v)) v = std::numeric_limits<float>::quiet_NaN();  // one NaN pattern
  uint32_t bits = 0;
  if (ok) std::memcpy(&bits, &v, sizeof bits);
  return {ok, ok ? formula::Status::kOk : f.status, bits, formula::RandomState()};
}

void Require(bool condition, const char* what, const std::string& text) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_formula: %s for the text of %zu bytes: %.200s\n", what, text.size(),
               text.c_str());
  std::abort();
}

void Same(const Outcome& a, const Outcome& b, const char* what, const std::string& text) {
  Require(a.ok == b.ok && a.status == b.status && a.valueBits == b.valueBits && a.state == b.state,
          what, text);
}

// The direct interpreter recurses once per nesting level.
bool Shallow(const std::string& text) {
  size_t nesting = 0;
  for (char c : text)
    if (c == '(' || c == '-' || c == '+' || c == '!' || c == '~' || c == '?') ++nesting;
  return nesting < 300;
}

// Skipped characters go to the standard output; keep them off the console.
struct QuietStdout {
  QuietStdout() {
    std::fflush(stdout);
    saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved >= 0) {
      dup2(saved, 1);
      close(saved);
    }
  }
  int saved;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  QuietStdout quiet;
  formula::EffectVariables() = {1.5f, -2.0f, 0.5f, 3e9f, -0.0f, 7.0f, 1e-3f, -65536.0f, 2.0f,
                                0.25f, 100.0f};
  formula::GridVariables() = {1.5f, -4.0f, 3.0f, 8.0f, 16.0f};

  const Outcome effect = Evaluate(text, formula::EffectNameResolver);
  Same(Evaluate(text, formula::EffectNameResolver), effect, "cached evaluation differs", text);
  Same(Evaluate(text, ForwardToEffect), effect, "run-time resolution differs", text);

  const Outcome grid = Evaluate(text, formula::GridNameResolver);
  Same(Evaluate(text, ForwardToGrid), grid, "run-time resolution differs (grid)", text);
  Require(grid.ok == effect.ok && grid.status == effect.status, "resolvers disagree on syntax",
          text);

  if (effect.status != formula::Status::kStackOverflow && Shallow(text)) {
    formula::SetRandomState(1);
    std::optional<float> direct =
        formula_testing::ReferenceEvaluator::evaluate(text, formula::EffectNameResolver);
    Require(direct.has_value() == effect.ok, "direct interpreter disagrees on syntax", text);
    if (direct) {
      float v = std::isnan(*direct) ? std::numeric_limits<float>::quiet_NaN() : *direct;
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      Require(bits == effect.valueBits && formula::RandomState() == effect.state,
              "direct interpreter gives another value", text);
    }
  }
  return 0;
}
