/*
 * Draws one textured quad in immediate mode, with the rotation confined to a pushed matrix.
 * Texturing is switched off afterwards, while the fill colour, texture binding and disabled depth
 * test stay set.
 */
#include "image.h"

#include <GL/gl.h>

#include "framework/blendmode.h"

namespace mainfx {

int32_t Image::render(float, int32_t) {
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  fx::ApplyBlendMode(in<int32_t>(kBlendMode, fx::kBlendNone), in<int32_t>(kColorMask, fx::kMaskAll), 0.5f);
  glBindTexture(GL_TEXTURE_2D, in<FxImageValue>(kImage));
  const FxRGBA fill = in<FxRGBA>(kFillColor, {1, 1, 1, 1});
  glColor4fv(&fill.r);

  glPushMatrix();
  glRotatef(in<float>(kRotation), 0, 0, 1);
  const FxVector p = in<FxVector>(kPosition);
  const double halfW = in<float>(kWidth, 1) / 2.0, halfH = in<float>(kHeight, 1) / 2.0;
  const FxVector offset = in<FxVector>(kUVOffset);
  const FxVector repeat = in<FxVector>(kUVRepeat, {1, 1, 0});
  // Corners counter-clockwise from the lower left: (u, v) is also the sign
  // of the corner's offset from the centre.
  static const int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_QUADS);
  for (const auto& c : kCorners) {
    // The repeat scales the offset too: offset 0.25 with repeat 2 runs from 0.5 to 2.5.
    glTexCoord2f(float((double(offset.x) + c[0]) * repeat.x), float((double(offset.y) + c[1]) * repeat.y));
    // Maps corner 0 or 1 to -1 or 1: centre 3 and width 4 give x from 1 to 5.
    glVertex3f(float(p.x + (2 * c[0] - 1) * halfW), float(p.y + (2 * c[1] - 1) * halfH), p.z);
  }
  glEnd();
  glPopMatrix();
  glDisable(GL_TEXTURE_2D);
  return 1;
}

}  // namespace mainfx
