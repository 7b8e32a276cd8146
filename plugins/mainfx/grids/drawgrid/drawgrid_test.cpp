// drawgrid on real OpenGL through mainfx's exports: the vertices, texture
// coordinates and colours of a 3 x 3 grid read back in feedback mode, the
// mesh kept or rebuilt, grids with nothing to draw, and the texture seen
// through a grid's coordinates in the pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "plugins/mainfx/grids/grid_test_checks.h"
#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using drawtest::AtTex;
using drawtest::DrawnTexturedVertices;
using drawtest::SameVertices;
using drawtest::Vert;
using fxtest::EffectHarness;
using fxtest::Pixel;
using gridtest::HandGrid;

class DrawGrid : public fxtest::GLTest {};

// A grid of rows x columns nodes with u = j / (C - 1) * su and
// v = i / (R - 1) * sv + 0.1 and colours (j / 2, i / 2, 0.5).
struct TestGrid {
  std::vector<float> uv, rgb;
  FxFloatGrid grid{};
  TestGrid(int rows, int columns, int flags, float su = 1, float sv = 0.5f) {
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) {
        uv.push_back(columns > 1 ? su * float(j) / float(columns - 1) : 0);
        uv.push_back(rows > 1 ? sv * float(i) / float(rows - 1) + 0.1f : 0);
        rgb.insert(rgb.end(), {float(j) / 2, float(i) / 2, 0.5f});
      }
    }
    grid = {rows, columns, flags, uv.empty() ? nullptr : uv.data(),
            rgb.empty() ? nullptr : rgb.data()};
  }
};

struct Drawer {
  EffectHarness e{fxtest::Mainfx(), "drawgrid"};
  explicit Drawer(FxFloatGrid* grid, float width = 2, float height = 2) {
    e.bindDefaults();
    e.set<FxFloatGrid*>("grid", grid);
    e.set<float>("width", width);
    e.set<float>("height", height);
    e.bindContexts();
    EXPECT_EQ(e.init(), 1);
  }
};

// The expected vertices of a 3 x 3 test grid drawn width x height.
std::vector<Vert> Expected3x3(float width, float height, bool colours, FxRGBA color) {
  std::vector<Vert> v;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const FxRGBA c = colours ? FxRGBA{j / 2.0f, i / 2.0f, 0.5f, 1} : color;
      v.push_back(AtTex(j * width / 2 - width / 2, i * height / 2 - height / 2, c, j / 2.0f,
                        i / 4.0f + 0.1f));
    }
  }
  return v;
}

TEST_F(DrawGrid, FeedbackOf3x3) {
  struct Case {
    const char* name;
    int flags;
    float width, height;
    FxRGBA color;
  };
  const Case cases[] = {
      {"texture coordinates, modulation colour", FX_GRID_TEXCOORDS, 2, 2, {0.5f, 0.25f, 1, 0.75f}},
      {"grid colours replace the modulation colour",
       FX_GRID_TEXCOORDS | FX_GRID_COLOURS,
       2,
       2,
       {0.5f, 0.25f, 1, 0.75f}},
      {"width 1, height 0.5", FX_GRID_TEXCOORDS, 1, 0.5f, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid g(3, 3, c.flags);
    Drawer d(&g.grid, c.width, c.height);
    d.e.set<FxRGBA>("color", c.color);
    int32_t result = -1;
    const auto drawn = DrawnTexturedVertices([&] { result = d.e.render(0); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(SameVertices(drawn, Expected3x3(c.width, c.height, c.flags & 2, c.color), true));
  }
}

// Width and height are read when the mesh is built, which happens when the
// grid's size changes; the grid's coordinates are read every frame.
TEST_F(DrawGrid, MeshKeptUntilTheSizeChanges) {
  TestGrid g(3, 3, FX_GRID_TEXCOORDS), big(4, 4, FX_GRID_TEXCOORDS);
  Drawer d(&g.grid);
  d.e.render(0);
  d.e.set<float>("width", 1);
  g.uv[0] = 0.75f;  // node (0, 0)
  auto drawn = DrawnTexturedVertices([&] { d.e.render(0); });
  std::vector<Vert> expected = Expected3x3(2, 2, false, {1, 1, 1, 1});
  expected[0].s = 0.75f;
  EXPECT_TRUE(SameVertices(drawn, expected, true));

  d.e.set<FxFloatGrid*>("grid", &big.grid);
  drawn = DrawnTexturedVertices([&] { d.e.render(0); });
  ASSERT_EQ(drawn.size(), 16u);
  float left = 64, right = 0;
  for (const Vert& v : drawn) left = std::min(left, v.x), right = std::max(right, v.x);
  EXPECT_NEAR(left, 16, 1e-3);  // width 1 of the 2 units the window shows
  EXPECT_NEAR(right, 48, 1e-3);
}

TEST_F(DrawGrid, NothingToDraw) {
  struct Case {
    const char* name;
    int rows, columns;
    int32_t result;
  };
  const Case cases[] = {{"one row", 1, 5, 1},
                        {"one column", 4, 1, 1},
                        {"no nodes", 0, 3, 1},
                        {"negative size", -2, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid g(c.rows > 0 ? c.rows : 0, c.columns, FX_GRID_TEXCOORDS);
    g.grid.rows = c.rows;
    Drawer d(&g.grid);
    int32_t result = -1;
    EXPECT_TRUE(DrawnTexturedVertices([&] { result = d.e.render(0); }).empty());
    EXPECT_EQ(result, c.result);
  }
  Drawer null(nullptr);
  EXPECT_EQ(null.e.render(0), 0);
  EffectHarness unbound(fxtest::Mainfx(), "drawgrid");
  unbound.init();
  EXPECT_EQ(unbound.render(0), 0);
  TestGrid noArrays(3, 3, FX_GRID_TEXCOORDS);
  noArrays.grid.texcoords = nullptr;
  Drawer broken(&noArrays.grid);
  EXPECT_EQ(broken.e.render(0), 0);
}

TEST_F(DrawGrid, DepthTestFollowsTheProperty) {
  TestGrid g(2, 2, FX_GRID_TEXCOORDS);
  for (int32_t depth : {1, 0}) {
    Drawer d(&g.grid);
    d.e.set<int32_t>("depthtest", depth);
    glIsEnabled(GL_DEPTH_TEST) ? glDisable(GL_DEPTH_TEST) : glEnable(GL_DEPTH_TEST);
    d.e.render(0);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depth ? GL_TRUE : GL_FALSE);
  }
}

// The 2 x 2 checker (red, green below; blue, white above) through a grid
// that covers the window: plain coordinates show it as it is, mirrored ones
// (wrapping around) mirror it.
TEST_F(DrawGrid, TexturePixels) {
  const GLuint texture = drawtest::MakeCheckerTexture();
  struct Case {
    const char* name;
    float su, sv;  // scale of u and v: -1 mirrors
    int flags;
    Pixel lowerLeft, lowerRight, upperLeft, upperRight;
  };
  const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
      white{255, 255, 255, 255};
  const Case cases[] = {
      {"as it is", 1, 1, FX_GRID_TEXCOORDS, red, green, blue, white},
      {"mirrored left to right", -1, 1, FX_GRID_TEXCOORDS, green, red, white, blue},
      {"mirrored top to bottom", 1, -1, FX_GRID_TEXCOORDS, blue, white, red, green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two nodes a side; the centre of each quarter of the window samples one
    // texel (v runs from 0.1 over 0.8 units).
    TestGrid g(2, 2, c.flags, c.su, c.sv * 0.8f);
    Drawer d(&g.grid);
    d.e.set<FxImageValue>("image", texture);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(d.e.render(0), 1);
    EXPECT_EQ(pixelAt(16, 16), c.lowerLeft);
    EXPECT_EQ(pixelAt(48, 16), c.lowerRight);
    EXPECT_EQ(pixelAt(16, 48), c.upperLeft);
    EXPECT_EQ(pixelAt(48, 48), c.upperRight);
  }
  glDeleteTextures(1, &texture);
}

}  // namespace
