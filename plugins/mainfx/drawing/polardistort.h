// "polardistort": moves every vertex of a geometry list in polar coordinates, in place,
// and publishes the same list.
//
// For a vertex at distance L, latitude phi and longitude lambda:
//   L' = L + radadd + radmul cos(latmul phi) sin(longmul lambda)
//   lambda' = lambda + sin(t + lengthmul L')
//   the vertex becomes (L' + 1)/2 along (cos phi cos lambda', sin phi, cos phi sin lambda').
// The list is treated as triangles (count x 3 vertices) whatever its quad flag says.
// Each distinct point is computed once per render (lists without indices repeat shared
// corners); its repeats take the same result.
#ifndef PLUGINS_MAINFX_DRAWING_POLARDISTORT_H
#define PLUGINS_MAINFX_DRAWING_POLARDISTORT_H

#include <vector>

#include "distinct_vertices.h"
#include "vintra/effectbase.h"

namespace mainfx {

class PolarDistort : public fx::EffectBase {
 public:
  // Publishes the input list as output (null when none) and distorts it with the
  // render time t. A vertex at the origin has latitude and longitude 0. Returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  // Makes the lookup ready for a list of `vertices` vertices. -> false for a list too large
  // to look up (or when memory runs out): every vertex is then computed.
  bool prepare(int64_t vertices);

  struct Point {
    float xyz[3];
  };
  DistinctVertices points_;
  std::vector<Point> moved_;  // where each distinct point of this render moved, by number
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_DRAWING_POLARDISTORT_H
