/*
 * Turns a drawer's mapping, texture, depth and cull inputs into GL state; with kNone the texture
 * state stays as it was.
 */
#include "surface_state.h"

#include <GL/gl.h>

#include "vintra/sphere_map.h"

namespace mainfx {

void ApplySurfaceState(int32_t mapping, uint32_t texture, bool depthTest, int32_t cull) {
  if (mapping != kNone) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (mapping == kSpherical) fx::EnableSphereMapping();
  }
  if (depthTest)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  static const GLenum kCullFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
  // The range check also guards the table index: kCullBack (2) reads entry 1, GL_BACK.
  if (cull >= kCullFront && cull <= kCullAll) {
    glEnable(GL_CULL_FACE);
    glCullFace(kCullFaces[cull - 1]);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

}  // namespace mainfx
