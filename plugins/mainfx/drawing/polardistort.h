// "polardistort": moves every vertex of a geometry list in polar coordinates, in place,
// and publishes the same list.
//
// For a vertex at distance L, latitude phi and longitude lambda:
//   L' = L + radadd + radmul cos(latmul phi) sin(longmul lambda)
//   lambda' = lambda + sin(t + lengthmul L')
//   the vertex becomes (L' + 1)/2 along (cos phi cos lambda', sin phi, cos phi sin lambda').
// The list is treated as triangles (count x 3 vertices) whatever its quad flag says.
#ifndef PLUGINS_MAINFX_DRAWING_POLARDISTORT_H
#define PLUGINS_MAINFX_DRAWING_POLARDISTORT_H

#include "vintra/effectbase.h"

namespace mainfx {

class PolarDistort : public fx::EffectBase {
 public:
  // Publishes the input list as output (null when none) and distorts it with the
  // render time t. A vertex at the origin has latitude and longitude 0. Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_DRAWING_POLARDISTORT_H
