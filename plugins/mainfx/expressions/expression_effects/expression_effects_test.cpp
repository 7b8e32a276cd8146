// The expression effects as the engine drives them: created by name through
// mainfx's exports, records bound by number, rendered with a time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/effect_harness.h"
#include "tests/support/plugin_library.h"

namespace {

using fxtest::EffectHarness;

EffectHarness& Ready(EffectHarness& e) {
  e.bindContexts();
  EXPECT_EQ(e.init(), 1);
  return e;
}

TEST(ExpressionEffects, FactoryNamesAndCaseRules) {
  fxtest::PluginLibrary& lib = fxtest::Mainfx();
  ASSERT_TRUE(lib.loaded()) << lib.error();
  struct Case {
    const char* name;
    bool creates;
  } cases[] = {
      {"expression", true},
      {"EXPRESSION", true},
      {"Expression", true},
      {"vectorexpression", true},
      {"VectorExpression", true},
      {"rgbaexpression", true},
      {"RGBAexpression", true},
      {"quaternionexpression", true},
      {"QuaternionExpression", false},  // exact name only
      {"quaternionExpression", false},
      {"expressions", false},
      {"expression ", false},
      {"vector", false},
  };
  for (const Case& c : cases) {
    QfxEffect* e = lib.create(c.name);
    EXPECT_EQ(e != nullptr, c.creates) << c.name;
    lib.dispose(e);
  }
}

TEST(ExpressionEffects, ExpressionWritesTimeAndItsFourVariables) {
  EffectHarness e(fxtest::Mainfx(), "expression");
  ASSERT_TRUE(e.created());
  e.setText("expression", "a+b*c-d");
  e.set<float>("a", 1.0f);
  e.set<float>("b", 2.0f);
  e.set<float>("c", 3.0f);
  float& d = e.set<float>("d", 0.5f);
  float& value = e.get<float>("value", -99.0f);
  Ready(e);
  EXPECT_EQ(e.render(0.0f), 1);
  EXPECT_EQ(value, 6.5f);
  d = 4.0f;  // inputs are read at every render
  e.render(0.0f);
  EXPECT_EQ(value, 3.0f);

  EffectHarness time(fxtest::Mainfx(), "expression");
  time.setText("expression", "sin(t)");
  float& out = time.get<float>("value");
  Ready(time);
  for (float t : {0.0f, 0.5f, 1.25f, 3.0f}) {
    time.render(t);
    EXPECT_EQ(out, static_cast<float>(std::sin(double{t}))) << t;
  }
}

TEST(ExpressionEffects, VectorExpressionComponentsInOrder) {
  EffectHarness e(fxtest::Mainfx(), "vectorexpression");
  ASSERT_TRUE(e.created());
  e.setText("comp1", "u_x+v_x");
  e.setText("comp2", "u_y*v_y + t");
  e.setText("comp3", "u_z-v_z");
  e.set<FxVector>("u", FxVector{1, 2, 3});
  e.set<FxVector>("v", FxVector{10, 20, 30});
  FxVector& value = e.get<FxVector>("value");
  Ready(e);
  EXPECT_EQ(e.render(0.5f), 1);
  EXPECT_EQ(value.x, 11);
  EXPECT_EQ(value.y, 40.5f);
  EXPECT_EQ(value.z, -27);

  // Defaults: three "0" texts give the zero vector.
  EffectHarness defaults(fxtest::Mainfx(), "vectorexpression");
  defaults.setText("comp1", "0");
  defaults.setText("comp2", "0");
  defaults.setText("comp3", "0");
  defaults.set<FxVector>("u");
  defaults.set<FxVector>("v");
  FxVector& zero = defaults.get<FxVector>("value", FxVector{7, 7, 7});
  Ready(defaults);
  defaults.render(1.0f);
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
  EXPECT_EQ(zero.z, 0);
}

TEST(ExpressionEffects, RgbaExpressionIsNotClamped) {
  EffectHarness e(fxtest::Mainfx(), "rgbaexpression");
  ASSERT_TRUE(e.created());
  for (const char* n : {"red", "green", "blue", "alpha"}) e.setText(n, "1");
  FxRGBA& value = e.get<FxRGBA>("value");
  Ready(e);
  e.render(0);
  EXPECT_EQ(value.r, 1);
  EXPECT_EQ(value.g, 1);
  EXPECT_EQ(value.b, 1);
  EXPECT_EQ(value.a, 1);

  EffectHarness wide(fxtest::Mainfx(), "rgbaexpression");
  wide.setText("red", "t*2");
  wide.setText("green", "-0.5");
  wide.setText("blue", "0.25");
  wide.setText("alpha", "1/0");
  FxRGBA& c = wide.get<FxRGBA>("value");
  Ready(wide);
  wide.render(3.0f);
  EXPECT_EQ(c.r, 6);
  EXPECT_EQ(c.g, -0.5f);
  EXPECT_EQ(c.b, 0.25f);
  EXPECT_TRUE(std::isinf(c.a));
}

TEST(ExpressionEffects, SharedVariablesOutliveTheirWriters) {
  // rgbaexpression and quaternionexpression write only t: they see a..d and
  // u, v as the last expression or vectorexpression left them.
  EffectHarness expr(fxtest::Mainfx(), "expression");
  expr.setText("expression", "0");
  float& a = expr.set<float>("a", 0.75f);
  expr.set<float>("b", 0.0f);
  expr.set<float>("c", 0.0f);
  expr.set<float>("d", 0.0f);
  expr.get<float>("value");
  Ready(expr);

  EffectHarness vec(fxtest::Mainfx(), "vectorexpression");
  for (const char* n : {"comp1", "comp2", "comp3"}) vec.setText(n, "a");  // sees the expression's a
  vec.set<FxVector>("u", FxVector{5, 6, 7});
  vec.set<FxVector>("v", FxVector{8, 9, 10});
  FxVector& seenA = vec.get<FxVector>("value");
  Ready(vec);

  EffectHarness rgba(fxtest::Mainfx(), "rgbaexpression");
  rgba.setText("red", "a");
  rgba.setText("green", "u_y");
  rgba.setText("blue", "v_z");
  rgba.setText("alpha", "t");
  FxRGBA& colour = rgba.get<FxRGBA>("value");
  Ready(rgba);

  expr.render(1.0f);
  vec.render(2.0f);
  rgba.render(4.0f);
  EXPECT_EQ(seenA.x, 0.75f);
  EXPECT_EQ(colour.r, 0.75f);
  EXPECT_EQ(colour.g, 6);
  EXPECT_EQ(colour.b, 10);
  EXPECT_EQ(colour.a, 4);  // its own t

  a = 0.5f;
  expr.render(1.0f);
  rgba.render(4.0f);
  EXPECT_EQ(colour.r, 0.5f);
  EXPECT_EQ(colour.g, 6);  // u, v untouched by the expression
}

TEST(ExpressionEffects, QuaternionExpressionNormalises) {
  struct Case {
    const char* texts[4];
    FxQuaternion expected;
  } cases[] = {
      {{"2", "0", "0", "0"}, {{1, 0, 0, 0}}},
      {{"1", "1", "1", "1"}, {{0.5f, 0.5f, 0.5f, 0.5f}}},
      {{"0", "-3", "0", "4"}, {{0, -0.6f, 0, 0.8f}}},
      {{"0.000001", "0", "0", "0"}, {{1, 0, 0, 0}}},  // tiny lengths still normalise
      // Four zeros (the defaults) have no direction: the identity rotation
      // (x, y, z, w) = (0, 0, 0, 1) rather than NaN.
      {{"0", "0", "0", "0"}, {{0, 0, 0, 1}}},
      {{"-0", "0*-1", "0", "0"}, {{0, 0, 0, 1}}},
  };
  for (const Case& c : cases) {
    EffectHarness e(fxtest::Mainfx(), "quaternionexpression");
    ASSERT_TRUE(e.created());
    for (int i = 0; i < 4; ++i) e.setText("comp" + std::to_string(i + 1), c.texts[i]);
    FxQuaternion& q = e.get<FxQuaternion>("value");
    Ready(e);
    EXPECT_EQ(e.render(0.0f), 1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q.q[i], c.expected.q[i]) << c.texts[0] << " " << i;
  }
}

// The next value of the plug-in's generator after `state`.
uint32_t Step(uint32_t state) { return state * 214013u + 2531011u; }
int Draw(uint32_t state) { return static_cast<int>((state >> 16) & 32767u); }

// True when the draws follow each other in this order from some state: the
// plug-in's generator is its own and its state is not known from here.
bool ConsecutiveDraws(const std::vector<int>& draws) {
  for (uint32_t high = 0; high < 2; ++high) {
    for (uint32_t low = 0; low < 65536; ++low) {
      uint32_t s = (high << 31) | (static_cast<uint32_t>(draws[0]) << 16) | low;
      bool all = true;
      for (size_t i = 1; i < draws.size() && all; ++i) {
        s = Step(s);
        all = Draw(s) == draws[i];
      }
      if (all) return true;
    }
  }
  return false;
}

TEST(ExpressionEffects, ComponentsAreEvaluatedInOrder) {
  // rand(32767) gives the draw itself; four components draw four times.
  EffectHarness e(fxtest::Mainfx(), "quaternionexpression");
  for (const char* n : {"comp1", "comp2", "comp3", "comp4"}) e.setText(n, "rand(32767)");
  FxQuaternion& q = e.get<FxQuaternion>("value");
  Ready(e);
  e.render(0);
  double length = 0;
  for (float c : q.q) length += double{c} * c;
  EXPECT_NEAR(length, 1.0, 1e-6);

  EffectHarness v(fxtest::Mainfx(), "vectorexpression");
  for (const char* n : {"comp1", "comp2", "comp3"}) v.setText(n, "rand(32767)");
  v.set<FxVector>("u");
  v.set<FxVector>("v");
  FxVector& value = v.get<FxVector>("value");
  Ready(v);
  for (int round = 0; round < 3; ++round) {
    v.render(0);
    std::vector<int> draws = {static_cast<int>(value.x), static_cast<int>(value.y),
                              static_cast<int>(value.z)};
    EXPECT_TRUE(ConsecutiveDraws(draws)) << draws[0] << " " << draws[1] << " " << draws[2];
    // Reversed, they are not a run of the generator.
    EXPECT_FALSE(ConsecutiveDraws({draws[2], draws[1], draws[0]}));
  }
}

TEST(ExpressionEffects, TextChangedBetweenFramesIsSeenAtOnce) {
  EffectHarness e(fxtest::Mainfx(), "expression");
  char text[32] = "t*2";
  e.set<const char*>("expression", text);
  float& value = e.get<float>("value");
  Ready(e);
  e.render(1.0f);
  EXPECT_EQ(value, 2);
  std::strcpy(text, "t*3");  // changed in place
  e.render(1.0f);
  EXPECT_EQ(value, 3);
  e.setText("expression", "t+100");  // a new record, as when the engine sets the property anew
  e.render(1.0f);
  EXPECT_EQ(value, 101);
}

TEST(ExpressionEffects, UnboundOrNullTextsReadAsTheirDefaults) {
  EffectHarness q(fxtest::Mainfx(), "rgbaexpression");
  q.set<const char*>("red", nullptr);
  FxRGBA& colour = q.get<FxRGBA>("value", FxRGBA{9, 9, 9, 9});
  Ready(q);
  EXPECT_EQ(q.render(0), 1);
  EXPECT_EQ(colour.r, 1);
  EXPECT_EQ(colour.a, 1);

  EffectHarness e(fxtest::Mainfx(), "expression");
  float& value = e.get<float>("value", 9);
  Ready(e);
  EXPECT_EQ(e.render(0), 1);
  EXPECT_EQ(value, 0);
  // No output bound: nothing to write, still rendered.
  EffectHarness bare(fxtest::Mainfx(), "vectorexpression");
  bare.setText("comp1", "1");
  Ready(bare);
  EXPECT_EQ(bare.render(0), 1);
}

// The components before a bad one are evaluated (and write what they skip)
// before the process ends, in order.
TEST(ExpressionEffects, BadComponentEndsTheProcessAfterTheOnesBefore) {
  EffectHarness e(fxtest::Mainfx(), "vectorexpression");
  e.setText("comp1", "#1");
  e.setText("comp2", "$2+");
  e.setText("comp3", "@3");
  e.set<FxVector>("u");
  e.set<FxVector>("v");
  e.get<FxVector>("value");
  Ready(e);
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(2, 1);
        e.render(0);
        _exit(0);
      },
      testing::ExitedWithCode(1), "^#\\$parse error\n$");
}

TEST(ExpressionEffects, BadFormulaEndsTheProcess) {
  EffectHarness e(fxtest::Mainfx(), "expression");
  e.setText("expression", "1 +* 2");
  e.get<float>("value");
  Ready(e);
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(2, 1);
        e.render(0);
        _exit(0);
      },
      testing::ExitedWithCode(1), "^parse error\n$");
}

}  // namespace
