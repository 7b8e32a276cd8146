// tritunnel, trvextrude and lightball (geometry lists read after a render), through mainfx's
// exports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"

namespace {

using fxtest::EffectHarness;

// Expected data of one vertex of a list; NaN entries are not checked.
struct VertexRow {
  // Counts vertices, not triangles: triangle n starts at index 3n.
  int index;
  FxVector position;
  float u, v;
  FxVector normal;
};

// NaN can mark an unchecked entry because no expected value is ever NaN itself.
constexpr float kAny = std::numeric_limits<float>::quiet_NaN();

// Compares only the listed vertices, so a test can pick the corners that matter from a long list.
// The caller must keep each index within the list, as nothing here checks it against count.
void CheckVertices(const FxGeomList& g, const std::vector<VertexRow>& rows) {
  auto near = [](float got, float want) {
    // The wanted value is tested for NaN first, since a comparison with NaN is false and would
    // fail the row.
    return std::isnan(want) || std::fabs(got - want) < 1e-5f;
  };
  for (const VertexRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "vertex " << r.index);
    const float* p = g.positions + 3 * r.index;
    EXPECT_TRUE(near(p[0], r.position.x) && near(p[1], r.position.y) && near(p[2], r.position.z))
        << p[0] << " " << p[1] << " " << p[2];
    const float* t = g.texcoords + 2 * r.index;
    EXPECT_TRUE(near(t[0], r.u) && near(t[1], r.v)) << t[0] << " " << t[1];
    // The x entry decides for the whole normal. Skipping the block also means that a list without
    // normals is never read through that pointer.
    if (!std::isnan(r.normal.x)) {
      const float* n = g.normals + 3 * r.index;
      EXPECT_TRUE(near(n[0], r.normal.x) && near(n[1], r.normal.y) && near(n[2], r.normal.z))
          << n[0] << " " << n[1] << " " << n[2];
    }
  }
}

TEST(Tunnels, TriTunnelCells) {
  EffectHarness e(fxtest::Mainfx(), "tritunnel");
  e.bindDefaults();
  e.set<float>("radius", 2);
  // A reference to the output slot, taken before init, so the pointer that init publishes shows
  // through it.
  FxGeomList*& list = e.get<FxGeomList*>("tunnel");
  ASSERT_EQ(e.init(), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0);  // nothing until the first render
  ASSERT_EQ(e.render(0), 1);
  // The defaults are 10 segments and 8 columns: 2 x 10 x 8 triangles, or 480 vertices.
  EXPECT_EQ(list->count, 160);
  EXPECT_EQ(list->flags, FX_GEOM_TEXCOORDS | FX_GEOM_NORMALS);
  EXPECT_EQ(list->colours, nullptr);
  // Radius 2 at the first angle step, 2 pi / 7: 2 cos and 2 sin of about 51.4 degrees. The same
  // numbers serve as normals, which keep the radius as their length.
  const float c = 1.2469796f, s = 1.5636630f;
  CheckVertices(*list, {
                           {0, {2, 0, 0}, 0, 0, {2, 0, 0}},             // A
                           {1, {2, 0, -1}, 0, 0.1f, {2, 0, 0}},         // B
                           {2, {c, s, 0}, 0.125f, 0, {c, s, 0}},        // C
                           {3, {2, 0, -1}, 0, 0.1f, {2, 0, 0}},         // B
                           {4, {c, s, -1}, 0.125f, 0.1f, {c, s, 0}},    // D
                           {5, {c, s, 0}, 0.125f, 0, {c, s, 0}},        // C
                           {474, {2, 0, -9}, 0.875f, 0.9f, {2, 0, 0}},  // last cell: angle 2 pi
                           {478, {c, s, -10}, 1, 1, {c, s, 0}},         // and 16 pi / 7
                       });
}

// Too few rings or cells build nothing; more than the declared bound (512 each) builds what the
// bound builds.
TEST(Tunnels, SizesWithNothingToBuildAndSizesAboveTheBound) {
  struct Case {
    const char* type;
    int32_t segments, columns;
    bool builds;
  };
  const Case cases[] = {
      {"tritunnel", 10, 1, false},   {"tritunnel", 0, 8, false},
      {"tritunnel", -2, -3, false},  {"tritunnel", 100000, 100000, true},
      {"tritunnel", 512, 512, true}, {"trvextrude", 4, 1, false},
  };
  // Stays -1 until a case has built something. The oversized case runs first and stores its count,
  // and the 512 x 512 case is then compared with it.
  int32_t boundCount = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.segments << " x " << c.columns);
    EffectHarness e(fxtest::Mainfx(), c.type);
    e.bindDefaults();
    // Both sizes must be set before init, which reads them to allocate the list.
    e.set<int32_t>("segments", c.segments);
    e.set<int32_t>("columns", c.columns);
    FxGeomList*& list = e.get<FxGeomList*>("tunnel");
    ASSERT_EQ(e.init(), 1);
    EXPECT_EQ(e.render(0), 1);
    ASSERT_NE(list, nullptr);
    // An empty result is still a published list with count 0, not a null pointer, so readers can
    // look at count without a separate case.
    EXPECT_EQ(list->count > 0, c.builds);
    if (c.builds) {
      if (boundCount >= 0) {
        EXPECT_EQ(list->count, boundCount);  // 100000 builds what 512 builds
      }
      boundCount = list->count;
    }
  }
}

// Two segments and three columns make 2 x 2 x 3 = 12 triangles, 36 vertices, with an angle step of
// pi. Ring i lies at z = 2i with v = 0.3 + i / 2, which gives the 0.8 at vertex 1 and the 1.3 at
// vertex 19. The third number of a path point scales the radius, so the 0 in the last point puts
// that whole ring on its centre, (0.5, -0.25), while its normals stay (1, 0, 0) at angle 0.
TEST(Tunnels, TrvExtrudeFollowsThePath) {
  EffectHarness e(fxtest::Mainfx(), "trvextrude");
  e.bindDefaults();
  e.set<int32_t>("segments", 2);
  e.set<int32_t>("columns", 3);
  e.set<float>("zstep", 2);
  e.set<float>("vofs", 0.3f);
  drawtest::Array path({0.5f, -0.25f, 1, 0.5f, -0.25f, 1, 0.5f, -0.25f, 0},
                       3);  // the last ring collapses
  e.set<FxArray*>("pos", path.value());
  FxGeomList*& list = e.get<FxGeomList*>("tunnel");
  ASSERT_EQ(e.init(), 1);
  ASSERT_EQ(e.render(0), 1);
  EXPECT_EQ(list->count, 12);
  CheckVertices(
      *list,
      {
          {0, {1.5f, -0.25f, 0}, 0, 0.3f, {1, 0, 0}},
          {1, {1.5f, -0.25f, 2}, 0, 0.8f, {1, 0, 0}},
          {8, {1.5f, -0.25f, 0}, 2 / 3.0f, 0.3f, {kAny, kAny, kAny}},  // cell (0, 1) C: angle 2 pi
          {18 + 1, {0.5f, -0.25f, 4}, 0, 1.3f, {1, 0, 0}},             // cell (1, 0) B: collapsed
      });
  // Too short a path, or none, leaves the list as it was.
  const std::vector<float> before(list->positions, list->positions + 36 * 3);
  // Two points, where two segments need three rings. The 9s would show up in the positions if any
  // of this path were used.
  drawtest::Array shortPath({9, 9, 1, 9, 9, 1}, 3);
  e.set<FxArray*>("pos", shortPath.value());
  EXPECT_EQ(e.render(0), 1);
  e.set<FxArray*>("pos", nullptr);
  EXPECT_EQ(e.render(0), 1);
  EXPECT_EQ(list->count, 12);
  // Compared exactly, without a tolerance, because the floats must be untouched and not merely
  // rebuilt to similar values.
  EXPECT_EQ(std::vector<float>(list->positions, list->positions + 36 * 3), before);
}

// num 4: rim angles advance by 2 pi / 3, so the last triangle spans 360 to
// 480 degrees and lies over the first.
TEST(Tunnels, LightBallFan) {
  // Each triangle is the apex at "pos" followed by two rim points, so triangle 3 holds vertices 9
  // to 11. Its rim points lie at 360 and 480 degrees: (2, 0), then 2 x (cos 120, sin 120) = (-1,
  // 1.732).
  EffectHarness e(fxtest::Mainfx(), "lightball");
  e.bindDefaults();
  e.set<int32_t>("num", 4);
  e.set<float>("radius", 2);
  e.set<FxVector>("pos", {0.1f, 0.2f, 0.3f});
  e.set<float>("dist", 0.5f);
  FxGeomList*& list = e.get<FxGeomList*>("tunnel");
  ASSERT_EQ(e.init(), 1);
  ASSERT_EQ(e.render(0), 1);
  EXPECT_EQ(list->count, 4);
  EXPECT_EQ(list->flags, FX_GEOM_TEXCOORDS);
  const FxVector none{kAny, kAny, kAny};
  CheckVertices(*list, {
                           {0, {0.1f, 0.2f, 0.3f}, 0.5f, 0.5f, none},
                           {1, {2, 0, 0}, 0.8949122f, 0.7157415f, none},
                           {9, {0.1f, 0.2f, 0.3f}, 0.5f, 0.5f, none},
                           {10, {2, 0, 0}, 0.8949122f, 0.7157415f, none},
                           {11, {-1, 1.7320508f, 0}, 0.1157063f, 0.7341332f, none},
                       });
  // The colours are filled although the flags checked above do not announce them, so they are read
  // straight from the pointer.
  EXPECT_EQ(list->colours[0], 1);  // apex white
  EXPECT_EQ(list->colours[3], 0);  // rim black
  // These sizes give an empty list, yet render still reports 1.
  for (int32_t num : {1, 0, -4}) {
    EffectHarness small(fxtest::Mainfx(), "lightball");
    small.bindDefaults();
    small.set<int32_t>("num", num);
    FxGeomList*& l = small.get<FxGeomList*>("tunnel");
    small.init();
    EXPECT_EQ(small.render(0), 1);
    EXPECT_EQ(l->count, 0) << "num " << num;
  }
}

}  // namespace
