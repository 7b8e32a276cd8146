// ApplyBlendMode's colour-mask bits and blend table, read back as GL state.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/support/gl_fixture.h"
#include "vintra/blendmode.h"

namespace {

class BlendMode : public fxtest::GLTest {};

// The bits run backwards from the channel order: red is 8 and alpha is 1. Mask 13 is 8 + 4 + 1, so
// red, green and alpha are written and blue is not.
TEST_F(BlendMode, ColourMaskBitsAreTheEnumIndex) {
  // 16 + 13 must act like 13, since bits above the lowest four are ignored; -1 has every bit set
  // and opens all four channels.
  for (int32_t mask : {0, 1, 2, 4, 8, 13, 15, 16 + 13, -1}) {
    SCOPED_TRACE(mask);
    fx::ApplyBlendMode(0, mask, 0.5f);
    GLboolean m[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, m);
    EXPECT_EQ(m[0], (mask & 8) ? GL_TRUE : GL_FALSE);  // red
    EXPECT_EQ(m[1], (mask & 4) ? GL_TRUE : GL_FALSE);  // green
    EXPECT_EQ(m[2], (mask & 2) ? GL_TRUE : GL_FALSE);  // blue
    EXPECT_EQ(m[3], (mask & 1) ? GL_TRUE : GL_FALSE);  // alpha
  }
}

TEST_F(BlendMode, BlendTable) {
  struct Case {
    int32_t mode;
    bool blend, alphaTest;
    GLint src, dst;   // checked when blending is enabled by the mode
    GLint alphaFunc;  // checked when alpha testing is enabled by the mode
  } cases[] = {
      {1, true, false, GL_ONE, GL_ONE, 0},
      {2, true, false, GL_ZERO, GL_SRC_COLOR, 0},
      {3, true, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0},
      {4, false, true, 0, 0, GL_GEQUAL},
      {5, false, true, 0, 0, GL_LEQUAL},
      {0, false, false, 0, 0, 0},
      {6, false, false, 0, 0, 0},
      {-1, false, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    // No row of the table sets this factor pair, GL_NEVER or 0.1. Finding them afterwards proves
    // that the mode left that state alone. They are set again for each case so that no case
    // inherits from the one before.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glAlphaFunc(GL_NEVER, 0.1f);
    fx::ApplyBlendMode(c.mode, 15, 0.25f);
    EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend ? GL_TRUE : GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), c.alphaTest ? GL_TRUE : GL_FALSE);
    GLint src, dst, func;
    float ref;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_EQ(src, c.blend ? c.src : GL_DST_COLOR);
    EXPECT_EQ(dst, c.blend ? c.dst : GL_ZERO);
    EXPECT_EQ(func, c.alphaTest ? c.alphaFunc : GL_NEVER);
    // The last argument, 0.25, becomes the alpha reference only for modes 4 and 5; the others keep
    // 0.1.
    EXPECT_FLOAT_EQ(ref, c.alphaTest ? 0.25f : 0.1f);
  }
}

// State builds up over the three calls: mode 1 turns blending on, mode 0 changes nothing and mode
// 4 adds the alpha test. A caller that needs either one off must disable it itself.
TEST_F(BlendMode, NothingIsEverDisabled) {
  // Additive blending from an earlier effect survives "none" and the alpha masks.
  fx::ApplyBlendMode(1, 15, 0.5f);
  fx::ApplyBlendMode(0, 15, 0.5f);
  fx::ApplyBlendMode(4, 15, 0.5f);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  GLint src, dst;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  // Mode 4 must not touch the blend factors either, so the pair from mode 1 is still set.
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(dst, GL_ONE);
}

}  // namespace
