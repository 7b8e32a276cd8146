/*
 * Scales the vertices of a triangle list to length 1 in place and derives their normals from the
 * result. Init only publishes the input pointer; render publishes it afresh, then reshapes the
 * list.
 */
#include "skumdistort.h"

#include <cmath>

#include "extrafx/properties.h"

namespace extrafx {

namespace P = extrafx::props::skumdistort;

void ReshapeToSphere(FxGeomList* list) {
  if (!list || list->count < 1 || !list->positions) return;
  const size_t vertices = size_t(list->count) * 3;
  for (size_t k = 0; k < vertices; ++k) {
    float* p = list->positions + 3 * k;
    const double length =
        std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    // The negated test also skips a NaN length. A vertex (0, 3, 4) has length 5 and becomes (0,
    // 0.6, 0.8).
    if (!(length > 0) || !std::isfinite(length)) continue;
    for (int i = 0; i < 3; ++i) p[i] = float(p[i] / length);
    if (!list->normals) continue;
    // The new position, normalised again: its length is 1 only up to rounding.
    const double again = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    float* n = list->normals + 3 * k;
    for (int i = 0; i < 3; ++i) n[i] = float(p[i] / again);
  }
}

int32_t Skumdistort::init(FxHostServices*) {
  out(P::kGeomlist, in(P::kGeom));
  return 1;
}

int32_t Skumdistort::render(float, int32_t) {
  FxGeomList* list = in(P::kGeom);
  out(P::kGeomlist, list);
  ReshapeToSphere(list);
  return 1;
}

}  // namespace extrafx
