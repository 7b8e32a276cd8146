// The vector, quaternion and matrix helpers: their formulas on chosen values,
// the edge cases their callers meet, and double-precision arithmetic where
// float arithmetic would give another result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vintra/math3d.h"

namespace {

using fx::Matrix4;
using fx::Quat;
using fx::Vec3;

constexpr double kPi = 3.141592653589793;
const float kInf = std::numeric_limits<float>::infinity();

void ExpectVec(const Vec3& v, double x, double y, double z, double tolerance = 1e-6) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, double tolerance = 1e-5) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

Matrix4 Identity() {
  Matrix4 m;
  fx::MatrixIdentity(m);
  return m;
}

// a times b, both in the m[row + 4 * column] layout OpenGL uses.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a.m[r + 4 * k]) * b.m[k + 4 * c];
      out.m[r + 4 * c] = float(s);
    }
  return out;
}

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

TEST(Vectors, ArithmeticTable) {
  struct Case {
    Vec3 a, b;
    float s;
    Vec3 sum, difference, scaled;
    float dot, lengthA;
  } cases[] = {
      {{1, 2, 3}, {4, -5, 6}, 2, {5, -3, 9}, {-3, 7, -3}, {2, 4, 6}, 12, std::sqrt(14.0f)},
      {{3, 0, 4}, {0, 0, 0}, -0.5f, {3, 0, 4}, {3, 0, 4}, {-1.5f, 0, -2}, 0, 5},
      // 2^24 + 1 - 2^24: float sums lose the 1, double sums keep it.
      {{16777216, 1, -16777216},
       {1, 1, 1},
       1,
       {16777216, 2, -16777215},
       {16777215, 0, -16777216},
       {16777216, 1, -16777216},
       1,
       23726566},
      // Squares beyond the float range still give a finite length.
      {{1e30f, 1e30f, 0},
       {1e30f, 0, 0},
       1,
       {2e30f, 1e30f, 0},
       {0, 1e30f, 0},
       {1e30f, 1e30f, 0},
       kInf,
       1.41421356e30f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << " " << c.a.y << " " << c.a.z);
    Vec3 out;
    fx::VecAdd(out, c.a, c.b);
    ExpectVec(out, c.sum.x, c.sum.y, c.sum.z);
    fx::VecSub(out, c.a, c.b);
    ExpectVec(out, c.difference.x, c.difference.y, c.difference.z);
    fx::VecScale(out, c.a, c.s);
    ExpectVec(out, c.scaled.x, c.scaled.y, c.scaled.z);
    EXPECT_EQ(fx::VecDot(c.a, c.b), c.dot);
    EXPECT_FLOAT_EQ(fx::VecLength(c.a), c.lengthA);
  }
}

TEST(Vectors, NormalizeAndItsZeroLengthFallback) {
  struct Case {
    const char* name;
    Vec3 v;
    Vec3 expected;
  } cases[] = {
      {"3 0 4", {3, 0, 4}, {0.6f, 0, 0.8f}},
      {"already unit", {0, -1, 0}, {0, -1, 0}},
      {"tiny: squares underflow in float", {1e-30f, 0, 0}, {1, 0, 0}},
      {"huge: squares overflow in float", {0, 3e30f, 4e30f}, {0, 0.6f, 0.8f}},
      {"zero stays zero", {0, 0, 0}, {0, 0, 0}},
      {"infinite gives zero", {kInf, 1, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 out{9, 9, 9};
    fx::VecNormalize(out, c.v);
    ExpectVec(out, c.expected.x, c.expected.y, c.expected.z);
    Vec3 inPlace = c.v;  // the output may be the input
    fx::VecNormalize(inPlace, inPlace);
    ExpectVec(inPlace, c.expected.x, c.expected.y, c.expected.z);
  }
}

TEST(Vectors, SetCopyAndExactEquality) {
  Vec3 a, b;
  fx::VecSet(a, 0.1f, -2, 3.5f);
  fx::VecCopy(b, a);
  EXPECT_EQ(fx::VecEqual(a, b), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vec3 a, b;
    int32_t equal;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, 1},
      {{1, 2, 3}, {1, 2, std::nextafter(3.0f, 4.0f)}, 0},  // one step apart is not equal
      {{0.0f, 0, 0}, {-0.0f, 0, 0}, 1},
      {{nan, 0, 0}, {nan, 0, 0}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fx::VecEqual(c.a, c.b), c.equal) << c.a.x << " vs " << c.b.x;
}

// ---------------------------------------------------------------------------
// Quaternions
// ---------------------------------------------------------------------------

TEST(Quaternions, LengthDotNormalize) {
  Quat q{1, 2, 2, 4};
  EXPECT_FLOAT_EQ(fx::QuatLength(q), 5);
  EXPECT_FLOAT_EQ(fx::QuatDot(q, {1, -1, 0.5f, 0.25f}), 1);
  Quat n;
  fx::QuatNormalize(n, q);
  EXPECT_FLOAT_EQ(n.x, 0.2f);
  EXPECT_FLOAT_EQ(n.w, 0.8f);
  EXPECT_FLOAT_EQ(fx::QuatLength({3e30f, 0, 0, 4e30f}), 5e30f);
  fx::QuatNormalize(n, {0, 0, 0, 0});  // no NaNs from a zero length
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.w, 0);
}

TEST(Quaternions, ToAngleAxis) {
  const double h = std::sqrt(0.5);
  const float kW1 = 1 - std::ldexp(1.0f, -24), kW4 = 1 - std::ldexp(1.0f, -22);
  struct Case {
    const char* name;
    Quat q;
    float angle;
    Vec3 axis;
    Quat normalised;
  } cases[] = {
      {"identity", {0, 0, 0, 1}, 0, {0, 0, 1}, {0, 0, 0, 1}},
      {"unnormalised identity", {0, 0, 0, 2}, 0, {0, 0, 1}, {0, 0, 0, 1}},
      {"quarter turn about x",
       {float(h), 0, 0, float(h)},
       float(kPi / 2),
       {1, 0, 0},
       {float(h), 0, 0, float(h)}},
      {"half turn about y, scaled", {0, 3, 0, 0}, float(kPi), {0, 1, 0}, {0, 1, 0, 0}},
      // Turns about x so small that w is one or four float steps below 1: the
      // half-angle sine is 0.00035, below 0.0005, so the axis falls back to
      // z; or 0.00069, above it, so the axis is x.
      {"sine below 0.0005",
       {float(std::sqrt(1 - kW1 * kW1)), 0, 0, kW1},
       float(2 * std::acos(kW1)),
       {0, 0, 1},
       {float(std::sqrt(1 - kW1 * kW1)), 0, 0, kW1}},
      {"sine above 0.0005",
       {float(std::sqrt(1 - kW4 * kW4)), 0, 0, kW4},
       float(2 * std::acos(kW4)),
       {1, 0, 0},
       {float(std::sqrt(1 - kW4 * kW4)), 0, 0, kW4}},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    float angle = -1;
    Vec3 axis{9, 9, 9};
    fx::QuatToAngleAxis(angle, axis, c.q);
    EXPECT_NEAR(angle, c.angle, 1e-6);
    ExpectVec(axis, c.axis.x, c.axis.y, c.axis.z, 1e-5);
    EXPECT_FLOAT_EQ(c.q.x, c.normalised.x);  // normalised in place
    EXPECT_FLOAT_EQ(c.q.y, c.normalised.y);
    EXPECT_FLOAT_EQ(c.q.w, c.normalised.w);
  }
}

TEST(Quaternions, FromAngleAxis) {
  for (float angle : {0.0f, 1.0f, -3.0f}) {
    Quat q{9, 9, 9, 9};
    fx::QuatFromAngleAxis(q, angle, {0, 0, 0});
    EXPECT_EQ(q.x, 1) << angle;  // x = 1, w = 0 for the zero axis
    EXPECT_EQ(q.y, 0);
    EXPECT_EQ(q.z, 0);
    EXPECT_EQ(q.w, 0);
  }
  Quat q;
  fx::QuatFromAngleAxis(q, float(kPi / 2), {0, 0, 2});  // the axis is normalised
  EXPECT_FLOAT_EQ(q.z, float(std::sqrt(0.5)));
  EXPECT_FLOAT_EQ(q.w, float(std::sqrt(0.5)));
  EXPECT_EQ(q.x, 0);
  // Back again: the same angle and axis.
  fx::QuatFromAngleAxis(q, 1.2f, {1, 2, 2});
  float angle;
  Vec3 axis;
  fx::QuatToAngleAxis(angle, axis, q);
  EXPECT_NEAR(angle, 1.2f, 1e-6);
  ExpectVec(axis, 1 / 3.0, 2 / 3.0, 2 / 3.0);
}

TEST(Quaternions, ToMatrix) {
  Matrix4 m;
  for (float& e : m.m) e = 7;  // every entry is written
  Quat q{0, 0, 0, 5};          // normalised in place first
  fx::QuatToMatrix(m, q);
  ExpectMatrixNear(m, Identity(), 0);
  EXPECT_EQ(q.w, 1);

  // A quarter turn about z: m[4r + c] is row r, column c of the rotation, so
  // OpenGL sees its transpose.
  const float h = float(std::sqrt(0.5));
  q = {0, 0, h, h};
  fx::QuatToMatrix(m, q);
  const Matrix4 expected{{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  ExpectMatrixNear(m, expected, 1e-6);

  q = {0, 0, 0, 0};  // no direction at all: the identity, not NaNs
  fx::QuatToMatrix(m, q);
  ExpectMatrixNear(m, Identity(), 0);
}

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------

TEST(Matrices, FromEulerIsXThenYThenZ) {
  // Rotation builders fill m[4r + c] with R(r, c), R = Rx(x) · Ry(y) · Rz(z).
  auto rx = [](double a) {
    return Matrix4{{1, 0, 0, 0, 0, float(std::cos(a)), float(std::sin(a)), 0, 0,
                    float(-std::sin(a)), float(std::cos(a)), 0, 0, 0, 0, 1}};
  };
  auto ry = [](double a) {
    return Matrix4{{float(std::cos(a)), 0, float(-std::sin(a)), 0, 0, 1, 0, 0, float(std::sin(a)),
                    0, float(std::cos(a)), 0, 0, 0, 0, 1}};
  };
  auto rz = [](double a) {
    return Matrix4{{float(std::cos(a)), float(std::sin(a)), 0, 0, float(-std::sin(a)),
                    float(std::cos(a)), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  };
  // Rx · Ry · Rz in the m[4r + c] layout is the transpose of what Multiply()
  // computes in OpenGL's layout: multiply the transposes in reverse order.
  auto transpose = [](const Matrix4& a) {
    Matrix4 t;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) t.m[4 * r + c] = a.m[r + 4 * c];
    return t;
  };
  struct Case {
    float x, y, z;
  } cases[] = {{0, 0, 0}, {float(kPi / 2), 0, 0}, {0, 0.3f, 0}, {0, 0, -1.1f}, {0.4f, -0.7f, 2.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    Matrix4 m;
    for (float& e : m.m) e = 7;
    fx::MatrixFromEuler(m, c.x, c.y, c.z);
    // In OpenGL's layout our m holds R^T = Rz^T · Ry^T · Rx^T, and an
    // elementary rotation's transpose in OpenGL's layout is built above.
    Matrix4 expected =
        Multiply(Multiply(transpose(rz(c.z)), transpose(ry(c.y))), transpose(rx(c.x)));
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
      EXPECT_NEAR(m.m[i], expected.m[i], 1e-6) << "element " << i;
    for (int i : {3, 7, 11, 12, 13, 14, 15})
      EXPECT_EQ(m.m[i], 7) << "element " << i << " is left alone";
  }
}

TEST(Matrices, TranslateAndTransformPoint) {
  Matrix4 m = Identity();
  fx::MatrixFromEuler(m, 0, 0, float(kPi / 2));
  fx::MatrixTranslate(m, {1, 2, 3});
  fx::MatrixTranslate(m, {0.5f, 0, -1});
  EXPECT_FLOAT_EQ(m.m[12], 1.5f);
  EXPECT_FLOAT_EQ(m.m[13], 2);
  EXPECT_FLOAT_EQ(m.m[14], 2);
  Vec3 p{1, 0, 0};
  fx::TransformPoint(p, p, m);  // in place; m[1] = -1 sends x to -y
  ExpectVec(p, 1.5, 1, 2);
  Matrix4 scale = Identity();
  scale.m[0] = 2;
  scale.m[5] = 3;
  scale.m[10] = 4;
  scale.m[8] = 1;  // z also feeds x
  Vec3 out;
  fx::TransformPoint(out, {1, 1, 1}, scale);
  ExpectVec(out, 3, 3, 4);
}

TEST(Matrices, InvertTable) {
  Matrix4 general = Identity();
  fx::MatrixFromEuler(general, 0.3f, -0.8f, 1.7f);
  general.m[0] *= 2;
  general.m[6] *= 0.5f;
  fx::MatrixTranslate(general, {4, -5, 6});
  // m[0] = 0 with m[1] != 0: rows 0 and 1 are swapped before elimination.
  Matrix4 swapFirst{{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}};
  Matrix4 swapSecond{{1, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0, 0, 1, 1, 1, 1}};
  for (const Matrix4& original : {Identity(), general, swapFirst, swapSecond}) {
    Matrix4 source = original, inverse;
    fx::MatrixInvert(inverse, source);
    ExpectMatrixNear(Multiply(original, inverse), Identity());
    ExpectMatrixNear(source, Identity());  // the source is worked down to the identity
    Matrix4 same = original;               // destination and source may be one matrix
    fx::MatrixInvert(same, same);
    ExpectMatrixNear(same, inverse, 0);
  }
}

// The placements cameras meet most: quarter turns about each axis, where float rounding leaves
// pivots of 1e-8 instead of 0. Both inverses must give the identity when multiplied back, the
// rigid one (transposed rotation, translation -R^T t) and the general one (with pivoting).
TEST(Matrices, InverseOfQuarterTurnsIsExact) {
  const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Vec3& axis : axes) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      SCOPED_TRACE("axis " + std::to_string(axis.x) + " " + std::to_string(axis.y) + " " +
                   std::to_string(axis.z) + ", " + std::to_string(90 * quarter) + " degrees");
      Quat q;
      fx::QuatFromAngleAxis(q, float(quarter * kPi / 2), axis);
      Matrix4 m;
      fx::QuatToMatrix(m, q);
      fx::MatrixTranslate(m, {3, -6, 10});
      Matrix4 rigid;
      fx::MatrixInvertRigid(rigid, m);
      ExpectMatrixNear(Multiply(m, rigid), Identity());
      ExpectMatrixNear(Multiply(rigid, m), Identity());
      Matrix4 source = m, general;
      fx::MatrixInvert(general, source);
      ExpectMatrixNear(Multiply(m, general), Identity());
      ExpectMatrixNear(general, rigid);
    }
  }
}

TEST(Matrices, InvertOfASingularMatrixIsNotFinite) {
  Matrix4 zero{}, inverse;
  fx::MatrixInvert(inverse, zero);
  bool anyNonFinite = false;
  for (float e : inverse.m) anyNonFinite = anyNonFinite || !std::isfinite(e);
  EXPECT_TRUE(anyNonFinite);
  // A zero pivot with nothing below it to swap in.
  Matrix4 noSwap = Identity();
  noSwap.m[0] = 0;
  fx::MatrixInvert(inverse, noSwap);
  anyNonFinite = false;
  for (float e : inverse.m) anyNonFinite = anyNonFinite || !std::isfinite(e);
  EXPECT_TRUE(anyNonFinite);
}

}  // namespace
