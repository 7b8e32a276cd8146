/*
 * Draws one textured quad from the effect's input properties in immediate mode; texturing is
 * switched off afterwards, while the disabled depth test stays that way for whatever draws next.
 */
#include "pantaline.h"

#include <GL/gl.h>

#include "extrafx/properties.h"
#include "vintra/blendmode.h"

namespace extrafx {

namespace P = extrafx::props::pantaline;

int32_t Pantaline::render(float, int32_t) {
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  glBindTexture(GL_TEXTURE_2D, in(P::kImage));

  const FxVector p = in(P::kPosition);
  // Half extents: width 2 and height 1 about the origin give corners (-1, -0.5) to (1, 0.5).
  const float hw = 0.5f * in(P::kWidth), hh = 0.5f * in(P::kHeight);
  glPushMatrix();
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(p.x - hw, p.y - hh, p.z);
  glTexCoord2f(1, 0);
  glVertex3f(p.x + hw, p.y - hh, p.z);
  glTexCoord2f(1, 1);
  glVertex3f(p.x + hw, p.y + hh, p.z);
  glTexCoord2f(0, 1);
  glVertex3f(p.x - hw, p.y + hh, p.z);
  glEnd();
  glPopMatrix();
  glDisable(GL_TEXTURE_2D);
  return 1;
}

}  // namespace extrafx
