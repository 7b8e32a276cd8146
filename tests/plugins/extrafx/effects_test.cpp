// The three effects of extrafx on real OpenGL, driven through the plug-in's
// exports: what the tube extruder sends (read back in feedback mode, under
// both cull faces so that no side is hidden), the rectangle's corners,
// texture and colour mask, and the sphere reshaping of a geometry list.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/output_capture.h"

namespace {

using fxtest::EffectHarness;

// Each drawing test calls resetState itself, and the table tests call it once per case, because an
// effect may leave GL state changed when it returns.
class ExtraEffects : public fxtest::GLTest {};

// ---------------------------------------------------------------------------
// extrudeklegg
// ---------------------------------------------------------------------------

struct Point3 {
  double x, y, z;
};

// The distinct model-view-space points (x, y, z) of every triangle `draw`
// sends, with front and with back faces culled in turn. The identity
// projection maps them to the window one to one.
std::vector<Point3> TubePoints(const std::function<void()>& draw) {
  // Runs `draw` twice, once per culled face, so `draw` must leave the matrix as it found it or the
  // second pass lands elsewhere. Culled triangles never reach the feedback buffer, which is why
  // one pass would miss the points that only hidden sides use.
  std::vector<Point3> out;
  for (GLenum face : {GL_BACK, GL_FRONT}) {
    glCullFace(face);
    for (const auto& prim : fxtest::CaptureFeedback(draw)) {
      for (const auto& v : prim.vertices) {
        // Undoes the viewport of a 64 pixel window and the 0..1 depth range: window x 48 becomes
        // 48 / 32 - 1 = 0.5, and depth 0.75 becomes 0.75 * 2 - 1 = 0.5.
        const Point3 p{v.x / 32.0 - 1, v.y / 32.0 - 1, v.z * 2.0 - 1};
        bool seen = false;
        // Neighbouring triangles and the two passes send the same corner again with small rounding
        // differences. The 2e-4 that merges them is far below the closest spacing on a ring here,
        // about 4e-3 for radius 0.1 at scale 0.1.
        for (const Point3& o : out)
          seen = seen || (std::fabs(o.x - p.x) < 2e-4 && std::fabs(o.y - p.y) < 2e-4 && std::fabs(o.z - p.z) < 2e-4);
        if (!seen) out.push_back(p);
      }
    }
  }
  // GL_BACK is OpenGL's default, so later drawing is not left with front faces culled.
  glCullFace(GL_BACK);
  return out;
}

// The ring of 16 points of radius r about c in the plane of u (point 0) and
// v (point 4), mapped by the column-major matrix m.
std::vector<Point3> Ring(const float* m, Point3 c, Point3 u, Point3 v, double r) {
  std::vector<Point3> out;
  for (int i = 0; i < 16; ++i) {
    // Steps of pi / 8 make 16 points a full turn: i = 0 gives c + r * u, and i = 4 is a quarter
    // turn and gives c + r * v.
    const double cs = std::cos(i * M_PI / 8) * r, sn = std::sin(i * M_PI / 8) * r;
    const double x = c.x + cs * u.x + sn * v.x, y = c.y + cs * u.y + sn * v.y, z = c.z + cs * u.z + sn * v.z;
    // Column-major, so m[12] to m[14] hold the translation. The bottom row is left out because the
    // matrices passed in are affine and w stays 1.
    out.push_back({m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                   m[2] * x + m[6] * y + m[10] * z + m[14]});
  }
  return out;
}

::testing::AssertionResult SamePoints(std::vector<Point3> drawn, const std::vector<Point3>& expected) {
  // The count catches surplus points and the search below catches missing ones; order plays no
  // part. As TubePoints merges repeats, `expected` must not list a shared ring twice.
  if (drawn.size() != expected.size())
    return ::testing::AssertionFailure() << drawn.size() << " points drawn, " << expected.size() << " expected";
  for (const Point3& e : expected) {
    bool found = false;
    for (const Point3& d : drawn)
      found = found || (std::fabs(d.x - e.x) < 2e-3 && std::fabs(d.y - e.y) < 2e-3 && std::fabs(d.z - e.z) < 2e-3);
    if (!found) return ::testing::AssertionFailure() << "no point drawn at (" << e.x << ", " << e.y << ", " << e.z << ")";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ExtraEffects, ExtrudekleggDrawsTheTubesItsCommandsDescribe) {
  const Point3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1}, O{0, 0, 0};
  // A ring where two tubes meet is listed once. The branch case therefore has three rings, 48
  // points, although both of its tubes start at the origin.
  const struct {
    const char* name;
    const char* axiom;
    int32_t rec;
    // Only the last case uses it, as the angle of `rot 0 1 0 0`: 90 about x takes forward from z
    // to y and point 4's direction from y to -z, hence the ring at Y with {0, 0, -1}. The closing
    // bracket then restores the origin and the old heading, so the last draw ends at Z.
    float v0;
    // Rings in structure coordinates: centre, point 0's and point 4's directions.
    std::vector<std::pair<Point3, std::pair<Point3, Point3>>> rings;
  } cases[] = {
      {"rec 0 draws nothing", "draw", 0, 0, {}},
      {"an empty axiom draws nothing", "", 4, 0, {}},
      {"one draw: a tube of radius 0.1 and length 1 along z", "draw", 4, 0, {{O, {X, Y}}, {Z, {X, Y}}}},
      {"a token that is no keyword draws again", "draw again", 4, 0,
       {{O, {X, Y}}, {Z, {X, Y}}, {{0, 0, 2}, {X, Y}}}},
      {"a branch turned about x, then straight on from before it", "[ rot 0 1 0 0 draw ] draw", 4, 90,
       {{O, {X, Y}}, {Y, {X, {0, 0, -1}}}, {Z, {X, Y}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    // Keeps the longest case inside the clip volume, since clipping would add points of its own.
    // Its ring at z = 2 has its centre at x of about 1.49 after the rotations and the translation,
    // beyond 1, and the halving brings it to 0.74.
    glScalef(0.5f, 0.5f, 0.5f);
    EffectHarness e(fxtest::Extrafx(), "extrudeklegg");
    ASSERT_TRUE(e.created());
    e.bindDefaults();
    e.setText("axiom", c.axiom);
    e.set<int32_t>("rec", c.rec);
    e.set<float>("v0", c.v0);
    e.set<FxVector>("position", {0.2f, -0.3f, -0.4f});
    e.set<FxVector>("rot", {30, 40, 10});
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);

    // The matrix the structure is drawn with: scale, then the effect's own
    // translation and rotations about x, y and z.
    float m[16];
    // GL builds the expected matrix on top of the scale and the pop removes it again, so render
    // starts from the scale alone and has to apply position and rot itself. GL multiplies on the
    // right, so a point is turned about z first, then y, then x, and moved last.
    glPushMatrix();
    glTranslatef(0.2f, -0.3f, -0.4f);
    glRotatef(30, 1, 0, 0);
    glRotatef(40, 0, 1, 0);
    glRotatef(10, 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    std::vector<Point3> expected;
    for (const auto& [centre, axes] : c.rings) {
      // None of these axioms contains a width command, so every ring keeps the starting radius of
      // 0.1.
      const std::vector<Point3> r = Ring(m, centre, axes.first, axes.second, 0.1);
      expected.insert(expected.end(), r.begin(), r.end());
    }

    // Holds what the second of the two passes returned. The cases that draw nothing must return 1
    // as well.
    int32_t result = 0;
    const std::vector<Point3> drawn = TubePoints([&] {
      glPushMatrix();
      result = e.render(0);
      glPopMatrix();
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(SamePoints(drawn, expected));
  }
}

TEST_F(ExtraEffects, ExtrudekleggVariablesWidthAndLength) {
  // add 0 1 with v0 = 2, v1 = 3 leaves variable 0 at 5 for the whole frame
  // (len 0 then makes a step of 5), while the property keeps 2 for the next.
  resetState();
  glScalef(0.1f, 0.1f, 0.1f);
  EffectHarness e(fxtest::Extrafx(), "extrudeklegg");
  e.bindDefaults();
  // The sum is made in the axiom and used inside the called function, so the test also shows that
  // a call sees the variables its caller changed.
  e.setText("axiom", "add 0 1 call 1");
  e.setText("func1", "len 0 width 2 draw");
  // A reference into the bound record, so the check after each frame reads the value the effect
  // itself would read next.
  float& v0 = e.set<float>("v0", 2);
  e.set<float>("v1", 3);
  e.set<float>("v2", 0.5f);
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  // TubePoints renders twice per frame, which makes four renders in all. Were the sum written back
  // to the property, the next render would start from 5 and step by 8.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<Point3> drawn = TubePoints([&] {
      glPushMatrix();
      e.render(0);
      glPopMatrix();
    });
    // The scale alone, written out: position and rot keep their defaults here, which must leave
    // the tube starting at the origin and running along z.
    const float m[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
    // The width command precedes the draw, yet the first ring keeps radius 0.1. Only the ring that
    // the draw adds takes the new width, so the tube widens from 0.1 to 0.5.
    std::vector<Point3> expected = Ring(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.1);
    const std::vector<Point3> end = Ring(m, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, 0.5);
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_TRUE(SamePoints(drawn, expected));
    EXPECT_EQ(v0, 2);
  }
}

TEST_F(ExtraEffects, ExtrudekleggLightsTheTubeAndLeavesItsStateSet) {
  resetState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EffectHarness e(fxtest::Extrafx(), "extrudeklegg");
  e.bindDefaults();
  e.setText("axiom", "width 0 draw draw");
  e.set<float>("v0", 0.3f);
  e.set<FxVector>("position", {-0.9f, 0, 0});
  e.set<FxVector>("rot", {0, 90, 0});  // forward is +x: the tube lies across the window
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  glPushMatrix();
  EXPECT_EQ(e.render(0), 1);
  glPopMatrix();
  // The tube runs from x = -0.9 through 0.1 to 1.1 and widens from 0.1 to 0.3 on the first step.
  // Pixel (32, 32) lies near the origin, well within it; row 56 is at y of about 0.77, far above
  // its edge.
  const fxtest::Pixel onTube = pixelAt(32, 32), besideTube = pixelAt(32, 56);
  EXPECT_GT(onTube.r, 40);
  EXPECT_EQ(besideTube, (fxtest::Pixel{0, 0, 0, 0}));
  // These stay enabled after render returns, so whatever draws next inherits them unless it sets
  // its own state.
  for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
    EXPECT_TRUE(glIsEnabled(cap)) << cap;
}

TEST_F(ExtraEffects, ExtrudekleggSaysOnceWhenAGrammarRunsAway) {
  const struct {
    const char* name;
    const char* axiom;
    const char* message;
  } cases[] = {
      {"endless calls", "call 0", "extrudeklegg: the commands grow past the limit"},
      {"unbalanced brackets", "] draw", "extrudeklegg: brackets do not pair up within 32 levels"},
      {"variable out of range", "len 12 draw", "extrudeklegg: a variable number outside 0..7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    EffectHarness e(fxtest::Extrafx(), "extrudeklegg");
    e.bindDefaults();
    e.setText("axiom", c.axiom);
    // With rec at its maximum the recursion depth cannot end the endless calls first, so the
    // growth limit has to.
    e.set<int32_t>("rec", INT32_MAX);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    const fxtest::CapturedOutput said = fxtest::CaptureOutput(false, [&] {
      // The fault occurs anew in every frame, but the message may appear only in the first, and
      // render must go on returning 1.
      for (int frame = 0; frame < 3; ++frame) {
        glPushMatrix();
        EXPECT_EQ(e.render(0), 1);
        glPopMatrix();
      }
    });
    EXPECT_EQ(said.out, "");
    const std::string& out = said.err;
    const size_t first = out.find(c.message);
    EXPECT_NE(first, std::string::npos) << out;
    // Searches on from just past the first hit. If there was none, npos + 1 wraps to 0 and the
    // search finds nothing again, so only the check above fails.
    EXPECT_EQ(out.find(c.message, first + 1), std::string::npos) << out;
  }
}

// ---------------------------------------------------------------------------
// pantaline
// ---------------------------------------------------------------------------

TEST_F(ExtraEffects, PantalineCornersAndTextureCoordinates) {
  resetState();
  EffectHarness e(fxtest::Extrafx(), "pantaline");
  e.bindDefaults();
  e.set<FxVector>("position", {0, 0, 0});
  // The rectangle is centred on position, so width 2 and height 1 put the corners at x = -1 and 1
  // and y = -0.5 and 0.5.
  e.set<float>("width", 2);
  e.set<float>("height", 1);
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  glColor4f(1, 1, 1, 1);
  const auto drawn = drawtest::DrawnTexturedVertices([&] { EXPECT_EQ(e.render(0), 1); });
  const FxRGBA w{1, 1, 1, 1};
  EXPECT_TRUE(drawtest::SameVertices(drawn,
                                     {drawtest::AtTex(-1, -0.5, w, 0, 0), drawtest::AtTex(1, -0.5, w, 1, 0),
                                      drawtest::AtTex(1, 0.5, w, 1, 1), drawtest::AtTex(-1, 0.5, w, 0, 1)},
                                     true));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ExtraEffects, PantalineShowsItsTextureThroughTheColourMask) {
  const struct {
    const char* name;
    int32_t blendmode, colormask;
    // In colormask 8 is red, 4 and 2 are green and blue, and 1 is alpha. Mask 6 over the red texel
    // keeps red and alpha at 64 and writes its zero green and blue, giving (64, 0, 0, 64).
    // Blendmode 1 adds: 255 + 64 stops at 255, and 0 + 64 stays 64.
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
    // 0.25 * 255 = 63.75, stored as 64. The grey background tells a channel that was masked off
    // from one that was written as 0.
    glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    const GLuint texture = drawtest::MakeCheckerTexture();
    EffectHarness e(fxtest::Extrafx(), "pantaline");
    e.bindDefaults();
    e.set<uint32_t>("image", texture);
    // A side of 1 covers -0.5 to 0.5, which is pixels 16 to 48: 20 and 44 fall in opposite
    // quarters of the texture and 5 falls outside.
    e.set<float>("width", 1);
    e.set<float>("height", 1);
    e.set<int32_t>("blendmode", c.blendmode);
    e.set<int32_t>("colormask", c.colormask);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    glColor4f(1, 1, 1, 1);
    e.render(0);
    // glClear obeys the colour mask too, so a mask left over from this case could spoil a later
    // clear.
    glColorMask(1, 1, 1, 1);
    EXPECT_EQ(pixelAt(20, 20), c.lowerLeft);   // the red texel
    EXPECT_EQ(pixelAt(44, 44), c.upperRight);  // the white texel
    EXPECT_EQ(pixelAt(5, 5), (fxtest::Pixel{64, 64, 64, 64}));  // outside the rectangle
    glDeleteTextures(1, &texture);
  }
}

// ---------------------------------------------------------------------------
// skumdistort
// ---------------------------------------------------------------------------

// A triangle list the test owns, laid out as producers lay it out.
struct Geometry {
  // `list` points into these vectors. They must not be resized while an effect uses the list, and
  // a copied Geometry would still point at the original's data.
  std::vector<float> positions, normals;
  FxGeomList list{};
  Geometry(std::vector<float> p, bool withNormals) : positions(std::move(p)) {
    // Nine floats make a triangle, three vertices of x, y and z; a remainder is dropped, so 12
    // floats give a count of 1.
    list.count = int32_t(positions.size() / 9);
    list.positions = positions.data();
    if (withNormals) {
      // No component of a unit normal can be 7, so a normal the effect did not write is easy to
      // tell.
      normals.assign(positions.size(), 7.0f);
      list.normals = normals.data();
      list.flags = FX_GEOM_NORMALS;
    }
  }
};

TEST_F(ExtraEffects, SkumdistortMovesEveryVertexOntoTheUnitSphere) {
  // (0, 3, 4) has length 5 and must become (0, 0.6, 0.8). The square of -1e-30 underflows to 0 in
  // float, yet that vertex must reach z = -1 and not be taken for the origin.
  Geometry g({0, 3, 4, 0, 0, 0, -2, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, -1e-30f, 1, 1, 1}, true);
  g.list.count = 2;
  EffectHarness e(fxtest::Extrafx(), "skumdistort");
  e.set<FxGeomList*>("geom", &g.list);
  FxGeomList*& out = e.get<FxGeomList*>("geomlist");
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  EXPECT_EQ(out, &g.list);  // published at init already

  const float r3 = float(1 / std::sqrt(3.0));
  const std::vector<float> sphere = {0, 0.6f, 0.8f, 0, 0, 0, -1, 0, 0, r3, r3, r3, 0, 0, -1, r3, r3, r3};
  // The origin has no direction: it and its normal stay.
  const std::vector<float> normals = {0, 0.6f, 0.8f, 7, 7, 7, -1, 0, 0, r3, r3, r3, 0, 0, -1, r3, r3, r3};
  for (int pass = 0; pass < 2; ++pass) {  // a second pass changes nothing
    SCOPED_TRACE(pass);
    // Cleared so that the check after render proves that render publishes the list itself, not
    // just init.
    out = nullptr;
    EXPECT_EQ(e.render(0), 1);
    EXPECT_EQ(out, &g.list);
    for (size_t i = 0; i < sphere.size(); ++i) {
      EXPECT_NEAR(g.positions[i], sphere[i], 1e-6) << i;
      EXPECT_NEAR(g.normals[i], normals[i], 1e-6) << i;
    }
  }
}

TEST_F(ExtraEffects, SkumdistortWithoutNormalsOrWithoutAList) {
  Geometry g({3, 0, 0, 0, 4, 0, 0, 0, 0.5f, 9, 9, 9}, false);  // the fourth vertex is past count x 3
  g.list.count = 1;
  EffectHarness e(fxtest::Extrafx(), "skumdistort");
  // Kept as a reference so that the list can be taken away between two renders without binding a
  // new record.
  FxGeomList*& in = e.set<FxGeomList*>("geom", &g.list);
  FxGeomList*& out = e.get<FxGeomList*>("geomlist");
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  EXPECT_EQ(e.render(0), 1);
  // Exact comparison works because each vertex lies on an axis. The 9s prove that the effect stops
  // at count * 3 vertices.
  EXPECT_EQ(g.positions, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 9, 9, 9}));

  in = nullptr;
  EXPECT_EQ(e.render(0), 1);
  // The output must follow the input to null; keeping the pointer from the last render would hand
  // on a list that is no longer supplied.
  EXPECT_EQ(out, nullptr);
}

}  // namespace
