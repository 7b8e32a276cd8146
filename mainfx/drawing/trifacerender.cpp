/*
 * Draws a triangle list in immediate mode after setting blending, texture mapping, depth test,
 * culling and transform from the inputs. The matrix and GL state it changes are still in effect
 * when render returns.
 */
#include "trifacerender.h"

#include <GL/gl.h>

#include "framework/blendmode.h"
#include "mainfx/properties.h"

namespace mainfx {

namespace P = props::trifacerender;

namespace {
enum Mapping : int32_t { kNone = 0, kSpherical = 1, kCubical = 2, kUV = 3 };
enum Cull : int32_t { kCullNone = 0, kCullFront = 1, kCullBack = 2, kCullAll = 3 };
}  // namespace

int32_t TriFaceRender::render(float, int32_t) {
  const FxGeomList* list = in(P::kTrilist);
  // An absent or empty list returns before any GL state is touched.
  if (!list || !list->positions || list->count < 1) return 1;

  const int32_t blend = in(P::kBlendmode);
  if (blend != fx::kBlendNone) fx::ApplyBlendMode(blend, in(P::kColormask), 0.5f);
  const int32_t mapping = in(P::kMappingmode);
  if (mapping != kNone) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, in(P::kTexture1));
    if (mapping == kSpherical) {
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    }
  }
  if (in(P::kDepthtest)) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  const int32_t cull = in(P::kCullmode);
  if (cull == kCullNone) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(cull == kCullFront ? GL_FRONT : cull == kCullBack ? GL_BACK : GL_FRONT_AND_BACK);
  }

  // GL applies the last call to the vertices first: they are moved by pos, then turned about x, y
  // and z. With pos (1, 0, 0) and rot.z 90, the list's origin lands at (0, 1, 0).
  const FxVector rot = in(P::kRot), pos = in(P::kPos);
  glRotatef(rot.z, 0, 0, 1);
  glRotatef(rot.y, 0, 1, 0);
  glRotatef(rot.x, 1, 0, 0);
  glTranslatef(pos.x, pos.y, pos.z);

  // An attribute array is read only when both its flag and its pointer are set; normals also
  // require spherical mapping.
  const bool normals = mapping == kSpherical && (list->flags & FX_GEOM_NORMALS) && list->normals;
  const bool texcoords = mapping == kUV && (list->flags & FX_GEOM_TEXCOORDS) && list->texcoords;
  const bool colours = (list->flags & FX_GEOM_COLOURS) && list->colours;
  const FxRGBA color = in(P::kColor);
  const int64_t vertices = int64_t(list->count) * 3;  // fewer than a quad list holds
  glBegin(GL_TRIANGLES);
  glColor4f(color.r, color.g, color.b, color.a);
  for (int64_t v = 0; v < vertices; ++v) {
    if (normals) glNormal3fv(list->normals + 3 * v);
    if (texcoords) glTexCoord2fv(list->texcoords + 2 * v);
    // Replaces the colour input, including its alpha, since glColor3fv sets alpha to 1.
    if (colours) glColor3fv(list->colours + 3 * v);
    glVertex3fv(list->positions + 3 * v);
  }
  glEnd();
  return 1;
}

}  // namespace mainfx
