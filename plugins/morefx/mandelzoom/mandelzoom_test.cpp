// mandelzoom on real OpenGL through morefx's exports: the zoom's grid (heights and colours read
// back in feedback mode), its motion and frame-rate independence, and its refusals.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libs/zoom/zoom_field.h"
#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/output_capture.h"

namespace {

using fxtest::EffectHarness;

// One fixture class for the suite in every file of this test program.
using MoreEffects = fxtest::GLTest;

struct ZoomVertex {
  double x, y, z;  // before the effect's rotations
  FxRGBA colour;
};

// The vertices the zoom sends at time 0, turned back by the 45 degrees about
// x it draws with: window y = (y + z) / sqrt 2, depth = (z - y) / sqrt 2.
std::vector<ZoomVertex> ZoomVertices(EffectHarness& e, int32_t* result) {
  std::vector<ZoomVertex> out;
  for (const auto& prim : fxtest::CaptureFeedback([&] {
         glPushMatrix();
         *result = e.render(0);
         glPopMatrix();
       })) {
    for (const auto& v : prim.vertices) {
      const double wy = v.y / 32.0 - 1, wz = v.z * 2.0 - 1;
      out.push_back({v.x / 32.0 - 1,
                     (wy - wz) / std::sqrt(2.0),
                     (wy + wz) / std::sqrt(2.0),
                     {v.r, v.g, v.b, v.a}});
    }
  }
  return out;
}

TEST_F(MoreEffects, MandelzoomHeightsAndColoursComeFromOneCount) {
  const struct {
    int32_t level, size;
    float scale;
  } cases[] = {{1024, 64, 0.25f}, {64, 16, 0.5f}, {1, 8, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " size " << c.size);
    resetState();
    EffectHarness e(fxtest::Morefx(), "mandelzoom");
    ASSERT_TRUE(e.created());
    e.bindDefaults();
    e.set<int32_t>("level", c.level);
    e.set<int32_t>("xsize", c.size);
    e.set<int32_t>("ysize", c.size);
    e.set<float>("scale", c.scale);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    const std::vector<zoom::Rgb> palette = zoom::BuildPalette(c.level);

    int32_t result = 0;
    const std::vector<ZoomVertex> drawn = ZoomVertices(e, &result);
    EXPECT_EQ(result, 1);
    // Every quad reaches OpenGL (as two triangles): six vertices each.
    EXPECT_EQ(drawn.size(), size_t(6 * (c.size - 1) * (c.size - 1)));
    int coloured = 0;
    for (const ZoomVertex& v : drawn) {
      // On the grid: x and y are multiples of 2 / size from -1.
      const double gx = (v.x + 1) * c.size / 2, gy = (v.y + 1) * c.size / 2;
      ASSERT_NEAR(gx, std::round(gx), 2e-3);
      ASSERT_NEAR(gy, std::round(gy), 2e-3);
      // Height count / level * scale, colour the palette's entry of the same count.
      const int count = int(std::lround(v.z / c.scale * c.level));
      ASSERT_GE(count, 0);
      ASSERT_LT(count, c.level);
      ASSERT_NEAR(v.z, count * double(c.scale) / c.level, 2e-3);
      const zoom::Rgb& p = palette[size_t(count)];
      ASSERT_NEAR(v.colour.r, p[0], 2e-3);
      ASSERT_NEAR(v.colour.g, p[1], 2e-3);
      ASSERT_NEAR(v.colour.b, p[2], 2e-3);
      coloured += count > 0;
    }
    // Level 1 has only black; the others show escaped points.
    if (c.level == 1)
      EXPECT_EQ(coloured, 0);
    else
      EXPECT_GT(coloured, int(drawn.size() / 4));
  }
}

TEST_F(MoreEffects, MandelzoomMovesInEveryFrameAndTurnsWithTime) {
  resetState();
  EffectHarness e(fxtest::Morefx(), "mandelzoom");
  e.bindDefaults();
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  std::vector<std::vector<fxtest::Pixel>> frames;
  for (float t : {0.0f, 0.0f, 9.0f}) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    EXPECT_EQ(e.render(t), 1);
    glPopMatrix();
    frames.push_back(pixels());
  }
  // The centre shows the field; frames differ as the zoom moves on.
  EXPECT_NE(pixelAt(32, 32), (fxtest::Pixel{0, 0, 0, 0}));
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_NE(frames[1], frames[2]);
}

// With a rate the zoom follows the effect's time: played up to one second at 25, 144 or 400 frames
// a second, or jumped to directly, it ends on the same picture; without a rate it moves a step
// per frame, so the same span at 25 and at 400 differs.
TEST_F(MoreEffects, MandelzoomWithARateLooksTheSameAtEveryFrameRate) {
  // Renders frames from `from` to 1 s at `fps` on a fresh effect and returns the last picture.
  auto lastFrame = [&](double from, int fps, float rate) {
    resetState();
    EffectHarness e(fxtest::Morefx(), "mandelzoom");
    e.bindDefaults();
    e.set<int32_t>("level", 256);
    e.set<int32_t>("xsize", 24);
    e.set<int32_t>("ysize", 24);
    e.set<float>("rate", rate);
    e.bindContexts();
    EXPECT_EQ(e.init(), 1);
    for (int k = int(from * fps); k <= fps; ++k) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glPushMatrix();
      EXPECT_EQ(e.render(float(double(k) / fps)), 1);
      glPopMatrix();
    }
    return pixels();
  };
  const std::vector<fxtest::Pixel> at25 = lastFrame(0, 25, 60);
  EXPECT_TRUE(at25 == lastFrame(0.5, 144, 60));
  EXPECT_TRUE(at25 == lastFrame(0.75, 400, 60));
  EXPECT_TRUE(at25 == lastFrame(1, 25, 60));  // one jump straight to 1 s
  EXPECT_FALSE(lastFrame(0.75, 25, 0) == lastFrame(0.75, 400, 0));
}

TEST_F(MoreEffects, MandelzoomRefusesSizesItCannotDraw) {
  const struct {
    int32_t level, xsize, ysize;
    const char* message;
  } cases[] = {
      {1024, 0, 64, "mandelzoom: grid 0 x 64 is outside 1..1024 a side; nothing is drawn\n"},
      {1024, 64, -1, "mandelzoom: grid 64 x -1 is outside 1..1024 a side; nothing is drawn\n"},
      {0, 64, 64, "mandelzoom: level 0 is outside 1..65536; nothing is drawn\n"},
      {100000, 64, 64, "mandelzoom: level 100000 is outside 1..65536; nothing is drawn\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    resetState();
    EffectHarness e(fxtest::Morefx(), "mandelzoom");
    e.bindDefaults();
    e.set<int32_t>("level", c.level);
    e.set<int32_t>("xsize", c.xsize);
    e.set<int32_t>("ysize", c.ysize);
    e.bindContexts();
    const fxtest::CapturedOutput said =
        fxtest::CaptureOutput(false, [&] { EXPECT_EQ(e.init(), 1); });
    EXPECT_EQ(said.out, "");
    EXPECT_EQ(said.err, c.message);
    int32_t result = 1;
    EXPECT_TRUE(ZoomVertices(e, &result).empty());
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
