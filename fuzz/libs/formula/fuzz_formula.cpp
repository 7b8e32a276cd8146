// Fuzz target for the formula language, on the entry points that report a
// bad text instead of ending the process. Any byte sequence (up to its first
// NUL) is a text. Besides surviving every input, each text must give the same
// outcome bit for bit (any NaN for a NaN), with the same generator draws:
//   - at its first evaluation (compiled now) and from the cache;
//   - with names bound at compile time and through an outside resolver that
//     forwards to the same resolver at run time;
//   - on the interpreter and as machine code, with its constant operations
//     folded at compile time or left for evaluation;
//   - evaluated at every node of a small grid, and with the values fixed per
//     frame and per row computed once per frame and row (loop stages);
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
#include <vector>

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

uint32_t ValueBits(float v) {
  if (std::isnan(v)) v = std::numeric_limits<float>::quiet_NaN();  // one NaN pattern
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// A Formula of the text, or nothing when it does not compile.
std::optional<formula::Formula> Compiled(const std::string& text, formula::NameResolver resolver,
                                         formula::Backend backend, bool fold, bool loops) {
  formula::CompileOptions options;
  options.backend = backend;
  options.foldConstants = fold;
  if (loops) {
    formula::GridVariableTable& g = formula::GridVariables();
    options.loops = {{&g.t, &g.numcol, &g.numrow}, {&g.row}};
  }
  formula::Formula f;
  if (!f.compile(text.c_str(), resolver, options, nullptr)) return std::nullopt;
  return f;
}

// Every backend and folding choice gives `expected` (the outcome of
// EvaluateExpression from generator state 1 of a text that compiles).
void CheckBackends(const std::string& text, formula::NameResolver resolver,
                   const Outcome& expected) {
  for (formula::Backend backend :
       {formula::Backend::kInterpreter, formula::Backend::kMachineCode}) {
    for (bool fold : {true, false}) {
      std::optional<formula::Formula> f = Compiled(text, resolver, backend, fold, false);
      Require(f.has_value() == expected.ok, "a backend disagrees on syntax", text);
      if (!f) continue;
      formula::SetRandomState(1);
      const uint32_t bits = ValueBits((*f)());
      Require(bits == expected.valueBits && formula::RandomState() == expected.state,
              "a backend gives another value", text);
    }
  }
}

// The text as a grid formula over 2 x 3 nodes and two frames: values and
// generator states node by node.
std::vector<uint32_t> GridTrace(formula::Formula& f, bool staged) {
  formula::GridVariableTable& g = formula::GridVariables();
  std::vector<uint32_t> trace;
  formula::SetRandomState(1);
  for (float time : {0.5f, -3e9f}) {
    g = {time, 0, 0, 2, 3};
    if (staged) f.enter(0);
    for (int i = 0; i < 2; ++i) {
      g.row = static_cast<float>(i) - 1;
      if (staged) f.enter(1);
      for (int j = 0; j < 3; ++j) {
        g.col = static_cast<float>(j) - 1.5f;
        trace.push_back(ValueBits(f()));
        trace.push_back(formula::RandomState());
      }
    }
  }
  return trace;
}

void CheckLoopStages(const std::string& text) {
  std::optional<formula::Formula> plain =
      Compiled(text, formula::GridNameResolver, formula::Backend::kInterpreter, true, false);
  if (!plain) return;
  const std::vector<uint32_t> expected = GridTrace(*plain, false);
  for (formula::Backend backend :
       {formula::Backend::kInterpreter, formula::Backend::kMachineCode}) {
    std::optional<formula::Formula> staged =
        Compiled(text, formula::GridNameResolver, backend, true, true);
    Require(staged.has_value(), "loop stages disagree on syntax", text);
    Require(GridTrace(*staged, true) == expected, "loop stages give other values", text);
  }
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
  formula::EffectVariables() = {1.5f,  -2.0f,     0.5f, 3e9f,  -0.0f, 7.0f,
                                1e-3f, -65536.0f, 2.0f, 0.25f, 100.0f};
  formula::GridVariables() = {1.5f, -4.0f, 3.0f, 8.0f, 16.0f};

  const Outcome effect = Evaluate(text, formula::EffectNameResolver);
  Same(Evaluate(text, formula::EffectNameResolver), effect, "cached evaluation differs", text);
  Same(Evaluate(text, ForwardToEffect), effect, "run-time resolution differs", text);

  const Outcome grid = Evaluate(text, formula::GridNameResolver);
  Same(Evaluate(text, ForwardToGrid), grid, "run-time resolution differs (grid)", text);
  Require(grid.ok == effect.ok && grid.status == effect.status, "resolvers disagree on syntax",
          text);

  // A text that does not compile fails before any backend sees it.
  if (effect.ok) {
    CheckBackends(text, formula::EffectNameResolver, effect);
    CheckBackends(text, ForwardToEffect, effect);
    formula::GridVariables() = {1.5f, -4.0f, 3.0f, 8.0f, 16.0f};
    CheckBackends(text, formula::GridNameResolver, grid);
    CheckLoopStages(text);
  }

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
