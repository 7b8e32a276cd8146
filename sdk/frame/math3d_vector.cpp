// The vector group of math3d.h.
#include <cmath>

#include "vintra/math3d.h"

namespace fx {

// All three sums are finished before out is written, so out may be a or b itself.
void VecAdd(Vec3& out, const Vec3& a, const Vec3& b) {
  double x = double(a.x) + b.x, y = double(a.y) + b.y, z = double(a.z) + b.z;
  out = {float(x), float(y), float(z)};
}

void VecSub(Vec3& out, const Vec3& a, const Vec3& b) {
  double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
  out = {float(x), float(y), float(z)};
}

void VecScale(Vec3& out, const Vec3& v, float s) {
  double x = double(s) * v.x, y = double(s) * v.y, z = double(s) * v.z;
  out = {float(x), float(y), float(z)};
}

// The double sum keeps the squares from overflowing; the result is infinite only when the length
// itself exceeds a float.
float VecLength(const Vec3& v) {
  double x = v.x, y = v.y, z = v.z;
  return float(std::sqrt(x * x + y * y + z * z));
}

void VecNormalize(Vec3& out, const Vec3& v) {
  double x = v.x, y = v.y, z = v.z;
  double length = std::sqrt(x * x + y * y + z * z);
  // Zero, NaN and infinite lengths give the zero vector instead of a division; (3, 0, 4) has
  // length 5 and becomes (0.6, 0, 0.8).
  if (!(length > 0) || !std::isfinite(length)) {
    out = {0, 0, 0};
    return;
  }
  double k = 1.0 / length;
  out = {float(x * k), float(y * k), float(z * k)};
}

void VecSet(Vec3& out, float x, float y, float z) { out = {x, y, z}; }

void VecCopy(Vec3& destination, const Vec3& source) { destination = source; }

float VecDot(const Vec3& a, const Vec3& b) {
  return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

// Compares exactly, without tolerance: 0 equals -0, and a vector holding a NaN does not equal even
// itself.
int32_t VecEqual(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z ? 1 : 0;
}

}  // namespace fx
