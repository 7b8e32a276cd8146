// metaface's threshold cut without OpenGL: the exact vertex sequence of each
// case (the kept part keeps the triangle's orientation), where the field
// equals the threshold, and lists it cannot cut.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libs/clip/threshold_clip.h"

namespace {

using clip::ClipVertex;

// A 4 x 1 field: column 0 reads 0.75, column 1 0.25, column 2 0.5, column 3 0.
const uint8_t kPixels[16] = {192, 0, 0, 0, 64, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0};
const clip::FieldMap kField{4, 1, kPixels};

// The normal whose x picks `column` under the identity rotation.
float ColumnX(int column) { return (2 * column + 1) / 4.0f - 1; }

struct Triangle {
  std::vector<float> positions = {0, 0, 0, 4, 0, 0, 0, 4, 0};  // V0, V1, V2
  std::vector<float> normals;
  std::vector<float> texcoords = {0, 0, 1, 0, 0, 1};
  explicit Triangle(int c0, int c1, int c2) {
    for (int c : {c0, c1, c2}) normals.insert(normals.end(), {ColumnX(c), 0, 0});
  }
};

std::vector<std::vector<float>> Clip(const Triangle& t, float threshold,
                                     bool withTexcoords = true) {
  fx::Matrix4 identity;
  fx::MatrixIdentity(identity);
  std::vector<ClipVertex> out;
  clip::ClipTriangles(out, 1, t.positions.data(), t.normals.data(),
                      withTexcoords ? t.texcoords.data() : nullptr, identity, kField, threshold);
  std::vector<std::vector<float>> result;
  for (const ClipVertex& v : out) result.push_back({v.x, v.y, v.u, v.v});
  return result;
}

TEST(ThresholdClip, EachCaseKeepsItsPartInOrder) {
  // (x, y, u, v) of V0, V1, V2 and of the edge midpoints (columns 0 and 1
  // straddle 0.5 halfway).
  const std::vector<float> V0 = {0, 0, 0, 0}, V1 = {4, 0, 1, 0}, V2 = {0, 4, 0, 1};
  const std::vector<float> M01 = {2, 0, 0.5f, 0}, M02 = {0, 2, 0, 0.5f}, M12 = {2, 2, 0.5f, 0.5f};
  const struct {
    const char* name;
    int c0, c1, c2;
    std::vector<std::vector<float>> expected;
  } cases[] = {
      {"0: none above", 1, 1, 1, {}},
      {"1: V0", 0, 1, 1, {V0, M01, M02}},
      {"2: V1", 1, 0, 1, {V1, M12, M01}},
      {"3: V0 V1", 0, 0, 1, {V0, V1, M02, M02, V1, M12}},
      {"4: V2", 1, 1, 0, {V2, M02, M12}},
      {"5: V0 V2", 0, 1, 0, {V2, V0, M01, M01, M12, V2}},
      {"6: V1 V2", 1, 0, 0, {V1, V2, M02, M02, M01, V1}},
      {"7: all", 0, 0, 0, {V0, V1, V2}},
      {"equal to the threshold is not above", 2, 2, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clip(Triangle(c.c0, c.c1, c.c2), 0.5f), c.expected);
  }
}

TEST(ThresholdClip, CutsAtTheCrossingNotTheMiddle) {
  // 0.75 against 0: the field crosses 0.5 a third of the way from V0.
  const auto out = Clip(Triangle(0, 3, 3), 0.5f);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NEAR(out[1][0], 4.0f / 3, 1e-5);
  EXPECT_NEAR(out[2][1], 4.0f / 3, 1e-5);
}

TEST(ThresholdClip, ListsItCannotCut) {
  Triangle t(0, 0, 0);
  fx::Matrix4 identity;
  fx::MatrixIdentity(identity);
  std::vector<ClipVertex> out = {ClipVertex{}};
  clip::ClipTriangles(out, 1, t.positions.data(), nullptr, nullptr, identity, kField, 0.5f);
  EXPECT_TRUE(out.empty());  // no normals: nothing to read the field with
  clip::ClipTriangles(out, 0, t.positions.data(), t.normals.data(), nullptr, identity, kField,
                      0.5f);
  EXPECT_TRUE(out.empty());
  clip::ClipTriangles(out, -4, t.positions.data(), t.normals.data(), nullptr, identity, kField,
                      0.5f);
  EXPECT_TRUE(out.empty());
  // Without texture coordinates every vertex gets (0, 0).
  EXPECT_EQ(Clip(t, 0.5f, false)[1], (std::vector<float>{4, 0, 0, 0}));
  // An empty field reads 0 everywhere.
  const clip::FieldMap empty{0, 0, nullptr};
  clip::ClipTriangles(out, 1, t.positions.data(), t.normals.data(), nullptr, identity, empty,
                      -0.5f);
  EXPECT_EQ(out.size(), 3u);
  clip::ClipTriangles(out, 1, t.positions.data(), t.normals.data(), nullptr, identity, empty, 0.0f);
  EXPECT_TRUE(out.empty());
}

}  // namespace
