// "sphere": a UV sphere as a geometry list of triangles with normals and texture
// coordinates, recomputed every render so that the radius can change.
#ifndef PLUGINS_MAINFX_GEOMETRY_SPHERE_SPHERE_H
#define PLUGINS_MAINFX_GEOMETRY_SPHERE_SPHERE_H

#include <vector>

#include "plugins/mainfx/common/geomlist_buffer.h"
#include "vintra/effectbase.h"

namespace mainfx {

class Sphere : public fx::EffectBase {
 public:
  // Allocates 2 x slices x stacks triangles for the init values and publishes the
  // list. Slices or stacks below 1, more than 16,777,216 triangles, or a list too large
  // to allocate publish an empty list (count 0; the last two say so on standard error).
  // Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // Writes every vertex for the current radius. Returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  // The cosine and sine of every latitude (slices + 1, from the south pole) and longitude
  // (stacks + 1) of the grid; they depend only on the init values.
  struct Angle {
    double cos, sin;
  };
  void buildAngles();

  GeomListBuffer list_;
  int32_t slices_ = 0, stacks_ = 0;
  std::vector<Angle> latitudes_, longitudes_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GEOMETRY_SPHERE_SPHERE_H
