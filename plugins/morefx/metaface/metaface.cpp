/*
 * Draws what ClipTriangles leaves of a geometry list, given a pixmap as a field, a threshold and a
 * matrix that turns with time. Each render refills kept_ and sends it to GL as one array of
 * triangles. init has to run first, in the same GL context, because it fetches the texture unit
 * selector shared by all instances; while that is null, render uses one texture only.
 */
#include "metaface.h"

#include <GL/gl.h>

#include "libs/violib/violib.h"
#include "morefx/properties.h"
#include "platform/window/gl_procs.h"
#include "vintra/blendmode.h"
#include "vintra/sphere_map.h"

namespace morefx {

namespace P = morefx::props::metaface;

namespace {

constexpr GLenum kTexture0 = 0x84C0;  // GL_TEXTURE0_ARB
constexpr GLenum kTexture1 = 0x84C1;  // GL_TEXTURE1_ARB

// The plug-in's selector of the active texture unit; every init writes the
// same value for the context it runs in.
FxpActiveTextureProc activeTexture = nullptr;

}  // namespace

int32_t Metaface::init(FxHostServices*) {
  activeTexture = fxp_gl_active_texture();
  return 1;
}

int32_t Metaface::render(float time, int32_t) {
  const FxGeomList* geom = in(P::kGeomlist);
  if (!geom) return 1;
  const float threshold = in(P::kThreshold);
  const VioPixmap* metamap = in(P::kMetamap);
  if (!metamap) return 1;

  const FxVector spin = in(P::kEnvrotation);
  fx::Matrix4 field;
  fx::MatrixIdentity(field);
  // Turns the field alone; the drawn geometry gets its own rotation from the GL matrix below.
  fx::MatrixFromEuler(field, time * spin.x, time * spin.y, time * spin.z);

  const int32_t blendmode = in(P::kBlendmode);
  if (blendmode != fx::kBlendNone)
    fx::ApplyBlendMode(blendmode, in(P::kColormask), in(P::kAlpharef));
  if (in(P::kDepthtest))
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);

  // Decided once, so that the second unit is switched off at the end exactly when it was set up
  // here.
  const bool multitexture = in(P::kMultitexture) && activeTexture;
  if (multitexture) {
    fx::AddSphereMapOnSecondUnit(activeTexture, in(P::kTexture2));
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, in(P::kTexture1));

  const FxVector position = in(P::kPosition), rotation = in(P::kRotation);
  glTranslatef(position.x, position.y, position.z);
  glRotatef(rotation.z, 0, 0, 1);
  glRotatef(rotation.y, 0, 1, 0);
  glRotatef(rotation.x, 1, 0, 0);

  const clip::FieldMap map{metamap->width, metamap->height, metamap->pixels};
  // The list's own flags say which arrays are filled.
  const float* normals = (geom->flags & FX_GEOM_NORMALS) ? geom->normals : nullptr;
  const float* texcoords = (geom->flags & FX_GEOM_TEXCOORDS) ? geom->texcoords : nullptr;
  clip::ClipTriangles(kept_, geom->count, geom->positions, normals, texcoords, field, map,
                      threshold);
  if (!kept_.empty()) {
    // This format enables all three arrays and reads tightly packed vertices of 2 + 3 + 3 = 8
    // floats, so the elements of kept_ must keep that layout.
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, kept_.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(kept_.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }

  // Ends with the first unit active again, so that later texture calls do not land on the second.
  if (multitexture) {
    activeTexture(kTexture1);
    glDisable(GL_TEXTURE_2D);
    activeTexture(kTexture0);
  }
  return 1;
}

}  // namespace morefx
