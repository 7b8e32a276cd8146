/*
 * Generates tube-shaped triangle lists into storage that init allocates once and render refills in
 * place. The two effects share one cell loop and differ only in the callables that give it each
 * ring's centre, scale and z and its texture v. The sizes are read in init alone, so a later
 * change to them has no effect until init runs again. Nonzero sizes stand for a successful
 * allocation, and the loop relies on that for its indexing.
 */
#include "tunnels.h"

#include <cmath>

#include "mainfx/properties.h"

namespace mainfx {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

int32_t TunnelBase::initList(int32_t segments, int32_t columns, const char* who) {
  // Cleared first, so that a refused size or a failed allocation leaves build on its empty path.
  segments_ = columns_ = 0;
  const bool drawable = segments > 0 && columns > 1;
  // Widened to 64 bits before multiplying, so large sizes reach allocate as their true count and
  // not as a wrapped one.
  const int64_t vertices = drawable ? 6 * int64_t(segments) * columns : 0;
  if (list_.allocate(vertices, FX_GEOM_TEXCOORDS | FX_GEOM_NORMALS, who) && drawable) {
    segments_ = segments;
    columns_ = columns;
  }
  return 1;
}

template <typename Ring, typename V>
void TunnelBase::build(float radius, Ring ring, V v) {
  FxGeomList& g = list_.get();
  // Returning here also keeps ring and v from being called when there are no segments to divide
  // by.
  if (segments_ < 1) {
    g.count = 0;
    return;
  }
  const int32_t S = segments_, C = columns_;
  const double r = radius;
  for (int32_t i = 0; i < S; ++i) {
    double cx0, cy0, k0, z0, cx1, cy1, k1, z1;
    ring(i, cx0, cy0, k0, z0);
    // The last pass asks for ring S, so the callables must answer for S + 1 rings, 0 to S.
    ring(i + 1, cx1, cy1, k1, z1);
    const double v0 = v(i), v1 = v(i + 1);
    for (int32_t k = 0; k < C; ++k) {
      // C is at least 2 here, because initList stores no smaller value, so the divisor is never 0.
      const double t0 = k * kTwoPi / (C - 1), t1 = (k + 1) * kTwoPi / (C - 1);
      const double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
      const double u0 = double(k) / C, u1 = double(k + 1) / C;
      // Corners A, B, C, D: (cos, sin, ring centre and factor, z, u, v).
      struct Corner {
        double c, s, cx, cy, f, z, u, v;
      };
      const Corner A{c0, s0, cx0, cy0, k0, z0, u0, v0}, B{c0, s0, cx1, cy1, k1, z1, u0, v1},
          Cc{c1, s1, cx0, cy0, k0, z0, u1, v0}, D{c1, s1, cx1, cy1, k1, z1, u1, v1};
      const Corner* order[6] = {&A, &B, &Cc, &B, &D, &Cc};
      // With 8 columns, cell (9, 7) starts at vertex 6 x (9 x 8 + 7) = 474.
      const size_t first = 6 * (size_t(i) * C + k);
      for (int n = 0; n < 6; ++n) {
        const Corner& q = *order[n];
        const size_t at = first + size_t(n);
        g.positions[3 * at] = float(q.cx + r * q.c * q.f);
        g.positions[3 * at + 1] = float(q.cy + r * q.s * q.f);
        g.positions[3 * at + 2] = float(q.z);
        // The ring factor is left out, so a ring shrunk to a point still has normals of length
        // radius.
        g.normals[3 * at] = float(r * q.c);
        g.normals[3 * at + 1] = float(r * q.s);
        g.normals[3 * at + 2] = 0;
        g.texcoords[2 * at] = float(q.u);
        g.texcoords[2 * at + 1] = float(q.v);
      }
    }
  }
  g.count = 2 * S * C;
}

int32_t TriTunnel::init(FxHostServices* hostServices) {
  namespace P = props::tritunnel;
  host = hostServices;
  initList(in(P::kSegments), in(P::kColumns), "tritunnel");
  out(P::kTunnel, list_.record());
  return 1;
}

int32_t TriTunnel::render(float, int32_t) {
  namespace P = props::tritunnel;
  // A double, so that i / S below is not an integer division.
  const double S = segments_;
  build(
      in(P::kRadius),
      [](int32_t i, double& cx, double& cy, double& f, double& z) {
        cx = cy = 0;
        f = 1;
        z = -double(i);
      },
      [S](int32_t i) { return i / S; });
  return 1;
}

int32_t TrvExtrude::init(FxHostServices* hostServices) {
  namespace P = props::trvextrude;
  host = hostServices;
  initList(in(P::kSegments), in(P::kColumns), "trvextrude");
  out(P::kTunnel, list_.record());
  return 1;
}

int32_t TrvExtrude::render(float, int32_t) {
  namespace P = props::trvextrude;
  const FxArray* path = in(P::kPos);
  // One point per ring, including the closing one; the sum is made in 64 bits so that it cannot
  // overflow.
  if (!path || !path->elements || path->count < int64_t(segments_) + 1) return 1;
  const float* p = path->elements;
  const double zstep = in(P::kZstep), vofs = in(P::kVofs), S = segments_;
  build(
      in(P::kRadius),
      [p, zstep](int32_t i, double& cx, double& cy, double& f, double& z) {
        cx = p[3 * i];
        cy = p[3 * i + 1];
        f = p[3 * i + 2];
        z = zstep * i;
      },
      [S, vofs](int32_t i) { return vofs + i / S; });
  return 1;
}

}  // namespace mainfx
