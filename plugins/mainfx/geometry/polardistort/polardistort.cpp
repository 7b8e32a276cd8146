#include "polardistort.h"

#include <algorithm>
#include <cmath>

#include "mainfx/properties.h"

namespace mainfx {

namespace P = mainfx::props::polardistort;

namespace {

struct Distortion {
  double t, longmul, latmul, radmul, radadd, lengthmul;

  void apply(float* p) const {
    const double x = p[0], y = p[1], z = p[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    // At the origin the direction is undefined: latitude 0 keeps the vertex finite.
    // Elsewhere rounding can put y / length a hair beyond 1, where asin has no value.
    const double latitude = length > 0 ? std::asin(std::clamp(y / length, -1.0, 1.0)) : 0.0;
    const double longitude = std::atan2(z, x);
    const double radius =
        length + radadd + radmul * std::cos(latmul * latitude) * std::sin(longmul * longitude);
    const double turned = longitude + std::sin(t + lengthmul * radius);
    const double g = 0.5 * (radius + 1);
    const double c = std::cos(latitude);
    p[0] = float(g * c * std::cos(turned));
    p[1] = float(g * std::sin(latitude));
    p[2] = float(g * c * std::sin(turned));
  }
};

}  // namespace

int32_t PolarDistort::render(float time, int32_t) {
  FxGeomList* list = in(P::kFacelist);
  out(P::kOutput, list);
  if (!list || list->count < 1 || !list->positions) return 1;
  const Distortion d{time,           in(P::kLongmul), in(P::kLatmul),
                     in(P::kRadmul), in(P::kRadadd),  in(P::kLengthmul)};
  const int64_t vertices = int64_t(list->count) * 3;
  float* p = list->positions;
  VertexArrays points;
  points.positions = {p, 3};
  if (points_.fit(points, vertices, false) == SharedVertices::kNone) {
    for (int64_t i = 0; i < vertices; ++i, p += 3) d.apply(p);
    return 1;
  }
  // A point met before in this list moves where it moved then: the same bits give the same
  // result. The earlier one has been moved by the time its repeats come.
  const std::vector<uint32_t>& firsts = points_.firsts();
  for (int64_t i = 0; i < vertices; ++i, p += 3) {
    const uint32_t first = firsts[size_t(i)];
    if (first == uint32_t(i)) {
      d.apply(p);
    } else {
      const float* m = list->positions + 3 * size_t(first);
      p[0] = m[0], p[1] = m[1], p[2] = m[2];
    }
  }
  return 1;
}

}  // namespace mainfx
