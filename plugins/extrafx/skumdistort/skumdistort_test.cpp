// skumdistort through extrafx's exports: a geometry list reshaped onto the unit sphere in place.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;

// One fixture class for the suite in every file of this test program.
using ExtraEffects = fxtest::GLTest;

// A triangle list the test owns, laid out as producers lay it out.
struct Geometry {
  std::vector<float> positions, normals;
  FxGeomList list{};
  Geometry(std::vector<float> p, bool withNormals) : positions(std::move(p)) {
    list.count = int32_t(positions.size() / 9);
    list.positions = positions.data();
    if (withNormals) {
      normals.assign(positions.size(), 7.0f);
      list.normals = normals.data();
      list.flags = FX_GEOM_NORMALS;
    }
  }
};

TEST_F(ExtraEffects, SkumdistortMovesEveryVertexOntoTheUnitSphere) {
  Geometry g({0, 3, 4, 0, 0, 0, -2, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, -1e-30f, 1, 1, 1}, true);
  g.list.count = 2;
  EffectHarness e(fxtest::Extrafx(), "skumdistort");
  e.set<FxGeomList*>("geom", &g.list);
  FxGeomList*& out = e.get<FxGeomList*>("geomlist");
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  EXPECT_EQ(out, &g.list);  // published at init already

  const float r3 = float(1 / std::sqrt(3.0));
  const std::vector<float> sphere = {0,  0.6f, 0.8f, 0, 0, 0,  -1, 0,  0,
                                     r3, r3,   r3,   0, 0, -1, r3, r3, r3};
  // The origin has no direction: it and its normal stay.
  const std::vector<float> normals = {0,  0.6f, 0.8f, 7, 7, 7,  -1, 0,  0,
                                      r3, r3,   r3,   0, 0, -1, r3, r3, r3};
  for (int pass = 0; pass < 2; ++pass) {  // a second pass changes nothing
    SCOPED_TRACE(pass);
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
  Geometry g({3, 0, 0, 0, 4, 0, 0, 0, 0.5f, 9, 9, 9},
             false);  // the fourth vertex is past count x 3
  g.list.count = 1;
  EffectHarness e(fxtest::Extrafx(), "skumdistort");
  FxGeomList*& in = e.set<FxGeomList*>("geom", &g.list);
  FxGeomList*& out = e.get<FxGeomList*>("geomlist");
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  EXPECT_EQ(e.render(0), 1);
  EXPECT_EQ(g.positions, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 9, 9, 9}));

  in = nullptr;
  EXPECT_EQ(e.render(0), 1);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
