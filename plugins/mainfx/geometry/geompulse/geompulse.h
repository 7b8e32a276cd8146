// "geompulse": pushes the vertices of a geometry list that lie within a threshold of a
// force position away from it, in place, publishes the same list, and marks the force
// position with a white 5-pixel point.
#ifndef PLUGINS_MAINFX_GEOMETRY_GEOMPULSE_GEOMPULSE_H
#define PLUGINS_MAINFX_GEOMETRY_GEOMPULSE_GEOMPULSE_H

#include "vintra/effectbase.h"

namespace mainfx {

class GeomPulse : public fx::EffectBase {
 public:
  // For each of the count x 3 first vertices p with r = |p - position| below threshold:
  // p += (p - position) / r x (threshold x force) / (distfactor x r). Vertices at the
  // threshold or beyond, or where r or distfactor x r is 0 (no direction, or an
  // infinite push), or not a number, stay. Then draws the marker; lighting is left
  // enabled after it. Publishes the input list (null when none). Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GEOMETRY_GEOMPULSE_GEOMPULSE_H
