/*
 * Builds a textured triangle fan in a geometry list: init allocates the vertices and fixes the
 * triangle count, and render refills that many triangles from the current inputs.
 */
#include "lightball.h"

#include <cmath>

#include "mainfx/properties.h"

namespace mainfx {

namespace P = props::lightball;

namespace {
constexpr double kPi = 3.141592653589793;
}

int32_t LightBall::init(FxHostServices* hostServices) {
  host = hostServices;
  const int32_t num = in(P::kNum);
  triangles_ = 0;
  // Widening num before the multiplication keeps 3 * num from overflowing 32 bits.
  const int64_t vertices = num > 1 ? 3 * int64_t(num) : 0;
  // A failed allocation leaves triangles_ at 0, so render writes no vertices.
  if (list_.allocate(vertices, FX_GEOM_TEXCOORDS | FX_GEOM_COLOURS, "lightball") && num > 1)
    triangles_ = num;
  list_.get().flags = FX_GEOM_TEXCOORDS;
  out(P::kTunnel, list_.record());
  return 1;
}

int32_t LightBall::render(float, int32_t) {
  FxGeomList& g = list_.get();
  const int32_t n = triangles_;
  g.count = n;
  const double radius = in(P::kRadius), dist = in(P::kDist);
  const FxVector pos = in(P::kPos);
  for (int32_t i = 0; i < n; ++i) {
    // n is at least 2 in this loop, so n - 1 is never 0. With n = 5 each triangle spans 90
    // degrees.
    const double a[2] = {2 * kPi * i / (n - 1), 2 * kPi * (i + 1) / (n - 1)};
    float* p = g.positions + 9 * size_t(i);
    float* t = g.texcoords + 6 * size_t(i);
    float* c = g.colours + 9 * size_t(i);
    p[0] = pos.x, p[1] = pos.y, p[2] = pos.z;
    t[0] = t[1] = 0.5f;
    c[0] = c[1] = c[2] = 1;
    for (int k = 0; k < 2; ++k) {
      p[3 + 3 * k] = float(radius * std::cos(a[k]));
      p[4 + 3 * k] = float(radius * std::sin(a[k]));
      p[5 + 3 * k] = 0;
      t[2 + 2 * k] = float(0.5 + 0.45 * std::cos(dist + a[k]));
      t[3 + 2 * k] = float(0.5 + 0.45 * std::sin(dist + a[k]));
      c[3 + 3 * k] = c[4 + 3 * k] = c[5 + 3 * k] = 0;
    }
  }
  return 1;
}

}  // namespace mainfx
