// pantaline on real OpenGL through extrafx's exports: the rectangle's corners, texture
// coordinates, and its texture seen through the colour mask.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;

// One fixture class for the suite in every file of this test program.
using ExtraEffects = fxtest::GLTest;

TEST_F(ExtraEffects, PantalineCornersAndTextureCoordinates) {
  resetState();
  EffectHarness e(fxtest::Extrafx(), "pantaline");
  e.bindDefaults();
  e.set<FxVector>("position", {0, 0, 0});
  // Unequal sides, so that swapping width and height would move the corners and fail the
  // comparison.
  e.set<float>("width", 2);
  e.set<float>("height", 1);
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  // The effect sets no colour itself, so its vertices carry the current one, which the expected
  // corners repeat as w.
  glColor4f(1, 1, 1, 1);
  const auto drawn = drawtest::DrawnTexturedVertices([&] { EXPECT_EQ(e.render(0), 1); });
  const FxRGBA w{1, 1, 1, 1};
  EXPECT_TRUE(
      drawtest::SameVertices(drawn,
                             {drawtest::AtTex(-1, -0.5, w, 0, 0), drawtest::AtTex(1, -0.5, w, 1, 0),
                              drawtest::AtTex(1, 0.5, w, 1, 1), drawtest::AtTex(-1, 0.5, w, 0, 1)},
                             true));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ExtraEffects, PantalineShowsItsTextureThroughTheColourMask) {
  // The mask's bits run from red at 8 down to alpha at 1, so 6 writes green and blue. There the
  // red texel (255, 0, 0, 255) over 64 gives (64, 0, 0, 64): red and alpha keep the background.
  // Adding gives 255 + 64, clamped to 255, in red and 0 + 64 in green.
  const struct {
    const char* name;
    int32_t blendmode, colormask;
    fxtest::Pixel lowerLeft, upperRight;  // over a background of (64, 64, 64)
  } cases[] = {
      {"no blending, all channels", 0, 15, {255, 0, 0, 255}, {255, 255, 255, 255}},
      {"no blending still masks: red only", 0, 8, {255, 64, 64, 64}, {255, 64, 64, 64}},
      {"no blending, green and blue", 0, 6, {64, 0, 0, 64}, {64, 255, 255, 64}},
      {"added", 1, 15, {255, 64, 64, 255}, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    // 0.25 * 255 is 63.75, stored as the 64 that the expected pixels use for the background.
    glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    const GLuint texture = drawtest::MakeCheckerTexture();
    EffectHarness e(fxtest::Extrafx(), "pantaline");
    e.bindDefaults();
    e.set<uint32_t>("image", texture);
    e.set<float>("width", 1);
    e.set<float>("height", 1);
    e.set<int32_t>("blendmode", c.blendmode);
    e.set<int32_t>("colormask", c.colormask);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    glColor4f(1, 1, 1, 1);
    e.render(0);
    // The effect leaves its colour mask set and glClear obeys that mask, so all channels are
    // opened again before anything else clears.
    glColorMask(1, 1, 1, 1);
    // In the 64-pixel window a side of 1 about the centre covers pixels 16 to 48, so (20, 20) and
    // (44, 44) lie in opposite quarters.
    EXPECT_EQ(pixelAt(20, 20), c.lowerLeft);                    // the red texel
    EXPECT_EQ(pixelAt(44, 44), c.upperRight);                   // the white texel
    EXPECT_EQ(pixelAt(5, 5), (fxtest::Pixel{64, 64, 64, 64}));  // outside the rectangle
    glDeleteTextures(1, &texture);
  }
}

}  // namespace
