// The outline-font layer: how texts map onto character codes, what the glyph
// meshes hold (no GL needed), and the display lists read back in feedback mode.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/fonts/char_codes.h"
#include "platform/fonts/font_match.h"
#include "platform/fonts/outline_face.h"
#include "platform/fonts/outline_font.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/output_capture.h"

namespace {

using namespace fxp::fonts;

// ---------------------------------------------------------------------------
// Character codes
// ---------------------------------------------------------------------------

TEST(CharCodes, TextsDecodeToCodePageCodes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"ascii", "Ab\\1", {'A', 'b', '\\', '1'}},
      {"utf-8 latin letter", "caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},
      {"code page byte as written", "caf\xE9", {'c', 'a', 'f', 0xE9}},
      {"euro sign from utf-8", "\xE2\x82\xAC", {0x80}},
      {"em dash and trademark", "\xE2\x80\x94\xE2\x84\xA2", {0x97, 0x99}},
      {"character outside the page",
       "a\xE4\xB8\xAD"
       "b",
       {'a', '?', 'b'}},
      {"four-byte character", "\xF0\x9F\x98\x80", {'?'}},
      {"overlong form stays bytes", "\xC0\x80", {0xC0, 0x80}},
      {"surrogate stays bytes", "\xED\xA0\x80", {0xED, 0xA0, 0x80}},
      {"cut sequence at the end", "x\xE2\x82", {'x', 0xE2, 0x82}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> codes;
    TextToCodes(c.text, codes);
    EXPECT_EQ(codes, c.codes) << c.name;
  }
  for (int code = 0; code < 256; ++code) {  // the page round-trips where it is defined
    const char32_t u = UnicodeOfCode(static_cast<uint8_t>(code));
    if (u) {
      EXPECT_EQ(CodeOfUnicode(u), code) << code;
    }
  }
}

// ---------------------------------------------------------------------------
// Glyph meshes
// ---------------------------------------------------------------------------

class Meshes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FontMatch match;
    std::string error;
    ASSERT_TRUE(MatchFace("arial", match, error)) << error;
    ASSERT_TRUE(face().open(match.file, match.index, error)) << error;
  }
  static OutlineFace& face() {
    static OutlineFace f;
    return f;
  }
  static GlyphMesh glyph(uint8_t code) {
    GlyphMesh m;
    EXPECT_TRUE(face().glyph(code, m)) << int(code);
    return m;
  }
};

double SignedArea(const std::vector<Point2>& c) {
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const Point2 p = c[i], q = c[(i + 1) % c.size()];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return a / 2;
}

TEST_F(Meshes, ArialResolvesToAMetricCompatibleFace) {
  FontMatch match;
  std::string error;
  ASSERT_TRUE(MatchFace("arial", match, error));
  EXPECT_EQ(match.family, "Liberation Sans");
  EXPECT_FALSE(match.exact);
  ASSERT_TRUE(MatchFace("liberation sans", match, error));
  EXPECT_TRUE(match.exact);
  // Name syntax characters are part of the name, not options.
  ASSERT_TRUE(MatchFace("arial:weight=200", match, error));
  EXPECT_FALSE(match.file.empty());
  // Windows-compatible line metrics of the face: descent 434 of 1854 + 434.
  EXPECT_NEAR(face().descentRatio(), 434.0 / 2288.0, 1e-6);
}

// The triangles cover exactly the filled region: their area equals the
// contours' signed area (outer contours count positive, holes negative), and
// they all face +z. A hole filled in, a contour turned the wrong way or a lost
// piece changes the sum.
TEST_F(Meshes, TrianglesFillTheOutlineExactly) {
  struct Case {
    char code;
    size_t contours;
  };
  const Case cases[] = {{'O', 2}, {'A', 2}, {'8', 3}, {'i', 2},
                        {'%', 5}, {'l', 1}, {'W', 1}, {'@', 2}};
  for (const Case& c : cases) {
    const GlyphMesh m = glyph(static_cast<uint8_t>(c.code));
    EXPECT_EQ(m.contours.size(), c.contours) << c.code;
    double outline = 0, filled = 0;
    for (const auto& contour : m.contours) outline += SignedArea(contour);
    ASSERT_EQ(m.triangles.size() % 3, 0u);
    for (size_t i = 0; i < m.triangles.size(); i += 3) {
      const double a = SignedArea({m.triangles[i], m.triangles[i + 1], m.triangles[i + 2]});
      EXPECT_GE(a, -1e-9) << c.code << ": a triangle faces -z";
      filled += a;
    }
    EXPECT_GT(outline, 0.01) << c.code;
    EXPECT_NEAR(filled, outline, 1e-5) << c.code;
    // Every point lies inside the glyph's black box.
    const GlyphMetrics& g = m.metrics;
    for (const Point2& p : m.triangles) {
      EXPECT_GE(p.x, g.originX - 1e-4f);
      EXPECT_LE(p.x, g.originX + g.blackBoxX + 1e-4f);
      EXPECT_LE(p.y, g.originY + 1e-4f);
      EXPECT_GE(p.y, g.originY - g.blackBoxY - 1e-4f);
    }
  }
}

TEST_F(Meshes, MetricsAndEmptyGlyphs) {
  // Advances of the metric-compatible face in em units (font units / 2048).
  EXPECT_NEAR(glyph('i').metrics.cellIncX, 455.0 / 2048, 1e-6);
  EXPECT_NEAR(glyph('W').metrics.cellIncX, 1933.0 / 2048, 1e-6);
  EXPECT_NEAR(glyph('H').metrics.blackBoxY, 1409.0 / 2048, 2e-3);  // cap height
  const GlyphMesh space = glyph(' ');
  EXPECT_TRUE(space.triangles.empty());
  EXPECT_NEAR(space.metrics.cellIncX, 569.0 / 2048, 1e-6);
  for (int code : {0, 10, 31, 127, 129, 141}) {  // control and undefined codes
    const GlyphMesh m = glyph(static_cast<uint8_t>(code));
    EXPECT_TRUE(m.triangles.empty()) << code;
    EXPECT_EQ(m.metrics.cellIncX, 0.0f) << int(code);
  }
  // Codes above 127 are the page's glyphs: the euro sign and e-acute have shapes
  // of their own, unlike the missing-glyph box.
  const GlyphMesh euro = glyph(0x80), eacute = glyph(0xE9), e = glyph('e');
  EXPECT_FALSE(euro.triangles.empty());
  EXPECT_GT(eacute.metrics.blackBoxY, e.metrics.blackBoxY);  // the accent adds height
  EXPECT_EQ(eacute.metrics.cellIncX, e.metrics.cellIncX);
}

// ---------------------------------------------------------------------------
// Display lists
// ---------------------------------------------------------------------------

class Lists : public fxtest::GLTest {};

float ModelViewX() {
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return m[12];
}

std::vector<fxtest::FeedbackVertex> Vertices(const std::vector<fxtest::FeedbackPrimitive>& prims) {
  std::vector<fxtest::FeedbackVertex> out;
  for (const auto& p : prims) out.insert(out.end(), p.vertices.begin(), p.vertices.end());
  return out;
}

TEST_F(Lists, EachListDrawsItsGlyphAndMovesByItsAdvance) {
  const FxpOutlineFont* font = fxp_outline_font("arial", 0);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->family, "Liberation Sans");
  EXPECT_NE(font->listBase, 0u);
  // Shown at a tenth: the glyph's window coordinates map back to em units.
  glScalef(0.1f, 0.1f, 0.1f);
  for (uint8_t code : {uint8_t('W'), uint8_t('g'), uint8_t('i'), uint8_t(' '), uint8_t(0xE9)}) {
    glPushMatrix();
    const auto prims = fxtest::CaptureFeedback([&] { glCallList(font->listBase + code); });
    EXPECT_NEAR(ModelViewX(), 0.1f * font->glyphs[code].cellIncX, 1e-6) << int(code);
    glPopMatrix();
    const FxpGlyphMetrics& g = font->glyphs[code];
    const auto verts = Vertices(prims);
    EXPECT_EQ(verts.empty(), code == ' ') << int(code);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : verts) {
      const float x = (v.x / 32 - 1) * 10, y = (v.y / 32 - 1) * 10;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
      maxY = std::max(maxY, y);
      EXPECT_NEAR(v.z, 0.5f, 1e-5) << "front face in z = 0";
    }
    if (verts.empty()) continue;
    EXPECT_NEAR(minX, g.originX, 1e-3) << int(code);
    EXPECT_NEAR(maxX, g.originX + g.blackBoxX, 1e-3) << int(code);
    EXPECT_NEAR(maxY, g.originY, 1e-3) << int(code);
    EXPECT_NEAR(minY, g.originY - g.blackBoxY, 1e-3) << int(code);
  }
}

TEST_F(Lists, DepthAddsBackFaceAndWalls) {
  const FxpOutlineFont* flat = fxp_outline_font("arial", 0);
  const FxpOutlineFont* solid = fxp_outline_font("arial", 0.5f);
  ASSERT_TRUE(flat && solid);
  ASSERT_NE(flat, solid);
  EXPECT_EQ(flat->glyphs['H'].cellIncX, solid->glyphs['H'].cellIncX);
  // Every call draws at the same place: the list's own advance is undone.
  const auto draw = [](const FxpOutlineFont* font, char code = 'H') {
    return fxtest::CaptureFeedback([&] {
      glPushMatrix();
      glCallList(font->listBase + code);
      glPopMatrix();
    });
  };
  // Seen from +z: the front face at z = 0 and the back face at z = -0.5
  // (window depths 0.5 and 0.25 under the identity projection), as many
  // triangles each; the walls are edge-on and reach from one to the other.
  const auto front = draw(flat);
  auto countAtDepth = [](const std::vector<fxtest::FeedbackPrimitive>& prims, float depth) {
    size_t n = 0;
    for (const auto& p : prims)
      n += std::all_of(p.vertices.begin(), p.vertices.end(),
                       [&](const auto& v) { return std::fabs(v.z - depth) < 1e-5f; });
    return n;
  };
  EXPECT_EQ(front.size(), 10u);  // H: 12 corners
  EXPECT_EQ(countAtDepth(front, 0.5f), 10u);
  const auto solidFront = draw(solid);
  EXPECT_EQ(countAtDepth(solidFront, 0.5f), 10u);
  EXPECT_EQ(countAtDepth(solidFront, 0.25f), 10u);
  // Turned so that no face is edge-on: 12 walls of two triangles besides the
  // front and back faces. Seen from outside, culling back faces leaves the
  // front face and the walls turned towards the viewer: those facing -x and
  // +y. T has three such walls and five facing away (+x, -y), so walls turned
  // the wrong way show here.
  glScalef(0.5f, 0.5f, 0.5f);
  glRotatef(30, 1, 1, 0);
  EXPECT_EQ(draw(solid).size(), 20u + 24u);
  EXPECT_EQ(draw(flat, 'T').size(), 6u);  // T: 8 corners
  glEnable(GL_CULL_FACE);
  EXPECT_EQ(draw(solid, 'T').size(), 6u + 2 * 3u);
}

TEST_F(Lists, CacheByExactNameAndNearestMatchMessageOnce) {
  const FxpOutlineFont* a = fxp_outline_font("arial", 0);
  EXPECT_EQ(fxp_outline_font("arial", 0), a);
  const FxpOutlineFont* upper = fxp_outline_font("Arial", 0);
  EXPECT_NE(upper, a);  // names compare with letter case
  EXPECT_STREQ(upper->family, a->family);
  EXPECT_EQ(fxp_outline_font("arial", -1.0f), a);  // a negative depth is 0
  EXPECT_EQ(fxp_outline_font("arial", NAN), a);

  // The substitute is named once, on the debug channel.
  const FxpOutlineFont* unknown = nullptr;
  const fxtest::CapturedOutput said = fxtest::CaptureOutput(true, [&] {
    unknown = fxp_outline_font("No Such Face Qx", 0);
    fxp_outline_font("No Such Face Qx", 0.25f);
  });
  EXPECT_EQ(said.out, "");
  const std::string& out = said.err;
  ASSERT_NE(unknown, nullptr);
  EXPECT_STRNE(unknown->family, "");
  EXPECT_EQ(out, std::string("font 'No Such Face Qx': not installed, using the nearest match ") +
                     unknown->family + " (" + unknown->file + ")\n");
  EXPECT_GT(unknown->glyphs['x'].cellIncX, 0);

  // A name with control characters, and a very long one, are quoted as other input is.
  const std::string hostile = "Qx\x1b[31m\n" + std::string(100000, 'q');
  const std::string hostileSaid = fxtest::CaptureOutput(true, [&] {
                                    ASSERT_NE(fxp_outline_font(hostile.c_str(), 0), nullptr);
                                  }).err;
  EXPECT_EQ(hostileSaid.rfind("font 'Qx\\x1b[31m\\x0a" + std::string(72, 'q') +
                                  "...': not installed, using the nearest match ",
                              0),
            0u)
      << hostileSaid.substr(0, 200);
  EXPECT_LT(hostileSaid.size(), 400u);
}

TEST_F(Lists, ListsAreMadeAgainInANewContext) {
  fxp_outline_font("arial", 0);
  gl.reset();
  gl = std::make_unique<fxtest::GLContext>(kWidth, kHeight);
  ASSERT_TRUE(gl->ok());
  resetState();
  const FxpOutlineFont* font = fxp_outline_font("arial", 0);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(glIsList(font->listBase + 'A'));
  EXPECT_FALSE(fxtest::CaptureFeedback([&] { glCallList(font->listBase + 'A'); }).empty());
}

}  // namespace
