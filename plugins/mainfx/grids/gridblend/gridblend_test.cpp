// gridblend through mainfx's exports: the weight and its clamping, the
// colour rules per combination of flags, the output's creation, flags and
// resizing, and inputs it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plugins/mainfx/grids/grid_test_checks.h"
#include "tests/support/effect_harness.h"

namespace {

using fxtest::EffectHarness;
using gridtest::HandGrid;
using gridtest::Near;

// One effect with its inputs bound, ready for init(). The output member is a reference to the
// harness's property slot, so it shows whatever the effect published last without being fetched
// again. It is initialised from e, so e must stay declared first.
struct Blender {
  EffectHarness e{fxtest::Mainfx(), "gridblend"};
  FxFloatGrid*& output = e.get<FxFloatGrid*>("output");
  Blender(FxFloatGrid* a, FxFloatGrid* b, float blend) {
    e.bindDefaults();
    e.set<FxFloatGrid*>("grid_a", a);
    e.set<FxFloatGrid*>("grid_b", b);
    e.set<float>("blend", blend);
  }
};

TEST(GridBlend, WeightOfGridA) {
  HandGrid a(2, 3, FX_GRID_TEXCOORDS, 1.0f, 0), b(2, 3, FX_GRID_TEXCOORDS, -2.0f, 0);
  struct Case {
    float blend, w;
  };
  // Weights beyond 0..1 end at the nearer limit, and NaN ends at 0, where only grid_b shows.
  const Case cases[] = {{1, 1},  {0, 0},         {2, 1},
                        {-1, 0}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.blend);
    // Each case needs a new effect, because the output is null only until its first successful
    // render.
    Blender g(a.get(), b.get(), c.blend);
    ASSERT_EQ(g.e.init(), 1);
    EXPECT_EQ(g.output, nullptr);  // nothing before the first render
    ASSERT_EQ(g.e.render(0), 1);
    ASSERT_NE(g.output, nullptr);
    EXPECT_EQ(g.output->rows, 2);
    EXPECT_EQ(g.output->columns, 3);
    // Element 0 at weight 0.25: 0.25 · 1 + 0.75 · -2 = -1.25.
    for (size_t k = 0; k < a.uv.size(); ++k)
      EXPECT_TRUE(Near(g.output->texcoords[k], c.w * a.uv[k] + (1 - c.w) * b.uv[k]))
          << "element " << k;
  }
}

// Colours per channel: both grids: the weighted mean; only grid_a:
// w a + (1 - w)^2; only grid_b: (1 - w) b + w^2.
TEST(GridBlend, ColourRules) {
  struct Case {
    const char* name;
    int flagsA, flagsB;
    float blend;
    double (*expected)(double a, double b);
  };
  // Flags 3 stands for a grid with colours, 1 for one without. With only grid_a coloured at weight
  // 0.25, element 0 is 0.25 · 0.5 + 0.75² = 0.6875.
  const Case cases[] = {
      {"both, 0.25", 3, 3, 0.25f, [](double a, double b) { return 0.25 * a + 0.75 * b; }},
      {"only a, 0: white", 3, 1, 0, [](double, double) { return 1.0; }},
      {"only a, 0.25: the squared rest", 3, 1, 0.25f,
       [](double a, double) { return 0.25 * a + 0.5625; }},
      {"only a, 1", 3, 1, 1, [](double a, double) { return a; }},
      {"only b, 0.25: the squared weight", 1, 3, 0.25f,
       [](double, double b) { return 0.75 * b + 0.0625; }},
      {"only b, 1: white", 1, 3, 1, [](double, double) { return 1.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two colour bases differ, so a mix with its inputs swapped would not match.
    HandGrid a(3, 2, c.flagsA, 0, 0.5f), b(3, 2, c.flagsB, 0, 0.125f);
    Blender g(a.get(), b.get(), c.blend);
    g.e.init();
    ASSERT_EQ(g.e.render(0), 1);
    EXPECT_EQ(g.output->flags, 3);
    for (size_t k = 0; k < a.rgb.size(); ++k)
      EXPECT_TRUE(Near(g.output->colours[k], c.expected(a.rgb[k], b.rgb[k]))) << "element " << k;
  }
}

TEST(GridBlend, FlagsOfTheOutput) {
  // Unequal flags come in both orders, since the larger value must win from either input.
  const int cases[][3] = {{1, 1, 1}, {1, 3, 3}, {3, 1, 3}, {3, 3, 3}};
  for (const auto& c : cases) {
    HandGrid a(2, 2, c[0], 0, 0), b(2, 2, c[1], 0, 0);
    Blender g(a.get(), b.get(), 0.5f);
    g.e.init();
    ASSERT_EQ(g.e.render(0), 1);
    EXPECT_EQ(g.output->flags, c[2]) << "flags " << c[0] << " and " << c[1];
  }
}

// Inputs of different sizes, or missing ones, leave the output as it was:
// unpublished before any mix, the last mix after one.
TEST(GridBlend, RefusedInputsLeaveTheOutput) {
  // Against a, wide differs only in columns and tall only in rows, so each size comparison has to
  // refuse by itself.
  HandGrid a(2, 2, 1, 1, 0), b(2, 2, 1, 3, 0), wide(2, 3, 1, 0, 0), tall(3, 2, 1, 0, 0);
  {
    Blender g(a.get(), wide.get(), 0.5f);
    g.e.init();
    EXPECT_EQ(g.e.render(0), 0);
    EXPECT_EQ(g.output, nullptr);
    g.e.set<FxFloatGrid*>("grid_b", nullptr);
    EXPECT_EQ(g.e.render(0), 0);
    EXPECT_EQ(g.output, nullptr);
  }
  Blender g(a.get(), b.get(), 0.5f);
  g.e.init();
  ASSERT_EQ(g.e.render(0), 1);
  // A copy, because texcoords points into the effect's own array and would follow any change. 2 ·
  // 2 nodes with two coordinates each make 8 floats.
  const std::vector<float> mixed(g.output->texcoords, g.output->texcoords + 8);
  FxFloatGrid* const published = g.output;
  for (FxFloatGrid* other : {wide.get(), tall.get(), static_cast<FxFloatGrid*>(nullptr)}) {
    g.e.set<FxFloatGrid*>("grid_b", other);
    EXPECT_EQ(g.e.render(0), 0);
    EXPECT_EQ(g.output, published);
    EXPECT_EQ(std::vector<float>(g.output->texcoords, g.output->texcoords + 8), mixed);
  }
  // A grid whose arrays are missing is not read.
  HandGrid broken(2, 2, 1, 0, 0);
  // Rows and columns still match grid_a, so only the check for readable arrays can refuse this
  // one.
  broken.grid.texcoords = nullptr;
  g.e.set<FxFloatGrid*>("grid_b", broken.get());
  EXPECT_EQ(g.e.render(0), 0);
}

TEST(GridBlend, FollowsTheInputsSize) {
  HandGrid a(2, 2, 1, 1, 0), b(2, 2, 1, 3, 0), a4(4, 5, 1, 1, 0), b4(4, 5, 1, 3, 0);
  // Weight 1 makes the mix equal grid_a, which allows the exact comparison with a4.uv at the end.
  Blender g(a.get(), b.get(), 1);
  g.e.init();
  ASSERT_EQ(g.e.render(0), 1);
  FxFloatGrid* const published = g.output;
  g.e.set<FxFloatGrid*>("grid_a", a4.get());
  g.e.set<FxFloatGrid*>("grid_b", b4.get());
  ASSERT_EQ(g.e.render(0), 1);
  // The record keeps its address through a resize, so a consumer's pointer to it stays valid.
  EXPECT_EQ(g.output, published);
  EXPECT_EQ(g.output->rows, 4);
  EXPECT_EQ(g.output->columns, 5);
  // 4 · 5 nodes with two coordinates each make 40 floats.
  EXPECT_EQ(std::vector<float>(g.output->texcoords, g.output->texcoords + 40), a4.uv);
}

}  // namespace
