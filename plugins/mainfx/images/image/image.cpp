/*
 * Sets blending, texture and colour, then draws the quad under a pushed matrix, so the rotation
 * does not reach later drawing; blending and the disabled depth test stay set.
 */
#include "image.h"

#include <GL/gl.h>

#include "mainfx/properties.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace {
namespace P = props::image;
}  // namespace

int32_t Image::render(float, int32_t) {
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  glBindTexture(GL_TEXTURE_2D, in(P::kImage));
  const FxRGBA fill = in(P::kFillcolor);
  // Reads four floats starting at r, so FxRGBA must keep r, g, b, a adjacent.
  glColor4fv(&fill.r);

  glPushMatrix();
  glRotatef(in(P::kRotation), 0, 0, 1);
  const FxVector p = in(P::kPosition);
  const double halfW = in(P::kWidth) / 2.0, halfH = in(P::kHeight) / 2.0;
  const FxVector offset = in(P::kUvoffset);
  const FxVector repeat = in(P::kUvrepeat);
  // Corners counter-clockwise from the lower left: (u, v) is also the sign
  // of the corner's offset from the centre.
  static const int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_QUADS);
  for (const auto& c : kCorners) {
    // Offset 0.25 with repeat 2 runs from 0.5 to 2.5.
    glTexCoord2f(float((double(offset.x) + c[0]) * repeat.x),
                 float((double(offset.y) + c[1]) * repeat.y));
    // Maps 0 and 1 to -1 and +1.
    glVertex3f(float(p.x + (2 * c[0] - 1) * halfW), float(p.y + (2 * c[1] - 1) * halfH), p.z);
  }
  glEnd();
  glPopMatrix();
  glDisable(GL_TEXTURE_2D);
  return 1;
}

}  // namespace mainfx
