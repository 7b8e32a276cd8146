/*
 * Draws a geometry list one vertex at a time, as filled triangles or quads or as their outlines.
 * render sets blending, surface state, colour and transform, then settles once which attributes go
 * along, and Send passes them on for each vertex. The transform multiplies the current matrix, and
 * render does not pop it.
 */
#include "geomdraw.h"
#include "surface_state.h"

#include <GL/gl.h>

#include "mainfx/properties.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace P = mainfx::props::geomdraw;

namespace {


// Which per-vertex attributes go with each position.
struct Attributes {
  const float* normals;
  const float* texcoords;
  const float* colours;
};

inline void Send(const FxGeomList& list, const Attributes& a, int64_t v) {
  if (a.normals) glNormal3fv(a.normals + 3 * v);
  if (a.texcoords) glTexCoord2fv(a.texcoords + 2 * v);
  if (a.colours) glColor3fv(a.colours + 3 * v);
  // The position goes last because glVertex emits the vertex with whatever normal, texture
  // coordinate and colour are current.
  glVertex3fv(list.positions + 3 * v);
}

}  // namespace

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
  // OpenGL applies the latest call first: vertices turn about x, then y, then z, and only then
  // move by position.
  glRotatef(rotation.z, 0, 0, 1);
  glRotatef(rotation.y, 0, 1, 0);
  glRotatef(rotation.x, 1, 0, 0);

  const int64_t vertices = FxGeomVertexCount(list);
  if (vertices == 0 || !list->positions) return 1;
  const bool quads = list->flags & FX_GEOM_QUADS;
  const bool wire = in(P::kFillmode) == 1;
  Attributes a{};
  if (quads || wire)
    a.normals = mapping == kSpherical && (list->flags & FX_GEOM_NORMALS) ? list->normals : nullptr;
  else
    a.normals = list->normals;
  a.texcoords = mapping == kUV && (list->flags & FX_GEOM_TEXCOORDS) ? list->texcoords : nullptr;
  // List colours replace the diffuse colour, and glColor3fv also sets alpha to 1.
  a.colours = (list->flags & FX_GEOM_COLOURS) ? list->colours : nullptr;

  if (!wire) {
    glBegin(quads ? GL_QUADS : GL_TRIANGLES);
    for (int64_t v = 0; v < vertices; ++v) Send(*list, a, v);
    glEnd();
    return 1;
  }
  const int64_t corners = quads ? 4 : 3;
  glBegin(GL_LINES);
  for (int64_t first = 0; first < vertices; first += corners) {
    for (int64_t k = 0; k < corners; ++k) {
      Send(*list, a, first + k);
      Send(*list, a, first + (k + 1) % corners);
    }
  }
  glEnd();
  return 1;
}

}  // namespace mainfx
