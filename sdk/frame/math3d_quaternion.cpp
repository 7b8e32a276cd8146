// The quaternion group of math3d.h.
#include <algorithm>
#include <cmath>

#include "vintra/math3d.h"

namespace fx {

namespace {
// Squares are summed in double because a component of 1e30 squared would overflow a float.
double LengthOf(const Quat& q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  return std::sqrt(x * x + y * y + z * z + w * w);
}
}  // namespace

float QuatLength(const Quat& q) { return float(LengthOf(q)); }

float QuatDot(const Quat& a, const Quat& b) {
  return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
}

void QuatNormalize(Quat& destination, const Quat& source) {
  double length = LengthOf(source);
  // The negated test also catches NaN, so a zero, NaN or infinite length gives the zero
  // quaternion.
  if (!(length > 0) || !std::isfinite(length)) {
    destination = {0, 0, 0, 0};
    return;
  }
  double k = 1.0 / length;
  destination = {float(source.x * k), float(source.y * k), float(source.z * k),
                 float(source.w * k)};
}

// Normalises the caller's q in place. A zero q stays zero and produces the identity matrix.
void QuatToMatrix(Matrix4& m, Quat& q) {
  QuatNormalize(q, q);
  double x = q.x, y = q.y, z = q.z, w = q.w;
  // With z = w = 0.7071, m[1] is -1 and m[4] is 1, so TransformPoint sends (1, 0, 0) to (0, -1,
  // 0).
  m.m[0] = float(1 - 2 * (z * z + y * y));
  m.m[1] = float(2 * (y * x - w * z));
  m.m[2] = float(2 * (w * y + z * x));
  m.m[4] = float(2 * (w * z + y * x));
  m.m[5] = float(1 - 2 * (z * z + x * x));
  m.m[6] = float(2 * (z * y - x * w));
  m.m[8] = float(2 * (z * x - w * y));
  m.m[9] = float(2 * (z * y + x * w));
  m.m[10] = float(1 - 2 * (y * y + x * x));
  m.m[3] = m.m[7] = m.m[11] = m.m[12] = m.m[13] = m.m[14] = 0;
  m.m[15] = 1;
}

void QuatToAngleAxis(float& angle, Vec3& axis, Quat& q) {
  QuatNormalize(q, q);
  // A normalised w lies in [-1, 1]; the clamp only keeps acos defined.
  double half = std::acos(std::clamp(double(q.w), -1.0, 1.0));
  // The angle is in radians, from 0 to 2 pi.
  angle = float(2 * half);
  float s = float(std::sin(half));
  // Near a zero sine the division would magnify rounding noise, so the z axis stands in.
  if (std::fabs(s) < 0.0005f) {
    axis = {0, 0, 1};
    return;
  }
  double k = 1.0 / s;
  axis = {float(q.x * k), float(q.y * k), float(q.z * k)};
}

void QuatFromAngleAxis(Quat& out, float angle, const Vec3& axis) {
  if (axis.x == 0 && axis.y == 0 && axis.z == 0) {
    out = {1, 0, 0, 0};
    return;
  }
  Vec3 n;
  // The axis may have any nonzero length; pi / 2 about (0, 0, 5) gives z = w = 0.7071.
  VecNormalize(n, axis);
  double s = std::sin(double(angle) / 2), c = std::cos(double(angle) / 2);
  out = {float(n.x * s), float(n.y * s), float(n.z * s), float(c)};
}

}  // namespace fx
