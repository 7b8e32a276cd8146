/*
 * Sets up sphere-map texture coordinate generation, on the active unit or as an added layer on the
 * second.
 */
#include "vintra/sphere_map.h"

#include <GL/gl.h>

namespace fx {

namespace {
constexpr unsigned kTexture0 = 0x84C0;  // GL_TEXTURE0_ARB
constexpr unsigned kTexture1 = 0x84C1;  // GL_TEXTURE1_ARB
}  // namespace

void EnableSphereMapping() {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

void AddSphereMapOnSecondUnit(ActiveTextureProc activeTexture, uint32_t texture) {
  // The calls below act on the active unit, so the switch must come first.
  activeTexture(kTexture1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  EnableSphereMapping();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  // Later texture calls reach the first unit again.
  activeTexture(kTexture0);
}

}  // namespace fx
