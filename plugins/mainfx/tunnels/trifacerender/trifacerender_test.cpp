// trifacerender through mainfx's exports: a triangle list drawn rotated then translated (feedback
// mode), its pixels, and lists with nothing to draw.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using drawtest::At;
using drawtest::DrawnVertices;
using drawtest::SameVertices;
using fxtest::EffectHarness;
using fxtest::Pixel;

class TriFaceRender : public fxtest::GLTest {};

// One triangle, corners (0, 0), (0.5, 0), (0, 0.5), red, green and blue.
struct OneTriangle {
  float positions[9] = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0};
  float colours[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float texcoords[6] = {0, 0, 1, 0, 0, 1};
  FxGeomList list{FX_GEOM_COLOURS | FX_GEOM_TEXCOORDS, 1, positions, nullptr, texcoords, colours};
};

TEST_F(TriFaceRender, RotatedThenTranslated) {
  OneTriangle t;
  EffectHarness e(fxtest::Mainfx(), "trifacerender");
  e.bindDefaults();
  e.set<FxGeomList*>("trilist", &t.list);
  e.set<FxVector>("pos", {0.25f, 0, 0});
  e.set<FxVector>("rot", {0, 0, 90});
  e.bindContexts();
  e.init();
  int32_t result = -1;
  // The translation along x turns with the frame: the triangle starts at (0, 0.25).
  const auto drawn = DrawnVertices([&] { result = e.render(0); });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(SameVertices(drawn, {At(0, 0.25, drawtest::kRed), At(0, 0.75, drawtest::kGreen),
                                   At(-0.5, 0.25, drawtest::kBlue)}));
}

TEST_F(TriFaceRender, PixelsAndMissingLists) {
  OneTriangle t;
  t.list.flags = 0;  // no colours: "color" everywhere
  EffectHarness e(fxtest::Mainfx(), "trifacerender");
  e.bindDefaults();
  e.set<FxGeomList*>("trilist", &t.list);
  e.set<FxRGBA>("color", {1, 1, 0, 1});
  e.bindContexts();
  e.init();
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(e.render(0), 1);
  EXPECT_EQ(pixelAt(32 + 4, 32 + 4), (Pixel{255, 255, 0, 255}));
  EXPECT_NE(pixelAt(32 - 4, 32 + 4), (Pixel{255, 255, 0, 255}));

  FxGeomList noPositions{0, 1, nullptr, nullptr, nullptr, nullptr};
  for (FxGeomList* l : {static_cast<FxGeomList*>(nullptr), &noPositions}) {
    e.set<FxGeomList*>("trilist", l);
    int32_t result = -1;
    EXPECT_TRUE(DrawnVertices([&] { result = e.render(0); }).empty());
    EXPECT_EQ(result, 1);
  }
}

}  // namespace
