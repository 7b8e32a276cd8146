// The text effect through the plug-in's exports: where its glyphs land (read
// back in feedback mode), what it leaves on the matrix, one drawn pixel, and
// texts that are empty, huge or outside the font.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fonts/char_codes.h"
#include "platform/fonts/outline_font.h"
#include "plugins/mainfx/text/text/text.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;

class TextEffect : public fxtest::GLTest {};

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  void add(double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  bool empty() const { return x0 > x1; }
};

// The boxes the glyphs of each line should fill, in text units (before
// position, rotation and size), from the font's metrics: lines one unit
// apart, the block centred, each line starting at the block's left edge.
std::vector<Box> ExpectedLines(const std::string& text, const FxpOutlineFont& font) {
  std::vector<uint8_t> codes;
  fxp::fonts::TextToCodes(text, codes);
  std::vector<std::vector<uint8_t>> lines(1);
  for (uint8_t c : codes) {
    if (c == '\\')
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  double widest = 0;
  for (const auto& line : lines) {
    double w = 0;
    for (uint8_t c : line) w += font.glyphs[c].cellIncX;
    widest = std::max(widest, w);
  }
  std::vector<Box> boxes;
  const double n = static_cast<double>(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const double baseline = n / 2 - 1 + font.descentRatio - double(k);
    double pen = -widest / 2;
    Box box;
    for (uint8_t c : lines[k]) {
      const FxpGlyphMetrics& g = font.glyphs[c];
      if (g.blackBoxX > 0) {
        box.add(pen + g.originX, baseline + g.originY - g.blackBoxY);
        box.add(pen + g.originX + g.blackBoxX, baseline + g.originY);
      }
      pen += g.cellIncX;
    }
    boxes.push_back(box);
  }
  return boxes;
}

struct Placement {
  FxVector position{0, 0, 0};
  float size = 0.25f;
  float angle = 0;  // about z
};

struct Drawn {
  std::vector<fxtest::FeedbackPrimitive> prims;
  float matrix[16];
};

Drawn DrawText(const std::string& text, const Placement& p, FxRGBA color = {1, 1, 1, 1}) {
  EffectHarness e(fxtest::Mainfx(), "text");
  e.bindDefaults();
  e.setText("text", text);
  e.set<FxVector>("position", p.position);
  e.set<FxAngleAxis>("rotation", {p.angle, 0, 0, 1});
  e.set<float>("size", p.size);
  e.set<FxRGBA>("color", color);
  e.bindContexts();
  EXPECT_EQ(e.init(), 1);
  Drawn d;
  glPushMatrix();
  d.prims = fxtest::CaptureFeedback([&] { EXPECT_EQ(e.render(0), 1); });
  glGetFloatv(GL_MODELVIEW_MATRIX, d.matrix);
  glPopMatrix();
  return d;
}

TEST_F(TextEffect, GlyphsLandWhereTheLayoutPutsThem) {
  const FxpOutlineFont* font = fxp_outline_font("arial", 0);
  ASSERT_NE(font, nullptr);
  struct Case {
    const char* name;
    std::string text;
    Placement placement;
  };
  const Case cases[] = {
      {"ii", "ii", {}},
      {"WW, wider than ii", "WW", {}},
      {"two lines: A over BC, as wide as BC", "A\\BC", {}},
      {"centred on the position", "Hg", {{0.3f, -0.4f, 0}, 0.25f, 0}},
      {"size 0.5 doubles the line spacing of 0.25", "A\\A", {{0, 0, 0}, 0.5f, 0}},
      {"turned about z", "Ty", {{0.1f, 0.1f, 0}, 0.3f, 90}},
      {"an empty first line", "\\x\\", {}},
      {"e-acute from utf-8", "\xC3\xA9t\xC3\xA9", {}},
      {"a character outside the font draws '?'",
       "a\xE4\xB8\xAD"
       "b",
       {}},
  };
  for (const Case& c : cases) {
    const std::vector<Box> expected = ExpectedLines(c.text, *font);
    // Each vertex goes to the line whose expected box is nearest in y.
    std::vector<Box> drawn(expected.size());
    const Drawn d = DrawText(c.text, c.placement, {0.25f, 0.5f, 0.75f, 1});
    ASSERT_FALSE(d.prims.empty()) << c.name;
    for (const auto& prim : d.prims) {
      for (const auto& v : prim.vertices) {
        EXPECT_NEAR(v.b, 0.75f, 1e-3) << c.name << ": the text colour";
        // Back to text units.
        const double a = -c.placement.angle * 3.141592653589793 / 180;
        const double mx = (v.x / 32 - 1 - c.placement.position.x) / c.placement.size;
        const double my = (v.y / 32 - 1 - c.placement.position.y) / c.placement.size;
        const double x = mx * std::cos(a) - my * std::sin(a),
                     y = mx * std::sin(a) + my * std::cos(a);
        size_t line = 0;
        double best = 1e9;
        for (size_t k = 0; k < expected.size(); ++k) {
          if (expected[k].empty()) continue;
          const double mid = (expected[k].y0 + expected[k].y1) / 2;
          if (std::fabs(y - mid) < best) best = std::fabs(y - mid), line = k;
        }
        drawn[line].add(x, y);
      }
    }
    const double tolerance = 0.02 / c.placement.size;  // a fraction of a pixel, in text units
    for (size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(drawn[k].empty(), expected[k].empty()) << c.name << " line " << k;
      if (expected[k].empty()) continue;
      EXPECT_NEAR(drawn[k].x0, expected[k].x0, tolerance) << c.name << " line " << k;
      EXPECT_NEAR(drawn[k].x1, expected[k].x1, tolerance) << c.name << " line " << k;
      EXPECT_NEAR(drawn[k].y0, expected[k].y0, tolerance) << c.name << " line " << k;
      EXPECT_NEAR(drawn[k].y1, expected[k].y1, tolerance) << c.name << " line " << k;
    }
  }
  // The numbers behind the cases: ii is 0.444 em wide, WW 1.888 em.
  EXPECT_NEAR(ExpectedLines("ii", *font)[0].x0, -455.0 / 2048 + font->glyphs['i'].originX, 1e-6);
  EXPECT_NEAR(ExpectedLines("WW", *font)[0].x0, -1933.0 / 2048 + font->glyphs['W'].originX, 1e-6);
}

TEST_F(TextEffect, PlacementStaysOnTheMatrix) {
  const FxpOutlineFont* font = fxp_outline_font("arial", 0);
  // Three lines, size 0.5 at (0.2, 0.1): the matrix ends at the start of the
  // last line: x = 0.2 - widest / 2 * 0.5, y = 0.1 + (1.5 - 1 + descent - 2) * 0.5.
  const Drawn d = DrawText("W\\\\ii", {{0.2f, 0.1f, 0}, 0.5f, 0});
  const double widest = font->glyphs['W'].cellIncX;
  EXPECT_NEAR(d.matrix[12], 0.2 - widest / 2 * 0.5, 1e-5);
  EXPECT_NEAR(d.matrix[13], 0.1 + (1.5 - 1 + font->descentRatio - 2) * 0.5, 1e-5);
  EXPECT_NEAR(d.matrix[0], 0.5, 1e-6);
  const Drawn empty = DrawText("", {{0.2f, 0.1f, 0}, 0.5f, 0});
  EXPECT_TRUE(empty.prims.empty());  // nothing drawn, the block still placed
  EXPECT_NEAR(empty.matrix[12], 0.2, 1e-6);
  EXPECT_NEAR(empty.matrix[13], 0.1 + (-0.5 + font->descentRatio) * 0.5, 1e-5);
}

TEST_F(TextEffect, DrawsInItsColourOnTheScreen) {
  EffectHarness e(fxtest::Mainfx(), "text");
  e.bindDefaults();
  e.setText("text", "I");
  e.set<float>("size", 2.0f);
  e.set<FxRGBA>("color", {1, 0, 0, 1});
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  glEnable(GL_DEPTH_TEST);  // the effect draws without the depth test
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(e.render(0), 1);
  // The I's stem stands on the centre line; the window's side stays black.
  EXPECT_EQ(pixelAt(32, 32), (fxtest::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(8, 32), (fxtest::Pixel{0, 0, 0, 0}));
}

TEST_F(TextEffect, FontsAreSharedByExactNameAndChangeWithTheirProperty) {
  auto make = [](const char* fontName) {
    auto e = std::make_unique<EffectHarness>(fxtest::Mainfx(), "text");
    e->bindDefaults();
    if (fontName) e->setText("font", fontName);
    e->bindContexts();
    EXPECT_EQ(e->init(), 1);
    return e;
  };
  auto fontOf = [](EffectHarness& e) {
    return reinterpret_cast<mainfx::Text*>(e.effect())->font();
  };
  auto a = make(nullptr), b = make("arial"), c = make("Arial");
  ASSERT_NE(fontOf(*a), nullptr);
  EXPECT_STREQ(fontOf(*a)->faceName, "arial");  // the declared default
  EXPECT_EQ(fontOf(*a), fontOf(*b));
  EXPECT_NE(fontOf(*a), fontOf(*c));
  // Re-binding the font switches to the new face.
  b->setText("font", "Liberation Serif");
  EXPECT_STREQ(fontOf(*b)->family, "Liberation Serif");
  EXPECT_EQ(fontOf(*a)->faceName, std::string("arial"));
}

TEST_F(TextEffect, LargeAndOddTextsDrawWithoutFault) {
  std::string huge(100000, 'x');
  for (size_t i = 0; i < huge.size(); i += 100) huge[i] = '\\';
  const std::string odd = std::string("\x01\x7f\x81\xFF\xC0\x80 \\\\\\", 10) + "\xF0\x9F\x98";
  for (const std::string& text : {huge, odd}) {
    EffectHarness e(fxtest::Mainfx(), "text");
    e.bindDefaults();
    e.setText("text", text);
    e.set<float>("size", 0.001f);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    glPushMatrix();
    EXPECT_EQ(e.render(0), 1);
    glPopMatrix();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "the effect's pushes and pops pair up";
  }
}

}  // namespace
