/*
 * Cuts a triangle list against a threshold on a field sampled through each vertex normal.
 * ClipTriangles takes three samples per triangle, packs the comparisons into a three-bit code and
 * has a Clipper append whole vertices or edge cuts to the caller's vector. SampleField relies on
 * Cell to turn a rotated normal into a pixel index inside the map. The Clipper only borrows the
 * arrays and the vector, so it must not outlive them.
 */
#include "threshold_clip.h"

#include <cmath>

namespace clip {

namespace {

// trunc(size * t) brought into 0 .. size - 1; NaN gives 0.
int32_t Cell(double t, int32_t size) {
  const double p = std::trunc(double(size) * t);
  // Written as !(p > 0) so that NaN also ends at 0. With size 4, t = 0.6 gives 2, and t = 1 gives
  // 4, which the next test brings back to 3 before the cast.
  if (!(p > 0)) return 0;
  if (p >= size) return size - 1;
  return int32_t(p);
}

class Clipper {
 public:
  Clipper(std::vector<ClipVertex>& out, const float* p, const float* n, const float* t,
          float threshold)
      : out_(out), p_(p), n_(n), t_(t), threshold_(threshold) {}

  void vertex(size_t v) {
    const float* tc = t_ ? t_ + 2 * v : kNoTexcoord;
    const float* nv = n_ + 3 * v;
    const float* pv = p_ + 3 * v;
    out_.push_back({tc[0], tc[1], nv[0], nv[1], nv[2], pv[0], pv[1], pv[2]});
  }

  // The point where the field crosses the threshold on the edge a -> b.
  void cut(size_t a, size_t b, float sa, float sb) {
    // Each call passes the vertex above the threshold as a and the other as b, so sb <= threshold
    // < sa and the divisor is not 0. For threshold 0.5, sa 0.75 and sb 0.25, f is -0.25 / -0.5 =
    // 0.5, the middle of the edge.
    const double f = (double(threshold_) - sa) / (double(sb) - sa);
    auto lerp = [f](const float* base, size_t stride, size_t a, size_t b, int k) {
      const double x = base[stride * a + k];
      return float(x + f * (base[stride * b + k] - x));
    };
    ClipVertex c;
    if (t_) {
      c.u = lerp(t_, 2, a, b, 0);
      c.v = lerp(t_, 2, a, b, 1);
    } else {
      c.u = c.v = 0;
    }
    c.nx = lerp(n_, 3, a, b, 0);
    c.ny = lerp(n_, 3, a, b, 1);
    c.nz = lerp(n_, 3, a, b, 2);
    c.x = lerp(p_, 3, a, b, 0);
    c.y = lerp(p_, 3, a, b, 1);
    c.z = lerp(p_, 3, a, b, 2);
    out_.push_back(c);
  }

 private:
  static constexpr float kNoTexcoord[2] = {0, 0};
  std::vector<ClipVertex>& out_;
  const float *p_, *n_, *t_;
  float threshold_;
};

}  // namespace

float SampleField(const fx::Matrix4& field, const FieldMap& map, const float* n) {
  if (!map.pixels || map.width < 1 || map.height < 1) return 0;
  const float* e = field.m;
  const double x = n[0], y = n[1], z = n[2];
  const float rx = float(e[0] * x + e[4] * y + e[8] * z + e[12]);
  const float ry = float(e[1] * x + e[5] * y + e[9] * z + e[13]);
  const double u = (double(rx) + 1) * 0.5, w = (double(ry) + 1) * 0.5;
  const size_t row = size_t(Cell(w, map.height)), column = size_t(Cell(u, map.width));
  // The largest result is 255 / 256 = 0.99609375, so a threshold of 1 drops every triangle.
  return float(map.pixels[4 * (row * size_t(map.width) + column)]) * 0.00390625f;
}

void ClipTriangles(std::vector<ClipVertex>& out, int32_t count, const float* positions,
                   const float* normals, const float* texcoords, const fx::Matrix4& field,
                   const FieldMap& map, float threshold) {
  out.clear();
  if (count < 1 || !positions || !normals) return;
  Clipper c(out, positions, normals, texcoords, threshold);
  for (size_t i = 0; i < size_t(count); ++i) {
    const size_t v0 = 3 * i, v1 = v0 + 1, v2 = v0 + 2;
    const float s0 = SampleField(field, map, normals + 3 * v0);
    const float s1 = SampleField(field, map, normals + 3 * v1);
    const float s2 = SampleField(field, map, normals + 3 * v2);
    const int code = (s0 > threshold ? 1 : 0) + (s1 > threshold ? 2 : 0) + (s2 > threshold ? 4 : 0);
    switch (code) {
      case 0: break;
      case 1: c.vertex(v0), c.cut(v0, v1, s0, s1), c.cut(v0, v2, s0, s2); break;
      case 2: c.vertex(v1), c.cut(v1, v2, s1, s2), c.cut(v1, v0, s1, s0); break;
      case 3:
        // Two vertices above leave a four-sided piece, split along the diagonal from v1 to the cut
        // on v0-v2; both halves keep the winding v0, v1, v2.
        c.vertex(v0), c.vertex(v1), c.cut(v0, v2, s0, s2);
        c.cut(v0, v2, s0, s2), c.vertex(v1), c.cut(v1, v2, s1, s2);
        break;
      case 4: c.vertex(v2), c.cut(v2, v0, s2, s0), c.cut(v2, v1, s2, s1); break;
      case 5:
        c.vertex(v2), c.vertex(v0), c.cut(v0, v1, s0, s1);
        c.cut(v0, v1, s0, s1), c.cut(v2, v1, s2, s1), c.vertex(v2);
        break;
      case 6:
        c.vertex(v1), c.vertex(v2), c.cut(v2, v0, s2, s0);
        c.cut(v2, v0, s2, s0), c.cut(v1, v0, s1, s0), c.vertex(v1);
        break;
      case 7: c.vertex(v0), c.vertex(v1), c.vertex(v2); break;
    }
  }
}

}  // namespace clip
