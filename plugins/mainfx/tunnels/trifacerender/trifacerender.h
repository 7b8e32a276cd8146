// "trifacerender": draws a geometry list as triangles, a reduced geometry
// drawer kept for older documents (solid only, quads drawn as triangles).
#ifndef PLUGINS_MAINFX_TUNNELS_TRIFACERENDER_TRIFACERENDER_H
#define PLUGINS_MAINFX_TUNNELS_TRIFACERENDER_TRIFACERENDER_H

#include "plugins/mainfx/common/vertex_arrays.h"
#include "vintra/effectbase.h"

namespace mainfx {

class TriFaceRender : public fx::EffectBase {
 public:
  // Returns 1, drawing nothing, when no list is connected or it has no
  // positions. Otherwise: blend mode and colour mask (only when "blendmode"
  // is not none); with a "mappingmode" other than none, texturing with
  // "texture1" (spherical: sphere-map coordinates generated from the normals;
  // uv: the list's coordinates); depth test and face culling; then rotates by
  // "rot" (degrees, z, then y, then x) and translates by "pos" in the rotated
  // frame, without pushing the matrix (the context restores it), and draws
  // count x 3 vertices in "color", each with its normal (spherical mapping
  // and FX_GEOM_NORMALS), texture coordinate (uv mapping and
  // FX_GEOM_TEXCOORDS) and colour (FX_GEOM_COLOURS) where the list has them.
  // Returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  SharedVertexDrawer triangles_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_TUNNELS_TRIFACERENDER_TRIFACERENDER_H
