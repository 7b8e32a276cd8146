// extrudeklegg on real OpenGL through extrafx's exports: what the tube extruder sends (read back
// in feedback mode, under both cull faces so that no side is hidden), its variables, lighting and
// state, and the one message for a grammar that runs away.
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

// One fixture class for the suite in every file of this test program.
using ExtraEffects = fxtest::GLTest;

struct Point3 {
  double x, y, z;
};

// The distinct model-view-space points (x, y, z) of every triangle `draw`
// sends, with front and with back faces culled in turn. The identity
// projection maps them to the window one to one.
std::vector<Point3> TubePoints(const std::function<void()>& draw) {
  std::vector<Point3> out;
  for (GLenum face : {GL_BACK, GL_FRONT}) {
    glCullFace(face);
    for (const auto& prim : fxtest::CaptureFeedback(draw)) {
      for (const auto& v : prim.vertices) {
        const Point3 p{v.x / 32.0 - 1, v.y / 32.0 - 1, v.z * 2.0 - 1};
        bool seen = false;
        for (const Point3& o : out)
          seen = seen || (std::fabs(o.x - p.x) < 2e-4 && std::fabs(o.y - p.y) < 2e-4 &&
                          std::fabs(o.z - p.z) < 2e-4);
        if (!seen) out.push_back(p);
      }
    }
  }
  glCullFace(GL_BACK);
  return out;
}

// The ring of 16 points of radius r about c in the plane of u (point 0) and
// v (point 4), mapped by the column-major matrix m.
std::vector<Point3> Ring(const float* m, Point3 c, Point3 u, Point3 v, double r) {
  std::vector<Point3> out;
  for (int i = 0; i < 16; ++i) {
    const double cs = std::cos(i * M_PI / 8) * r, sn = std::sin(i * M_PI / 8) * r;
    const double x = c.x + cs * u.x + sn * v.x, y = c.y + cs * u.y + sn * v.y,
                 z = c.z + cs * u.z + sn * v.z;
    out.push_back({m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                   m[2] * x + m[6] * y + m[10] * z + m[14]});
  }
  return out;
}

::testing::AssertionResult SamePoints(std::vector<Point3> drawn,
                                      const std::vector<Point3>& expected) {
  if (drawn.size() != expected.size())
    return ::testing::AssertionFailure()
           << drawn.size() << " points drawn, " << expected.size() << " expected";
  for (const Point3& e : expected) {
    bool found = false;
    for (const Point3& d : drawn)
      found = found || (std::fabs(d.x - e.x) < 2e-3 && std::fabs(d.y - e.y) < 2e-3 &&
                        std::fabs(d.z - e.z) < 2e-3);
    if (!found)
      return ::testing::AssertionFailure()
             << "no point drawn at (" << e.x << ", " << e.y << ", " << e.z << ")";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ExtraEffects, ExtrudekleggDrawsTheTubesItsCommandsDescribe) {
  const Point3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1}, O{0, 0, 0};
  const struct {
    const char* name;
    const char* axiom;
    int32_t rec;
    float v0;
    // Rings in structure coordinates: centre, point 0's and point 4's directions.
    std::vector<std::pair<Point3, std::pair<Point3, Point3>>> rings;
  } cases[] = {
      {"rec 0 draws nothing", "draw", 0, 0, {}},
      {"an empty axiom draws nothing", "", 4, 0, {}},
      {"one draw: a tube of radius 0.1 and length 1 along z",
       "draw",
       4,
       0,
       {{O, {X, Y}}, {Z, {X, Y}}}},
      {"a token that is no keyword draws again",
       "draw again",
       4,
       0,
       {{O, {X, Y}}, {Z, {X, Y}}, {{0, 0, 2}, {X, Y}}}},
      {"a branch turned about x, then straight on from before it",
       "[ rot 0 1 0 0 draw ] draw",
       4,
       90,
       {{O, {X, Y}}, {Y, {X, {0, 0, -1}}}, {Z, {X, Y}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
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
    glPushMatrix();
    glTranslatef(0.2f, -0.3f, -0.4f);
    glRotatef(30, 1, 0, 0);
    glRotatef(40, 0, 1, 0);
    glRotatef(10, 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    std::vector<Point3> expected;
    for (const auto& [centre, axes] : c.rings) {
      const std::vector<Point3> r = Ring(m, centre, axes.first, axes.second, 0.1);
      expected.insert(expected.end(), r.begin(), r.end());
    }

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
  e.setText("axiom", "add 0 1 call 1");
  e.setText("func1", "len 0 width 2 draw");
  float& v0 = e.set<float>("v0", 2);
  e.set<float>("v1", 3);
  e.set<float>("v2", 0.5f);
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<Point3> drawn = TubePoints([&] {
      glPushMatrix();
      e.render(0);
      glPopMatrix();
    });
    const float m[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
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
  const fxtest::Pixel onTube = pixelAt(32, 32), besideTube = pixelAt(32, 56);
  EXPECT_GT(onTube.r, 40);
  EXPECT_EQ(besideTube, (fxtest::Pixel{0, 0, 0, 0}));
  for (GLenum cap :
       {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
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
    e.set<int32_t>("rec", INT32_MAX);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    const fxtest::CapturedOutput said = fxtest::CaptureOutput(false, [&] {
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
    EXPECT_EQ(out.find(c.message, first + 1), std::string::npos) << out;
  }
}

}  // namespace
