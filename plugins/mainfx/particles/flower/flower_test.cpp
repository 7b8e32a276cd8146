// flower on real OpenGL through mainfx's exports: rim vertices from the
// pixmap (read back in feedback mode), what it shows, and input it refuses.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libs/violib/violib.h"
#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using drawtest::At;
using drawtest::DrawnVertices;
using drawtest::SameVertices;
using drawtest::Vert;
using fxtest::EffectHarness;
using fxtest::Pixel;

class Flower : public fxtest::GLTest {};

// A pixmap whose first byte per pixel is given row by row (top row first).
struct TestPixmap {
  std::vector<uint8_t> pixels;
  VioPixmap pixmap{};
  TestPixmap(int width, int height, const std::vector<uint8_t>& firstBytes) {
    for (uint8_t b : firstBytes) pixels.insert(pixels.end(), {b, 0, 0, 255});
    pixmap = {width, height, {0, 0, 0}, pixels.data()};
  }
  static TestPixmap filled(int width, int height, uint8_t value) {
    return TestPixmap(width, height, std::vector<uint8_t>(size_t(width * height), value));
  }
};

struct Drawer {
  EffectHarness e{fxtest::Mainfx(), "flower"};
  Drawer(VioPixmap* pixmap, int32_t segment, float radius) {
    e.bindDefaults();
    e.set<VioPixmap*>("multiplier", pixmap);
    e.set<int32_t>("segment", segment);
    e.set<float>("radius", radius);
    e.bindContexts();
    EXPECT_EQ(e.init(), 1);
  }
};

std::vector<Vert> Rim(const std::vector<double>& radii, FxRGBA c) {
  std::vector<Vert> v{At(0, 0, c)};
  const size_t n = radii.size();
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * drawtest::kPi * double(i) / double(n - 1);
    v.push_back(At(radii[i] * std::cos(a), radii[i] * std::sin(a), c));
  }
  return v;
}

TEST_F(Flower, RimFromThePixmap) {
  // Rows 0, 1 and 3 are read at time 0.1 with speed 1 (rows e = 0.1 and
  // h = 1.1 downward, -0.1 and -1.1, that is 0 and 3, upward; f = 0.1).
  TestPixmap pattern(4, 4, {255, 128, 64, 0, 0, 255, 255, 255, 10, 20, 30, 40, 255, 0, 128, 64});
  TestPixmap full = TestPixmap::filled(8, 4, 255), empty = TestPixmap::filled(8, 4, 0);
  struct Case {
    const char* name;
    VioPixmap* pixmap;
    std::vector<double> radii;
  };
  const Case cases[] = {
      {"all 255: a circle of the full radius", &full.pixmap, std::vector<double>(8, 0.5)},
      {"all 0: collapsed to the centre", &empty.pixmap, std::vector<double>(8, 0)},
      {"rows read downward and mirrored upward",
       &pattern.pixmap,
       {0.45, 0.006924, 0.0449845, 0.02258825, 0.45}},
  };
  const FxRGBA tint{1, 0.5f, 0.25f, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawer d(c.pixmap, int32_t(c.radii.size()), 0.5f);
    d.e.set<float>("speed", 1);
    d.e.set<FxRGBA>("color", tint);
    int32_t result = -1;
    const auto drawn = DrawnVertices([&] { result = d.e.render(0.1f); });
    EXPECT_EQ(result, 1);
    if (c.pixmap == &empty.pixmap) {
      for (const Vert& v : drawn) EXPECT_TRUE(SameVertices({v}, {At(0, 0, tint)}));
    } else {
      EXPECT_TRUE(SameVertices(drawn, Rim(c.radii, tint)));
    }
  }
}

TEST_F(Flower, NothingToDraw) {
  TestPixmap full = TestPixmap::filled(4, 4, 255);
  Drawer none(nullptr, 16, 0.5f);
  EXPECT_EQ(none.e.render(0), 0);
  VioPixmap noPixels{4, 4, {0, 0, 0}, nullptr};
  Drawer broken(&noPixels, 16, 0.5f);
  EXPECT_EQ(broken.e.render(0), 0);
  for (int32_t segment : {1, 0, -3}) {
    SCOPED_TRACE(segment);
    Drawer d(&full.pixmap, segment, 0.5f);
    int32_t result = -1;
    EXPECT_TRUE(DrawnVertices([&] { result = d.e.render(0); }).empty());
    EXPECT_EQ(result, 1);
  }
  // Times that are not numbers or huge read row 0 and still draw the rim
  // (the centre and 7 distinct rim points; the eighth closes the fan).
  Drawer d(&full.pixmap, 8, 0.5f);
  for (float t : {NAN, INFINITY, 3e30f})
    EXPECT_EQ(DrawnVertices([&] { d.e.render(t); }).size(), 8u);
}

// The texture's first row runs from the centre (u = 0, red) to the rim
// (u = 0.9, green) of the 2 x 2 checker.
TEST_F(Flower, TexturePixels) {
  const GLuint texture = drawtest::MakeCheckerTexture();
  TestPixmap full = TestPixmap::filled(4, 4, 255);
  Drawer d(&full.pixmap, 64, 0.8f);
  d.e.set<FxImageValue>("image", texture);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(d.e.render(0), 1);
  EXPECT_EQ(pixelAt(32, 32), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(32 + 22, 32), (Pixel{0, 255, 0, 255}));  // 0.86 of the radius
  EXPECT_EQ(pixelAt(32, 32 - 22), (Pixel{0, 255, 0, 255}));
  glDeleteTextures(1, &texture);
}

}  // namespace
