// Counts of things drawn or computed have an upper bound in their declaration (`max`): a larger
// value, up to the largest int, is used as the bound, so one frame takes what the bound takes
// (before, an oval of 2147483647 segments drew one frame for half an hour). The picture, or the
// geometry made, equals the bound's, and the debug channel says so once.
#include <GL/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "libs/violib/violib.h"

#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/output_capture.h"
#include "vintra/records.h"

namespace {

using fxtest::EffectHarness;

struct Drawn {
  std::vector<fxtest::Pixel> pixels;
  int32_t triangles = -1;  // the geometry list's count, for effects that make one
};

class CountBounds : public fxtest::GLTest {
 protected:
  Drawn draw(const char* type, const std::vector<std::string>& counts, int32_t value,
             const char* geometry, const std::function<void(EffectHarness&)>& prepare);
};

// The effect with its defaults and every property of `counts` set to `value` (or to the
// property's declared bound when `value` is 0), drawn once on a cleared window.
Drawn CountBounds::draw(const char* type, const std::vector<std::string>& counts, int32_t value,
                        const char* geometry, const std::function<void(EffectHarness&)>& prepare) {
  EffectHarness e(fxtest::Mainfx(), type);
  e.bindDefaults();
  if (prepare) prepare(e);
  for (const std::string& name : counts) {
    const fxe::PropertyDef* p = e.definition()->findInput(name);
    EXPECT_TRUE(p && p->maximum) << type << " " << name << " declares no bound";
    e.set<int32_t>(name, value ? value : (p && p->maximum ? *p->maximum : 0));
  }
  FxGeomList** list = geometry ? &e.get<FxGeomList*>(geometry) : nullptr;
  e.bindContexts();
  Drawn d;
  if (e.init() != 1) return d;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  e.render(0.5f);
  glFinish();
  d.pixels = pixels();
  if (list && *list) d.triangles = (*list)->count;
  return d;
}

TEST_F(CountBounds, TheLargestCountDrawsWhatTheBoundDraws) {
  // The flower's flame heights: a pixmap of full red.
  std::vector<uint8_t> flames(4 * 4 * 4, 255);
  VioPixmap pixmap{4, 4, {0, 0, 0}, flames.data()};
  const auto withFlames = [&](EffectHarness& e) { e.set<VioPixmap*>("multiplier", &pixmap); };
  struct Case {
    const char* type;
    std::vector<std::string> counts;
    const char* geometry;  // the output holding the geometry made, if any
    std::function<void(EffectHarness&)> prepare;
  } cases[] = {
      {"oval", {"segments"}, nullptr, nullptr},
      {"flower", {"segment"}, nullptr, withFlames},
      {"lightball", {"num"}, "tunnel", nullptr},
      {"sphere", {"slices", "stacks"}, "geomlist", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    resetState();
    const Drawn bound = draw(c.type, c.counts, 0, c.geometry, c.prepare);
    Drawn largest;
    const fxtest::CapturedOutput said = fxtest::CaptureOutput(true, [&] {
      resetState();
      largest = draw(c.type, c.counts, INT_MAX, c.geometry, c.prepare);
    });
    EXPECT_EQ(largest.pixels, bound.pixels);
    EXPECT_EQ(largest.triangles, bound.triangles);
    // Something was made: a picture that is not all black, or triangles.
    if (c.geometry) {
      EXPECT_GT(bound.triangles, 0);
    } else {
      EXPECT_TRUE(std::any_of(bound.pixels.begin(), bound.pixels.end(),
                              [](const fxtest::Pixel& p) { return p.r || p.g || p.b; }));
    }
    EXPECT_THAT(said.err, ::testing::HasSubstr(std::string(c.type) + " " + c.counts[0] +
                                               ": 2147483647 is more than "));
  }
}

}  // namespace
