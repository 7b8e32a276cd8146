// The zoom's numbers without OpenGL: palette curve and palette, polar map,
// the neighbour rule of stored counts, the escape lanes against the plain
// loop, the ring's wrap and the rows that move every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "libs/zoom/palette_spline.h"
#include "libs/zoom/zoom_field.h"

namespace {

using zoom::PaletteSpline;

// ---------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------

TEST(PaletteSpline, PassesThroughKeysAndHoldsBeyondThem) {
  PaletteSpline s;
  s.setKey(10, {0, 0, 0});
  s.setKey(20, {100, 50, 10});
  s.setKey(40, {0, 200, 30});
  const struct {
    float time;
    PaletteSpline::Colour expected;
  } cases[] = {
      {10, {0, 0, 0}}, {20, {100, 50, 10}}, {40, {0, 200, 30}}, {-5, {0, 0, 0}}, {99, {0, 200, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    const PaletteSpline::Colour v = s.evaluate(c.time);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v[k], c.expected[k]);
  }
}

TEST(PaletteSpline, TwoKeysAreAStraightLineAndTangentsFollowSpacing) {
  PaletteSpline two;
  two.setKey(0, {0, 10, 20});
  two.setKey(4, {8, 10, 0});
  EXPECT_FLOAT_EQ(two.evaluate(1)[0], 2);
  EXPECT_FLOAT_EQ(two.evaluate(3)[2], 5);

  // Three keys: the first segment's end tangent at key 1 is
  // d0 / (d0 + d1) (P2 - P0) = 1/3 * 30 = 10, its start tangent
  // 1.5 (P1 - P0) - 0.5 * 10 = 10; the Hermite curve at u = 0.5 is then
  // 0.125 * 10 + 0.5 * 0 + 0.5 * 10 - 0.125 * 10 = 5.
  PaletteSpline three;
  three.setKey(0, {0, 0, 0});
  three.setKey(1, {10, 0, 0});
  three.setKey(3, {30, 0, 0});
  EXPECT_NEAR(three.evaluate(0.5f)[0], 5.0, 1e-5);
}

TEST(Palette, EntriesComeFromTheColourCurve) {
  const std::vector<zoom::Rgb> p = zoom::BuildPalette(1024);
  ASSERT_EQ(p.size(), 1024u);
  const struct {
    size_t entry;
    zoom::Rgb expected;
  } cases[] = {
      {0, {0, 0, 0}},                                 // not escaped: black
      {1, {20 / 256.f, 77 / 256.f, 204 / 256.f}},     // key 0 exactly
      {256, {200 / 256.f, 150 / 256.f, 60 / 256.f}},  // key 1 at level / 4
      {512, {160 / 256.f, 32 / 256.f, 32 / 256.f}},   // key 2
      {768, {20 / 256.f, 77 / 256.f, 204 / 256.f}},   // key 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(p[c.entry][size_t(k)], c.expected[size_t(k)]);
  }
}

TEST(Palette, SmallAndBadLevelsStayFinite) {
  // Below 8 the key times do not increase; the curve still gives finite
  // colours. Below 1 there is no palette at all.
  for (int32_t level : {1, 2, 3, 4, 5, 7, 8}) {
    SCOPED_TRACE(level);
    const std::vector<zoom::Rgb> p = zoom::BuildPalette(level);
    ASSERT_EQ(p.size(), size_t(level));
    EXPECT_EQ(p[0], (zoom::Rgb{0, 0, 0}));
    for (const zoom::Rgb& c : p)
      for (float v : c) EXPECT_TRUE(std::isfinite(v) && v > -1 && v < 2) << v;
  }
  EXPECT_TRUE(zoom::BuildPalette(0).empty());
  EXPECT_TRUE(zoom::BuildPalette(-3).empty());
}

// ---------------------------------------------------------------------------
// Polar map
// ---------------------------------------------------------------------------

TEST(PolarMap, CentreIsTheSmallestCircleAndCornersClampToZero) {
  std::vector<int32_t> map(64 * 64);
  const int32_t depth = zoom::BuildPolarMap(map.data(), 64, 64, 256, zoom::kZoomFactor);
  EXPECT_EQ(depth, 162);
  const struct {
    int x, y;
    int32_t index;
  } cases[] = {
      {32, 32, 162 * 256 + 64},  // r = 0: the largest circle number, angle a quarter turn
      {0, 0, 0},                 // circle -1: clamped
      {63, 63, 32},              // circle 0
      {32, 0, 13 * 256 - 64},    // a negative angle reaches into the row before
      {40, 32, 68 * 256},
      {32, 40, 68 * 256 + 64},
      {24, 32, 68 * 256 + 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(map[size_t(c.y * 64 + c.x)], c.index);
  }
}

TEST(PolarMap, SizesBelowOneFillNothing) {
  int32_t sentinel[4] = {7, 7, 7, 7};
  EXPECT_EQ(zoom::BuildPolarMap(sentinel, 0, 64, 256, zoom::kZoomFactor), 0);
  EXPECT_EQ(zoom::BuildPolarMap(sentinel, 4, -1, 256, zoom::kZoomFactor), 0);
  EXPECT_EQ(sentinel[0], 7);
  // A single vertex is the centre of a one-vertex grid.
  int32_t one = -1;
  EXPECT_GE(zoom::BuildPolarMap(&one, 1, 1, 256, zoom::kZoomFactor), 0);
  EXPECT_GE(one, 0);
}

// ---------------------------------------------------------------------------
// Circles
// ---------------------------------------------------------------------------

TEST(StoreCircle, EscapedCountsSpillLeftOverShortGaps) {
  const int32_t N = 10;  // maxIter: 10 means "did not escape"
  const struct {
    const char* name;
    std::vector<int32_t> counts;
    bool hasPrevious;
    std::vector<int32_t> expected;  // entry -1 first
  } cases[] = {
      {"all escaped: each count also over its left neighbour", {3, 4, 5, 6}, true, {3, 4, 5, 6, 6}},
      {"row 0 writes nothing before column 0", {3, 4, 5, 6}, false, {-1, 4, 5, 6, 6}},
      {"none escaped: zeros", {N, N, N, N}, true, {-1, 0, 0, 0, 0}},
      {"gap of one is closed by the next count", {2, N, 5, 6}, true, {2, 2, 5, 6, 6}},
      {"gap of two: only its last point takes the next count", {2, N, N, 5}, true, {2, 2, 0, 5, 5}},
      {"gap of three stays", {2, N, N, N, 5}, true, {2, 2, 0, 0, 0, 5}},
      {"counts past maxIter count as not escaped", {N + 5, 3}, true, {-1, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> out(c.counts.size() + 1, -1);
    zoom::StoreCircle(out.data() + 1, c.counts.data(), int(c.counts.size()), c.hasPrevious, N);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(ComputeCircle, LanesGiveThePlainLoopsCounts) {
  std::vector<double> cosine(zoom::kCosineEntries);
  zoom::FillCosineTable(cosine.data(), zoom::kColumns);
  std::vector<int32_t> ring(zoom::kRingSize);
  for (int32_t maxIter : {1, 7, 100, 1024}) {
    for (double radius : {2.5, 0.3, 1e-3, 1e-7}) {
      SCOPED_TRACE(testing::Message() << "maxIter " << maxIter << " radius " << radius);
      int32_t counts[zoom::kColumns], expected[zoom::kColumns + 1];
      for (int j = 0; j < zoom::kColumns; ++j)
        counts[j] = zoom::EscapeCount(zoom::kCentreRe + radius * cosine[size_t(j)],
                                      zoom::kCentreIm + radius * cosine[size_t(64 + j)], maxIter);
      expected[0] = -5;
      zoom::StoreCircle(expected + 1, counts, zoom::kColumns, true, maxIter);
      ring[5 * 256 - 1] = -5;
      zoom::ComputeCircle(ring.data(), 5, zoom::kCentreRe, zoom::kCentreIm, radius, cosine.data(),
                          maxIter);
      for (int j = -1; j < zoom::kColumns; ++j)
        ASSERT_EQ(ring[size_t(5 * 256 + j)], expected[j + 1]) << j;
    }
  }
}

TEST(ComputeCircle, RowsWrapAroundTheRing) {
  std::vector<double> cosine(zoom::kCosineEntries);
  zoom::FillCosineTable(cosine.data(), zoom::kColumns);
  std::vector<int32_t> a(zoom::kRingSize, -1), b(zoom::kRingSize, -1);
  zoom::ComputeCircle(a.data(), 3, zoom::kCentreRe, zoom::kCentreIm, 0.5, cosine.data(), 50);
  zoom::ComputeCircle(b.data(), 3 + 2 * zoom::kRingRows, zoom::kCentreRe, zoom::kCentreIm, 0.5,
                      cosine.data(), 50);
  EXPECT_EQ(a, b);
  std::vector<int32_t> c(zoom::kRingSize, -1);
  zoom::ComputeCircle(c.data(), -1, zoom::kCentreRe, zoom::kCentreIm, 0.5, cosine.data(), 50);
  EXPECT_NE(c[zoom::kRingSize - 1], -1);  // row -1 is the last row
  EXPECT_EQ(c[0], -1);
}

TEST(SmoothedCount, NeighboursWrapAroundTheRing) {
  std::vector<int32_t> ring(zoom::kRingSize, 0);
  ring[0] = 4;
  ring[1] = 8;
  ring[2] = 12;
  ring[zoom::kRingSize - 2] = 100;
  ring[zoom::kRingSize - 1] = 7;
  const struct {
    uint32_t idx;
    int32_t expected;
  } cases[] = {
      {0, (7 + 4 + 8 + 12) / 4},
      {zoom::kRingSize - 1, (100 + 7 + 4 + 8) / 4},
      {zoom::kRingSize - 2, (0 + 100 + 7 + 4) / 4},
      {zoom::kRingSize, (7 + 4 + 8 + 12) / 4},  // an index past the end is taken modulo the ring
      {5, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zoom::SmoothedCount(ring.data(), c.idx), c.expected) << c.idx;
}

// ---------------------------------------------------------------------------
// The field as the effect runs it
// ---------------------------------------------------------------------------

TEST(ZoomField, DefaultsStartAtRowNinetyWithTheMapsDepth) {
  zoom::ZoomField f;
  std::string error;
  ASSERT_TRUE(f.init(1024, 64, 64, &error)) << error;
  EXPECT_EQ(f.drawRow(), 90);
  EXPECT_EQ(f.depth(), 162);
  EXPECT_EQ(f.nextRow(), 90 + 162);
  EXPECT_DOUBLE_EQ(f.radius(), 2.5 * std::pow(42.0 / 43.0, 162));
  // Rows 90 .. 251 hold circles; the rows around them are still empty.
  EXPECT_TRUE(std::any_of(f.ring().begin() + 90 * 256, f.ring().begin() + 91 * 256,
                          [](int32_t v) { return v; }));
  EXPECT_TRUE(
      std::all_of(f.ring().begin() + 253 * 256, f.ring().end(), [](int32_t v) { return v == 0; }));

  f.step(0.25f);
  EXPECT_EQ(f.vertices().size(), size_t(64 * 64));
  EXPECT_EQ(f.quads().size(), size_t(4 * 63 * 63));
  EXPECT_EQ(f.drawRow(), 91);
  EXPECT_EQ(f.nextRow(), 253);
}

TEST(ZoomField, RowsComeBackAfter1024Frames) {
  zoom::ZoomField f;
  ASSERT_TRUE(f.init(16, 8, 8, nullptr));
  const int32_t draw = f.drawRow(), next = f.nextRow();
  const double radius = f.radius();
  for (int i = 0; i < 1024; ++i) f.step(1);
  EXPECT_EQ(f.drawRow(), draw);
  EXPECT_EQ(f.nextRow(), next);
  EXPECT_LT(f.radius(), radius * 1e-10);  // the radius keeps shrinking
}

TEST(ZoomField, GridCornersHeightsAndColours) {
  zoom::ZoomField f;
  ASSERT_TRUE(f.init(64, 4, 4, nullptr));
  f.step(2.0f);
  const std::vector<zoom::GridVertex>& v = f.vertices();
  const std::vector<uint32_t>& q = f.quads();
  ASSERT_EQ(v.size(), 16u);
  ASSERT_EQ(q.size(), size_t(4 * 3 * 3));
  // Quad (row 1, column 2): corners at x 0, 0.5 and y -0.5, 0 in the order
  // (j, i), (j+1, i), (j+1, i+1), (j, i+1).
  const uint32_t* quad = &q[4 * (1 * 3 + 2)];
  const uint32_t corners[4] = {6, 7, 11, 10};
  const float xs[4] = {0, 0.5f, 0.5f, 0}, ys[4] = {-0.5f, -0.5f, 0, 0};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(quad[k], corners[k]);
    const zoom::GridVertex& c = v[quad[k]];
    EXPECT_FLOAT_EQ(c.x, xs[k]);
    EXPECT_FLOAT_EQ(c.y, ys[k]);
    // The height is the count / level * scale, the colour that count's entry.
    const int32_t count = int32_t(std::lround(c.z / 2.0f * 64));
    ASSERT_GE(count, 0);
    ASSERT_LT(count, 64);
    EXPECT_FLOAT_EQ(c.z, float(count) * (1.0f / 64) * 2.0f);
    EXPECT_EQ((zoom::Rgb{c.r, c.g, c.b}), f.palette()[size_t(count)]);
  }
}

TEST(ZoomField, RefusesLevelsAndSizesOutsideTheirRanges) {
  const struct {
    int32_t level, xsize, ysize;
    const char* message;
  } cases[] = {
      {0, 64, 64, "level 0 is outside 1..65536"},
      {-5, 64, 64, "level -5 is outside 1..65536"},
      {70000, 64, 64, "level 70000 is outside 1..65536"},
      {1024, 0, 64, "grid 0 x 64 is outside 1..1024 a side"},
      {1024, 64, -2, "grid 64 x -2 is outside 1..1024 a side"},
      {1024, 2000, 4, "grid 2000 x 4 is outside 1..1024 a side"},
  };
  for (const auto& c : cases) {
    zoom::ZoomField f;
    std::string error;
    EXPECT_FALSE(f.init(c.level, c.xsize, c.ysize, &error));
    EXPECT_EQ(error, c.message);
    f.step(1);
    EXPECT_TRUE(f.vertices().empty());
    EXPECT_TRUE(f.quads().empty());
  }
}

TEST(ZoomField, LargestGridWrapsItsFirstRows) {
  // floor(sqrt(2) * 1024) = 1448 rows: the first circles land past the ring's
  // end and wrap to its start.
  zoom::ZoomField f;
  ASSERT_TRUE(f.init(8, 1024, 1024, nullptr));
  EXPECT_EQ(f.drawRow(), 1448 % 1024);
  EXPECT_EQ(f.nextRow(), (1448 + f.depth()) % 1024);
  f.step(1);
  EXPECT_EQ(f.quads().size(), size_t(4) * 1023 * 1023);
  // With a line of single vertices there are no quads.
  ASSERT_TRUE(f.init(8, 1, 64, nullptr));
  f.step(1);
  EXPECT_TRUE(f.quads().empty());
}

// advanceTo against plain stepping: each sequence of targets (forward by one,
// standing still, far forward past the ring, back, back to the start) must
// leave exactly the ring, rows, radius and grid that the same number of
// step() calls from init leave.
TEST(ZoomField, AdvanceToEqualsSteppingFrameByFrame) {
  const std::vector<int64_t> targets[] = {
      {1, 2, 3, 4},
      {5, 5, 6},
      {1, 40, 1100, 1100, 2500},  // 1060 and 1400 circles at once: more than the ring holds
      {300, 12},                  // back: starts again from init's state
      {9, 0, -3},                 // below 1 counts as 1
      {5000},                     // far past where the radius runs out of precision
  };
  for (const auto& sequence : targets) {
    zoom::ZoomField driven;
    ASSERT_TRUE(driven.init(24, 12, 10, nullptr));
    for (const int64_t target : sequence) {
      SCOPED_TRACE(testing::Message() << "target " << target);
      const float scale = 0.5f + float(target % 7);
      driven.advanceTo(target, scale);
      zoom::ZoomField stepped;
      ASSERT_TRUE(stepped.init(24, 12, 10, nullptr));
      for (int64_t i = 0; i < std::max<int64_t>(target, 1); ++i) stepped.step(scale);
      EXPECT_EQ(driven.steps(), std::max<int64_t>(target, 1));
      EXPECT_EQ(driven.drawRow(), stepped.drawRow());
      EXPECT_EQ(driven.nextRow(), stepped.nextRow());
      EXPECT_EQ(driven.radius(), stepped.radius());
      EXPECT_TRUE(driven.ring() == stepped.ring());
      ASSERT_EQ(driven.vertices().size(), stepped.vertices().size());
      EXPECT_EQ(0, std::memcmp(driven.vertices().data(), stepped.vertices().data(),
                               driven.vertices().size() * sizeof(zoom::GridVertex)));
    }
  }
}

}  // namespace
