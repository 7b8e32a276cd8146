// Compiled forms behave exactly as reading the text anew: generated formulas
// against a direct interpreter, texts changed in place or moved, and the
// cache's bounds.
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formula_generator.h"
#include "formula_testing.h"
#include "reference_evaluator.h"

namespace {

using formula_testing::EvalEffect;
using formula_testing::FormulaGenerator;
using formula_testing::Printed;
using formula_testing::ReferenceEvaluator;
using formula_testing::Repeat;
using formula_testing::SameFloat;

float ForwardToEffectResolver(const char* name, int count, const float* args) {
  return formula::EffectNameResolver(name, count, args);
}

struct Outcome {
  float value;
  uint32_t state;  // the generator's state after the evaluation
};

Outcome EvaluateFromState1(const std::string& text, formula::NameResolver resolver) {
  formula::SetRandomState(1);
  float v = formula::EvaluateExpression(text.c_str(), resolver);
  return {v, formula::RandomState()};
}

TEST(CompiledForm, AgreesWithADirectInterpreterOnGeneratedFormulas) {
  formula::EffectVariables() = {2.5f,  -1.5f,    3.0f, 0.0f,  1e10f, 0.25f,
                                -7.0f, 65536.0f, 0.5f, -0.0f, 12.0f};
  FormulaGenerator generator(20240613);
  int checked = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string text = generator.formula(1 + i % 6);
    formula::SetRandomState(1);
    std::optional<float> expected = ReferenceEvaluator::evaluate(text, formula::EffectNameResolver);
    const uint32_t expectedState = formula::RandomState();
    if (!expected) {
      EXPECT_EQ(formula_testing::StatusOf(text), formula::Status::kParseError) << text;
      continue;
    }
    ++checked;
    // First evaluation (compiled now), a repeated one (from the cache), one
    // through an outside resolver (names looked up at run time, nothing
    // bound at compile time), and one after the cache was emptied.
    const Outcome first = EvaluateFromState1(text, formula::EffectNameResolver);
    const Outcome again = EvaluateFromState1(text, formula::EffectNameResolver);
    const Outcome outside = EvaluateFromState1(text, ForwardToEffectResolver);
    formula::ClearCache();
    const Outcome fresh = EvaluateFromState1(text, formula::EffectNameResolver);
    for (const Outcome& o : {first, again, outside, fresh}) {
      EXPECT_TRUE(SameFloat(o.value, *expected)) << text;
      EXPECT_EQ(o.state, expectedState) << text;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(checked, 3000);
}

TEST(CompiledForm, TextChangedInPlaceIsSeenAtOnce) {
  formula::EffectVariables().a = 4;
  char text[32] = "1+1";
  EXPECT_EQ(EvalEffect(text), 2);
  std::strcpy(text, "2+2");  // same length, same address
  EXPECT_EQ(EvalEffect(text), 4);
  std::strcpy(text, "10");
  EXPECT_EQ(EvalEffect(text), 10);
  std::strcpy(text, "a*a+1");
  EXPECT_EQ(EvalEffect(text), 17);
  formula::EffectVariables().a = 5;  // variables are read at every evaluation
  EXPECT_EQ(EvalEffect(text), 26);
  std::strcpy(text, "1+1");
  EXPECT_EQ(EvalEffect(text), 2);
  text[2] = '2';
  EXPECT_EQ(EvalEffect(text), 3);
}

TEST(CompiledForm, TextChangedToABadOneFailsAtOnce) {
  formula_testing::EndingHost host;
  char text[8] = "1+1";
  EXPECT_EQ(EvalEffect(text), 2);
  text[2] = 0;  // "1+"
  EXPECT_EXIT(
      {
        dup2(2, 1);
        formula::EvaluateExpression(text, formula::EffectNameResolver);
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "^parse error\n$");
}

TEST(CompiledForm, MovedAndReusedTexts) {
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(std::to_string(i) + "*2");
  for (int round = 0; round < 3; ++round) {
    // Copies at new addresses each round; the old ones are freed and reused.
    std::vector<std::string> copies(texts.begin(), texts.end());
    for (int i = 0; i < 300; ++i) EXPECT_EQ(EvalEffect(copies[i].c_str()), 2.0f * i);
  }
  // One buffer holding many texts in turn.
  std::string buffer(16, '\0');
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(buffer.data(), buffer.size(), "%d-1", i % 37);
    EXPECT_EQ(EvalEffect(buffer.c_str()), static_cast<float>(i % 37 - 1));
  }
}

TEST(CompiledForm, SameTextUnderEachResolver) {
  const char* text = "fmod(7, 4) + t";
  formula::EffectVariables().t = 10;
  formula::GridVariables().t = 20;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(formula::EvaluateExpression(text, formula::EffectNameResolver), 13);
    EXPECT_EQ(formula::EvaluateExpression(text, formula::GridNameResolver), 20);
  }
}

TEST(Cache, StaysWithinItsBounds) {
  formula::ClearCache();
  const formula::CacheStatistics before = formula::CacheStats();
  for (int i = 0; i < 5000; ++i) {
    std::string text = "1+" + std::to_string(i);
    ASSERT_EQ(EvalEffect(text.c_str()), 1.0f + i);
    const formula::CacheStatistics s = formula::CacheStats();
    ASSERT_LE(s.texts, formula::kCacheMaxTexts);
    ASSERT_LE(s.bytes, formula::kCacheMaxBytes);
  }
  const formula::CacheStatistics after = formula::CacheStats();
  EXPECT_EQ(after.compiles - before.compiles, 5000u);
  EXPECT_EQ(after.flushes - before.flushes, 1u);
  // Repeats of kept texts compile nothing.
  EvalEffect("1+4999");
  EvalEffect("1+4999");
  EXPECT_EQ(formula::CacheStats().compiles, after.compiles);
}

TEST(Cache, ATextTooLargeToKeepIsStillEvaluated) {
  formula::ClearCache();
  formula::EffectVariables().b = 0.5f;
  // About 1.1 million instructions: more than the cache holds.
  const std::string text = "b" + Repeat("+b", 1100000);
  float expected = 0.5f;
  for (int i = 0; i < 1100000; ++i) expected += 0.5f;
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(SameFloat(EvalEffect(text.c_str()), expected));
  const formula::CacheStatistics s = formula::CacheStats();
  EXPECT_EQ(s.texts, 0u);
  EXPECT_EQ(s.bytes, 0u);
}

// A resolver that evaluates another formula: not something the effects do,
// but it must not pull the running program out from under the caller.
float NestingResolver(const char* name, int count, const float* args) {
  if (std::strcmp(name, "inner") == 0) {
    formula::ClearCache();  // ignored while an evaluation runs
    std::string text = "2*" + std::to_string(static_cast<int>(args[0]));
    return EvalEffect(text.c_str());
  }
  return 0;
}

TEST(Cache, ResolverMayEvaluateWhileAFormulaRuns) {
  formula::ClearCache();
  for (int round = 0; round < 3; ++round)
    EXPECT_EQ(formula::EvaluateExpression("inner(1) + inner(2) + inner(3)", NestingResolver), 12);
}

}  // namespace
