/*
 * Sets blending, surface state, colour and transform in the current OpenGL context, then passes
 * the list's arrays to the edge drawer for wire fill or the solid drawer otherwise. A null list
 * returns before any of that state is touched. An empty list returns only after it is set, so the
 * effects that follow still inherit the transform.
 */
#include "geomdraw.h"
#include "plugins/mainfx/common/surface_state.h"

#include <GL/gl.h>

#include "mainfx/properties.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace P = mainfx::props::geomdraw;

int32_t GeomDraw::render(float, int32_t) {
  const FxGeomList* list = in(P::kGeomlist);
  if (!list) return 1;

  const int32_t blend = in(P::kBlendmode);
  if (blend != fx::kBlendNone) fx::ApplyBlendMode(blend, in(P::kColormask), in(P::kAlpharef));

  const int32_t mapping = in(P::kMappingmode);
  ApplySurfaceState(mapping, in(P::kTexture1), in(P::kDepthtest) != 0, in(P::kCullmode));

  const FxRGBA diffuse = in(P::kDiffuse);
  const FxVector position = in(P::kPosition), rotation = in(P::kRotation);
  glColor4f(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
  glTranslatef(position.x, position.y, position.z);
  // OpenGL applies the last call to the vertices first: they turn about x, then y, then z, and are
  // moved last.
  glRotatef(rotation.z, 0, 0, 1);
  glRotatef(rotation.y, 0, 1, 0);
  glRotatef(rotation.x, 1, 0, 0);

  const int64_t vertices = FxGeomVertexCount(list);
  if (vertices == 0 || !list->positions) return 1;
  const bool quads = list->flags & FX_GEOM_QUADS;
  const bool wire = in(P::kFillmode) == 1;
  VertexArrays a;
  a.positions = {list->positions, 3};
  if (quads || wire) {
    if (mapping == kSpherical && (list->flags & FX_GEOM_NORMALS)) a.normals = {list->normals, 3};
  } else {
    a.normals = {list->normals, 3};
  }
  if (mapping == kUV && (list->flags & FX_GEOM_TEXCOORDS)) a.texcoords = {list->texcoords, 2};
  if (list->flags & FX_GEOM_COLOURS) a.colours = {list->colours, 3};

  const int corners = quads ? 4 : 3;
  // A line drawn twice shows only where blending adds it up and no depth test stops the second.
  const bool accumulates =
      blend == fx::kBlendAdd || blend == fx::kBlendMult || blend == fx::kBlendAlphaMix;
  // For example, additive blending with depth testing off passes false, because an edge shared by
  // two triangles then shows brighter when drawn twice.
  if (wire)
    edges_.draw(a, vertices, corners, !accumulates || in(P::kDepthtest) != 0);
  else
    solid_.draw(quads ? GL_QUADS : GL_TRIANGLES, a, vertices, corners);
  return 1;
}

}  // namespace mainfx
