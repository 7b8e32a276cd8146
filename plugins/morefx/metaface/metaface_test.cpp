// metaface on real OpenGL through morefx's exports: the threshold cut, field sampling and GL
// state.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libs/violib/violib.h"
#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using drawtest::Vert;
using fxtest::EffectHarness;

// One fixture class for the suite in every file of this test program.
using MoreEffects = fxtest::GLTest;

// A 4 x 4 field whose first byte is given per pixel (top row first).
struct Field {
  // Owns the bytes that pixmap.pixels points into, so a Field has to outlive the render that reads
  // it, and a copy's pixmap would still point here.
  std::vector<uint8_t> pixels;
  VioPixmap pixmap{};
  explicit Field(std::vector<uint8_t> firstBytes, int32_t width = 4, int32_t height = 4) {
    // Only the first byte varies. The next two are 200, well above the 128 that means 0.5, so a
    // sampler reading the wrong byte would keep triangles the tests expect to lose.
    for (uint8_t b : firstBytes) pixels.insert(pixels.end(), {b, 200, 200, 255});
    pixmap.width = width;
    pixmap.height = height;
    pixmap.pixels = pixels.data();
  }
};

// Triangles the test owns, with normals that pick field pixels: the normal
// (2 column + 1) / 4 - 1, (2 row + 1) / 4 - 1 reads pixel (column, row).
struct Mesh {
  std::vector<float> positions, normals, texcoords;
  FxGeomList list{};
  // Column 3 gives a normal x of 7 / 4 - 1 = 0.75, which maps back to (0.75 + 1) / 2 * 4 = 3.5,
  // the middle of pixel 3, so a small rounding error does not pick a neighbour. The formula fits
  // fields 4 pixels wide and high.
  void vertex(float x, float y, int column, int row) {
    positions.insert(positions.end(), {x, y, 0});
    normals.insert(normals.end(), {(2 * column + 1) / 4.0f - 1, (2 * row + 1) / 4.0f - 1, 0});
    texcoords.insert(texcoords.end(), {x, y});
  }
  // Call it after the last vertex: the list borrows the vectors' storage, and a later vertex()
  // could move that storage and leave the list's pointers and count stale.
  FxGeomList* finish() {
    list.flags = FX_GEOM_NORMALS | FX_GEOM_TEXCOORDS;
    list.count = int32_t(positions.size() / 9);
    list.positions = positions.data();
    list.normals = normals.data();
    list.texcoords = texcoords.data();
    return &list;
  }
};

// Field values 0.75 (192) at column 0, 0.25 (64) at column 1, 0 at column 2,
// 0.5 exactly (128) at column 3, in every row.
const std::vector<uint8_t> kColumns = {192, 64, 0, 128, 192, 64, 0, 128,
                                       192, 64, 0, 128, 192, 64, 0, 128};

TEST_F(MoreEffects, MetafaceCutsEachTriangleWhereTheFieldCrossesTheThreshold) {
  const FxRGBA w{1, 1, 1, 1};
  // Mesh uses the position as texture coordinate, so an expected corner on a cut edge also checks
  // that texture coordinates are interpolated by the same share as positions.
  auto v = [&](double x, double y) { return drawtest::AtTex(x, y, w, float(x), float(y)); };
  // Vertices V0 (-0.5, -0.5), V1 (0.5, -0.5), V2 (0, 0.5); the field columns
  // picked per vertex; threshold 0.5 throughout.
  const struct {
    const char* name;
    int c0, c1, c2;
    // Corners of the kept part. An edge is cut at (above - 0.5) / (above - below) from the kept
    // vertex: 0.25 / 0.5 gives the midpoint, and 0.25 / 0.75 a third, which takes (0, 0.5) towards
    // (-0.5, -0.5) to (-1/6, 1/6).
    std::vector<Vert> expected;
  } cases[] = {
      {"none above", 1, 1, 2, {}},
      {"exactly at the threshold is not above", 3, 3, 3, {}},
      {"V0 above (0.75 against 0.25): the midpoints of its edges",
       0,
       1,
       1,
       {v(-0.5, -0.5), v(0, -0.5), v(-0.25, 0)}},
      {"V1 above", 1, 0, 1, {v(0.5, -0.5), v(0.25, 0), v(0, -0.5)}},
      {"V2 above, against 0 at the others: cut a third of the way",
       2,
       2,
       0,
       {v(0, 0.5), v(-1.0 / 6, 1.0 / 6), v(1.0 / 6, 1.0 / 6)}},
      {"V0 and V1 above", 0, 0, 1, {v(-0.5, -0.5), v(0.5, -0.5), v(-0.25, 0), v(0.25, 0)}},
      {"all above: whole", 0, 0, 0, {v(-0.5, -0.5), v(0.5, -0.5), v(0, 0.5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    Field field(kColumns);
    Mesh mesh;
    mesh.vertex(-0.5f, -0.5f, c.c0, 1);
    mesh.vertex(0.5f, -0.5f, c.c1, 2);
    mesh.vertex(0, 0.5f, c.c2, 3);
    EffectHarness e(fxtest::Morefx(), "metaface");
    // The test sets no threshold of its own, so the 0.5 behind the expected cuts is the default
    // bound here.
    e.bindDefaults();
    e.set<FxGeomList*>("geomlist", mesh.finish());
    e.set<VioPixmap*>("metamap", &field.pixmap);
    e.set<int32_t>("depthtest", 0);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    glColor4f(1, 1, 1, 1);
    int32_t result = 0;
    const auto drawn = drawtest::DrawnTexturedVertices([&] { result = e.render(0); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(drawtest::SameVertices(drawn, c.expected, true));
  }
}

// With one normal for all three vertices the field is constant over the triangle, so no edge is
// cut and the result is either 3 vertices or none.
TEST_F(MoreEffects, MetafaceThresholdsAndSamplesOutsideTheField) {
  const struct {
    const char* name;
    std::vector<uint8_t> field;
    float threshold;
    std::vector<float> normal;  // the same for all three vertices
    // Column 3 holds exactly 0.5, which is not above the threshold, so reading it draws nothing,
    // while wrapping round to column 0 would read 0.75 and draw.
    bool drawn;
  } cases[] = {
      {"all black, threshold 0: nothing", std::vector<uint8_t>(16, 0), 0.0f, {0, 0, 1}, false},
      {"all black, threshold below 0: everything",
       std::vector<uint8_t>(16, 0),
       -0.01f,
       {0, 0, 1},
       true},
      // (1, 0, 0) would read column 4 of a 4-wide row; it reads the last column.
      {"x at the edge reads the last column", kColumns, 0.5f, {1, 0, 0}, false},
      {"past the edges reads the corner", kColumns, 0.5f, {-3, 7, 0}, true},
      {"no number reads the first pixel", kColumns, 0.5f, {NAN, NAN, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    Field field(c.field);
    Mesh mesh;
    mesh.vertex(-0.5f, -0.5f, 0, 0);
    mesh.vertex(0.5f, -0.5f, 0, 0);
    mesh.vertex(0, 0.5f, 0, 0);
    // Replaces the normals that vertex() derived from a pixel, since values such as 1, 7 or NAN
    // cannot be had from a column or row.
    for (size_t i = 0; i < 9; ++i) mesh.normals[i] = c.normal[i % 3];
    EffectHarness e(fxtest::Morefx(), "metaface");
    e.bindDefaults();
    e.set<FxGeomList*>("geomlist", mesh.finish());
    e.set<VioPixmap*>("metamap", &field.pixmap);
    e.set<float>("threshold", c.threshold);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    const auto drawn = drawtest::DrawnVertices([&] { e.render(0); });
    EXPECT_EQ(drawn.size(), c.drawn ? 3u : 0u);
  }
}

// The normal starts as (-0.75, -0.25, 0) and reads column 0, which is dark; turned by pi about y
// its x becomes 0.75 and it reads column 3, which is 255.
TEST_F(MoreEffects, MetafaceFieldTurnsWithTime) {
  // A field bright in its right half only. A normal pointing left reads the
  // dark half; half a turn about y (envrotation y = pi per second, time 1)
  // points it right.
  std::vector<uint8_t> halves;
  for (int i = 0; i < 16; ++i) halves.push_back(i % 4 >= 2 ? 255 : 0);
  Field field(halves);
  Mesh mesh;
  for (int k = 0; k < 3; ++k) mesh.vertex(k == 1 ? 0.5f : -0.5f, k == 2 ? 0.5f : -0.5f, 0, 1);
  EffectHarness e(fxtest::Morefx(), "metaface");
  e.bindDefaults();
  e.set<FxGeomList*>("geomlist", mesh.finish());
  e.set<VioPixmap*>("metamap", &field.pixmap);
  // set() hands back a reference to the bound value, so the loop can change the spin between
  // renders with the same harness and no new init.
  FxVector& spin = e.set<FxVector>("envrotation", {0, float(M_PI), 0});
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  const struct {
    float time;
    FxVector spin;
    // At time 0 the angle is 0 whatever the spin, and with zero spin times 1 and 7 must leave the
    // field still, which shows that time alone turns nothing.
    bool drawn;
  } cases[] = {{0, {0, float(M_PI), 0}, false},
               {1, {0, float(M_PI), 0}, true},
               {1, {0, 0, 0}, false},
               {7, {0, 0, 0}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    resetState();
    spin = c.spin;
    EXPECT_EQ(drawtest::DrawnVertices([&] { e.render(c.time); }).size(), c.drawn ? 3u : 0u);
  }
}

TEST_F(MoreEffects, MetafaceWithoutGeometryOrFieldChangesNothing) {
  Field field(kColumns);
  Mesh mesh;
  mesh.vertex(-0.5f, -0.5f, 0, 0);
  mesh.vertex(0.5f, -0.5f, 0, 0);
  mesh.vertex(0, 0.5f, 0, 0);
  const struct {
    const char* name;
    FxGeomList* geom;
    VioPixmap* map;
  } cases[] = {{"no geometry", nullptr, &field.pixmap}, {"no field", mesh.finish(), nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    EffectHarness e(fxtest::Morefx(), "metaface");
    e.bindDefaults();
    e.set<FxGeomList*>("geomlist", c.geom);
    e.set<VioPixmap*>("metamap", c.map);
    // A blend mode is chosen so that setting state before checking the inputs would leave GL_BLEND
    // on and fail below.
    e.set<int32_t>("blendmode", 1);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    glDisable(GL_DEPTH_TEST);
    int32_t result = 0;
    EXPECT_TRUE(drawtest::DrawnVertices([&] { result = e.render(0); }).empty());
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
}

TEST_F(MoreEffects, MetafaceDrawsItsTextureAndSetsItsState) {
  const struct {
    const char* name;
    // Both cases ask for colour mask 8, but only the one with a blend mode may apply it.
    int32_t blendmode, colormask, depthtest;
    bool redOnly, blend, depth;
  } cases[] = {
      {"blend none leaves the colour mask", 0, 8, 1, false, false, true},
      {"add with mask r", 1, 8, 0, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLuint texture = drawtest::MakeCheckerTexture();
    Field field(kColumns);
    Mesh mesh;  // a square of two whole triangles over the middle of the window
    mesh.vertex(-0.5f, -0.5f, 0, 0), mesh.vertex(0.5f, -0.5f, 0, 0), mesh.vertex(0.5f, 0.5f, 0, 0);
    mesh.vertex(-0.5f, -0.5f, 0, 0), mesh.vertex(0.5f, 0.5f, 0, 0), mesh.vertex(-0.5f, 0.5f, 0, 0);
    for (float& t : mesh.texcoords) t = t + 0.5f;  // 0 .. 1 over the square
    EffectHarness e(fxtest::Morefx(), "metaface");
    e.bindDefaults();
    e.set<uint32_t>("texture1", texture);
    e.set<FxGeomList*>("geomlist", mesh.finish());
    e.set<VioPixmap*>("metamap", &field.pixmap);
    e.set<int32_t>("blendmode", c.blendmode);
    e.set<int32_t>("colormask", c.colormask);
    e.set<int32_t>("depthtest", c.depthtest);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    glColor4f(1, 1, 1, 1);
    EXPECT_EQ(e.render(0), 1);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1] == GL_FALSE, c.redOnly);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.depth);
    // glClear obeys the write mask, so a mask left at red only would spoil later clears.
    glColorMask(1, 1, 1, 1);
    const fxtest::Pixel expected =
        c.redOnly ? fxtest::Pixel{255, 0, 0, 0} : fxtest::Pixel{255, 255, 255, 255};
    // Red is 255 here with or without the mask; the white texel is what tells the two cases apart.
    EXPECT_EQ(pixelAt(20, 20).r, 255);     // the red texel at the lower left
    EXPECT_EQ(pixelAt(44, 44), expected);  // the white texel at the upper right
    glDeleteTextures(1, &texture);
  }
}

}  // namespace
