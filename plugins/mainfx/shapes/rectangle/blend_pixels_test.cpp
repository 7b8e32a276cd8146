// Blend modes and colour masks as they reach the picture, through an effect
// (a hard-edged rectangle over a known background).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;
using fxtest::Pixel;

class BlendPixels : public fxtest::GLTest {
 protected:
  // Clears to `background`, then draws a rectangle of `colour` over the
  // middle of the view with the given blend mode and colour mask.
  // Blending and alpha testing start off, as in a fresh context.
  Pixel drawOver(FxRGBA background, FxRGBA colour, int32_t blendMode, int32_t colorMask) {
    resetState();
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glClearColor(background.r, background.g, background.b, background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    EffectHarness e(fxtest::Mainfx(), "rectangle");
    e.set<FxVector>("position", {0, 0, 0});
    e.set<float>("width", 0.5f);
    e.set<float>("height", 0.5f);
    e.set<FxRGBA>("centercol", colour);
    e.set<FxRGBA>("bordercol", colour);
    e.set<float>("softness", 0.0f);
    e.set<float>("rotation", 0.0f);
    e.set<int32_t>("colormask", colorMask);
    e.set<int32_t>("blendmode", blendMode);
    e.bindContexts();
    EXPECT_EQ(e.init(), 1);
    EXPECT_EQ(e.render(0), 1);
    return pixelAt(32, 32);
  }
};

bool CloseTo(Pixel p, Pixel q) {
  return std::abs(p.r - q.r) <= 1 && std::abs(p.g - q.g) <= 1 && std::abs(p.b - q.b) <= 1 &&
         std::abs(p.a - q.a) <= 1;
}

TEST_F(BlendPixels, EachBlendMode) {
  const FxRGBA background{0.4f, 0.6f, 0.2f, 1};
  struct Case {
    const char* name;
    int32_t mode;
    float alpha;
    Pixel expected;
  } cases[] = {
      {"none replaces", 0, 0.25f, {128, 128, 255, 64}},
      {"add sums and saturates", 1, 0.25f, {230, 255, 255, 255}},
      {"mult multiplies", 2, 0.25f, {51, 77, 51, 64}},
      {"alphamix mixes by source alpha", 3, 0.25f, {108, 147, 102, 207}},
      {"alphamask passes alpha above 0.5", 4, 0.6f, {128, 128, 255, 153}},
      {"alphamask passes alpha equal to 0.5", 4, 0.5f, {128, 128, 255, 128}},
      {"alphamask stops alpha below 0.5", 4, 0.4f, {102, 153, 51, 255}},
      // Not in the effects' enum, but the helper takes it: the inverse test.
      {"invalphamask passes alpha below 0.5", 5, 0.4f, {128, 128, 255, 102}},
      {"invalphamask stops alpha above 0.5", 5, 0.6f, {102, 153, 51, 255}},
      {"an unknown mode is none", 9, 0.25f, {128, 128, 255, 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_PRED2(CloseTo, drawOver(background, {0.5f, 0.5f, 1, c.alpha}, c.mode, 15), c.expected);
  }
}

TEST_F(BlendPixels, EachColourMaskWritesExactlyItsChannels) {
  // Index = bits red 8, green 4, blue 2, alpha 1: "rga" (13) blocks blue.
  for (int32_t mask = 0; mask < 16; ++mask) {
    SCOPED_TRACE(mask);
    Pixel expected{uint8_t(mask & 8 ? 255 : 0), uint8_t(mask & 4 ? 255 : 0),
                   uint8_t(mask & 2 ? 255 : 0), uint8_t(mask & 1 ? 255 : 0)};
    EXPECT_EQ(drawOver({0, 0, 0, 0}, {1, 1, 1, 1}, 0, mask), expected);
  }
}

TEST_F(BlendPixels, ModeNoneKeepsWhatAnEarlierSiblingSet) {
  // An additive sibling leaves blending on; a later effect with "none" adds too.
  drawOver({0.4f, 0.6f, 0.2f, 1}, {0.5f, 0.5f, 1, 0.25f}, 1, 15);
  EffectHarness later(fxtest::Mainfx(), "rectangle");
  later.set<float>("width", 0.5f);
  later.set<float>("height", 0.5f);
  later.set<FxRGBA>("centercol", {0.1f, 0, 0, 1});
  later.set<FxRGBA>("bordercol", {0.1f, 0, 0, 1});
  later.set<float>("softness", 0.0f);
  later.set<int32_t>("colormask", 15);
  later.set<int32_t>("blendmode", 0);
  later.bindContexts();
  ASSERT_EQ(later.init(), 1);
  later.render(0);
  EXPECT_PRED2(CloseTo, pixelAt(32, 32), (Pixel{255, 255, 255, 255}));  // 0.9 + 0.1 red
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

}  // namespace
