#include "polardistort.h"

#include <algorithm>
#include <cmath>

#include "mainfx/properties.h"

namespace mainfx {

namespace P = mainfx::props::polardistort;

namespace {

void PolarDistortPositions(float* p, int64_t vertices, double t, double longmul, double latmul,
                           double radmul, double radadd, double lengthmul) {
  for (int64_t i = 0; i < vertices; ++i, p += 3) {
    const double x = p[0], y = p[1], z = p[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    // At the origin the direction is undefined: latitude 0 keeps the vertex finite.
    // Elsewhere rounding can put y / length a hair beyond 1, where asin has no value.
    const double latitude = length > 0 ? std::asin(std::clamp(y / length, -1.0, 1.0)) : 0.0;
    const double longitude = std::atan2(z, x);
    const double radius = length + radadd + radmul * std::cos(latmul * latitude) * std::sin(longmul * longitude);
    const double turned = longitude + std::sin(t + lengthmul * radius);
    const double g = 0.5 * (radius + 1);
    const double c = std::cos(latitude);
    p[0] = float(g * c * std::cos(turned));
    p[1] = float(g * std::sin(latitude));
    p[2] = float(g * c * std::sin(turned));
  }
}

}  // namespace

int32_t PolarDistort::render(float time, int32_t) {
  FxGeomList* list = in(P::kFacelist);
  out(P::kOutput, list);
  if (!list || list->count < 1 || !list->positions) return 1;
  PolarDistortPositions(list->positions, int64_t(list->count) * 3, time, in(P::kLongmul), in(P::kLatmul),
                        in(P::kRadmul), in(P::kRadadd), in(P::kLengthmul));
  return 1;
}

}  // namespace mainfx
