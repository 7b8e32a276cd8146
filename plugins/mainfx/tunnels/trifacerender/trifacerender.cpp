/*
 * Draws a connected triangle list in a single call. The list is checked before any GL state
 * changes, then come blending, texturing and culling, then the matrix, then the arrays. An
 * optional array is handed over only when the list's flags announce it.
 */
#include "plugins/mainfx/common/surface_state.h"
#include "trifacerender.h"
#include "plugins/mainfx/common/vertex_arrays.h"

#include <GL/gl.h>

#include "mainfx/properties.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace P = props::trifacerender;

int32_t TriFaceRender::render(float, int32_t) {
  const FxGeomList* list = in(P::kTrilist);
  if (!list || !list->positions || list->count < 1) return 1;

  const int32_t blend = in(P::kBlendmode);
  if (blend != fx::kBlendNone) fx::ApplyBlendMode(blend, in(P::kColormask), 0.5f);
  const int32_t mapping = in(P::kMappingmode);
  ApplySurfaceState(mapping, in(P::kTexture1), in(P::kDepthtest) != 0, in(P::kCullmode));

  const FxVector rot = in(P::kRot), pos = in(P::kPos);
  // GL applies the last call first, so vertices move by pos before they turn: with pos.x 0.25 and
  // rot.z 90, (0.5, 0) becomes (0.75, 0), then (0, 0.75).
  glRotatef(rot.z, 0, 0, 1);
  glRotatef(rot.y, 0, 1, 0);
  glRotatef(rot.x, 1, 0, 0);
  glTranslatef(pos.x, pos.y, pos.z);

  VertexArrays a;
  a.positions = {list->positions, 3};
  if (mapping == kSpherical && (list->flags & FX_GEOM_NORMALS)) a.normals = {list->normals, 3};
  if (mapping == kUV && (list->flags & FX_GEOM_TEXCOORDS)) a.texcoords = {list->texcoords, 2};
  if (list->flags & FX_GEOM_COLOURS) a.colours = {list->colours, 3};
  const FxRGBA color = in(P::kColor);
  glColor4f(color.r, color.g, color.b, color.a);
  // count x 3 vertices: fewer than a quad list holds.
  triangles_.draw(GL_TRIANGLES, a, int64_t(list->count) * 3, 3);
  return 1;
}

}  // namespace mainfx
