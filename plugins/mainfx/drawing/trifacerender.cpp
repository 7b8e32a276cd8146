/*
 * Draws a geometry list as filled triangles, one vertex at a time, after setting blending, surface
 * state and transform. A null or empty list returns before any of that state is touched.
 */
#include "surface_state.h"
#include "trifacerender.h"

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
  // The translation is issued last, so it reaches the vertices first: they move by pos and are
  // then rotated about the origin, which swings the offset round with them.
  glRotatef(rot.z, 0, 0, 1);
  glRotatef(rot.y, 0, 1, 0);
  glRotatef(rot.x, 1, 0, 0);
  glTranslatef(pos.x, pos.y, pos.z);

  const bool normals = mapping == kSpherical && (list->flags & FX_GEOM_NORMALS) && list->normals;
  const bool texcoords = mapping == kUV && (list->flags & FX_GEOM_TEXCOORDS) && list->texcoords;
  const bool colours = (list->flags & FX_GEOM_COLOURS) && list->colours;
  const FxRGBA color = in(P::kColor);
  // Widened before multiplying: a count of 1000000000 gives 3000000000, too large for 32 bits.
  const int64_t vertices = int64_t(list->count) * 3;  // fewer than a quad list holds
  glBegin(GL_TRIANGLES);
  // Holds for the whole list unless it has colours of its own, which replace it with alpha 1.
  glColor4f(color.r, color.g, color.b, color.a);
  for (int64_t v = 0; v < vertices; ++v) {
    if (normals) glNormal3fv(list->normals + 3 * v);
    if (texcoords) glTexCoord2fv(list->texcoords + 2 * v);
    if (colours) glColor3fv(list->colours + 3 * v);
    glVertex3fv(list->positions + 3 * v);
  }
  glEnd();
  return 1;
}

}  // namespace mainfx
