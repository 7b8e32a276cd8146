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
  float* s = source.m;
  Matrix4 result;
  MatrixIdentity(result);
  float* r = result.m;
  // Row k of a matrix is elements k, k + 4, k + 8, k + 12.
  auto swapRows = [](float* a, int k) {
    for (int j = 0; j < 4; ++j) std::swap(a[k + 4 * j], a[k + 1 + 4 * j]);
  };
  // All swaps come before any elimination.
  for (int k = 0; k < 3; ++k) {
    if (s[5 * k] == 0 && s[5 * k + 1] != 0) {
      swapRows(s, k);
      swapRows(r, k);
    }
  }
  for (int k = 0; k < 4; ++k) {
    double pivot = s[5 * k];
    for (int j = 0; j < 4; ++j) {
      s[k + 4 * j] = float(s[k + 4 * j] / pivot);
      r[k + 4 * j] = float(r[k + 4 * j] / pivot);
    }
    for (int i = 0; i < 4; ++i) {
      if (i == k) continue;
      double factor = s[i + 4 * k];
      if (factor == 0) continue;
      for (int j = 0; j < 4; ++j) {
        s[i + 4 * j] = float(s[i + 4 * j] - factor * s[k + 4 * j]);
        r[i + 4 * j] = float(r[i + 4 * j] - factor * r[k + 4 * j]);
      }
    }
  }
  destination = result;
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
