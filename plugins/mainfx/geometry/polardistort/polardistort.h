// "polardistort": moves every vertex of a geometry list in polar coordinates, in place,
// and publishes the same list.
//
// For a vertex at distance L, latitude phi and longitude lambda:
//   L' = L + radadd + radmul cos(latmul phi) sin(longmul lambda)
//   lambda' = lambda + sin(t + lengthmul L')
//   the vertex becomes (L' + 1)/2 along (cos phi cos lambda', sin phi, cos phi sin lambda').
// The list is treated as triangles (count x 3 vertices) whatever its quad flag says.
// Each distinct point is computed once per render (lists without indices repeat shared
// corners); its repeats take the same result. Which points repeat which is worked out once
// and only checked at later renders while the list's producer keeps writing the same
// structure (vertex_arrays.h, SharedVertices).
#ifndef PLUGINS_MAINFX_GEOMETRY_POLARDISTORT_POLARDISTORT_H
#define PLUGINS_MAINFX_GEOMETRY_POLARDISTORT_POLARDISTORT_H

#include "plugins/mainfx/common/vertex_arrays.h"
#include "vintra/effectbase.h"

namespace mainfx {

class PolarDistort : public fx::EffectBase {
 public:
  // Publishes the input list as output (null when none) and distorts it with the
  // render time t. A vertex at the origin has latitude and longitude 0. Returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  SharedVertices points_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GEOMETRY_POLARDISTORT_POLARDISTORT_H
