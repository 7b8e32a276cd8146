// "geomdraw": draws a geometry list with one array draw (vertex_arrays.h), indexed over its
// distinct vertices where it repeats them.
//
// Texturing: mappingmode none leaves texturing alone; spherical binds texture1 and
// generates sphere-map coordinates; uv binds it and sends the list's coordinates;
// cubical binds it and sends none. The transform (translation, then rotations about
// z, y and x in degrees) is applied to the model-view matrix without a push, so it
// carries over to the effects after this one in the same context.
//
// Solid fill draws the primitives as they are. Wire fill draws every edge of every
// primitive as its own line (three per triangle, four per quad), each end with its
// vertex's attributes, as GL_LINES; normals go with wire and quad lists only under
// spherical mapping. A list without its normals, texture coordinates or colours array
// draws without that attribute.
#ifndef PLUGINS_MAINFX_GEOMETRY_GEOMDRAW_GEOMDRAW_H
#define PLUGINS_MAINFX_GEOMETRY_GEOMDRAW_GEOMDRAW_H

#include "plugins/mainfx/common/vertex_arrays.h"
#include "vintra/effectbase.h"

namespace mainfx {

class GeomDraw : public fx::EffectBase {
 public:
  // Draws the list; with no list draws nothing. Returns 1 either way.
  int32_t render(float time, int32_t unused) override;

 private:
  SharedVertexDrawer solid_;  // solid fill
  EdgeDrawer edges_;          // wire fill
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GEOMETRY_GEOMDRAW_GEOMDRAW_H
