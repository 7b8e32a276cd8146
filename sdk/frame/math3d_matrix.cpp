// The matrix group of math3d.h.
#include <cmath>
#include <utility>

#include "vintra/math3d.h"

namespace fx {

void MatrixIdentity(Matrix4& m) {
  for (float& e : m.m) e = 0;
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
}

void MatrixInvert(Matrix4& destination, Matrix4& source) {
  // Row k of a matrix is elements k, k + 4, k + 8, k + 12.
  double a[16], r[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = source.m[i];
    r[i] = (i % 5 == 0) ? 1.0 : 0.0;
  }
  for (int k = 0; k < 4; ++k) {
    // The largest entry of column k at or below the diagonal becomes the pivot: a pivot that
    // rounding left near zero (a quarter turn's cosine) would blow the result up.
    int pivotRow = k;
    for (int i = k + 1; i < 4; ++i)
      if (std::fabs(a[i + 4 * k]) > std::fabs(a[pivotRow + 4 * k])) pivotRow = i;
    if (pivotRow != k) {
      for (int j = 0; j < 4; ++j) {
        std::swap(a[k + 4 * j], a[pivotRow + 4 * j]);
        std::swap(r[k + 4 * j], r[pivotRow + 4 * j]);
      }
    }
    const double pivot = a[5 * k];  // 0 for a singular matrix: infinities and NaNs follow
    for (int j = 0; j < 4; ++j) {
      a[k + 4 * j] /= pivot;
      r[k + 4 * j] /= pivot;
    }
    for (int i = 0; i < 4; ++i) {
      if (i == k) continue;
      const double factor = a[i + 4 * k];
      if (factor == 0) continue;
      for (int j = 0; j < 4; ++j) {
        a[i + 4 * j] -= factor * a[k + 4 * j];
        r[i + 4 * j] -= factor * r[k + 4 * j];
      }
    }
  }
  for (int i = 0; i < 16; ++i) source.m[i] = float(a[i]);
  for (int i = 0; i < 16; ++i) destination.m[i] = float(r[i]);
}

void MatrixInvertRigid(Matrix4& destination, const Matrix4& source) {
  const float* m = source.m;
  // Rotation element (row, column) is m[row + 4 * column]; the inverse rotation is its transpose.
  double out[16];
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) out[row + 4 * column] = m[column + 4 * row];
    out[row + 12] = -(double(m[4 * row]) * m[12] + double(m[1 + 4 * row]) * m[13] +
                      double(m[2 + 4 * row]) * m[14]);
  }
  out[3] = out[7] = out[11] = 0;
  out[15] = 1;
  for (int i = 0; i < 16; ++i) destination.m[i] = float(out[i]);
}

void MatrixFromEuler(Matrix4& m, float x, float y, float z) {
  double sx = std::sin(double(x)), cx = std::cos(double(x));
  double sy = std::sin(double(y)), cy = std::cos(double(y));
  double sz = std::sin(double(z)), cz = std::cos(double(z));
  m.m[0] = float(cz * cy);
  m.m[1] = float(-(sz * cy));
  m.m[2] = float(sy);
  m.m[4] = float(sz * cx + sy * sx * cz);
  m.m[5] = float(cz * cx - sy * sx * sz);
  m.m[6] = float(-(cy * sx));
  m.m[8] = float(sz * sx - cx * sy * cz);
  m.m[9] = float(cz * sx + cx * sy * sz);
  m.m[10] = float(cy * cx);
}

void MatrixTranslate(Matrix4& m, const Vec3& v) {
  m.m[12] = float(double(m.m[12]) + v.x);
  m.m[13] = float(double(m.m[13]) + v.y);
  m.m[14] = float(double(m.m[14]) + v.z);
}

void TransformPoint(Vec3& out, const Vec3& p, const Matrix4& m) {
  const float* e = m.m;
  double x = p.x, y = p.y, z = p.z;
  double ox = e[0] * x + e[4] * y + e[8] * z + e[12];
  double oy = e[1] * x + e[5] * y + e[9] * z + e[13];
  double oz = e[2] * x + e[6] * y + e[10] * z + e[14];
  out = {float(ox), float(oy), float(oz)};
}

}  // namespace fx
