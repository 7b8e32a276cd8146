/*
 * Draws a row of textured quads in one immediate-mode batch. For each index the sampler supplies
 * size, colour and centre, choosing separately for each between a connected array and the first
 * and last values, so arrays of different lengths can be combined. Texturing is switched off at
 * the end; the depth test stays disabled.
 */
#include "repeatimage.h"

#include <GL/gl.h>

#include "framework/blendmode.h"
#include "sampler.h"

namespace mainfx {

int32_t RepeatImage::render(float, int32_t) {
  fx::ApplyBlendMode(in<int32_t>(kBlendMode, fx::kBlendNone), in<int32_t>(kColorMask, fx::kMaskAll), 0.5f);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, in<FxImageValue>(kImage));

  const int64_t num = in<int32_t>(kNum, 8);
  const FxVector firstPos = in<FxVector>(kFirstPos), lastPos = in<FxVector>(kLastPos);
  const FxRGBA firstColor = in<FxRGBA>(kFirstColor, {1, 1, 1, 1});
  const FxRGBA lastColor = in<FxRGBA>(kLastColor, {1, 1, 1, 1});
  const float firstSize = in<float>(kFirstSize, 1), lastSize = in<float>(kLastSize, 1);
  const FxArray* positions = in<FxArray*>(kPositions);
  const FxArray* colors = in<FxArray*>(kColors);
  const FxArray* sizes = in<FxArray*>(kSizes);
  const double whmul = in<float>(kWHMul, 1);

  static const int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Texture and blending must be set before this, as GL accepts little but per-vertex calls until
  // glEnd.
  glBegin(GL_QUADS);
  for (int64_t i = 0; i < num; ++i) {
    const SamplePosition at{i, num};
    const double s = SampleFloat(firstSize, lastSize, sizes, at);
    const FxRGBA c = SampleRGBA(firstColor, lastColor, colors, at);
    const FxVector p = SampleVector(firstPos, lastPos, positions, at);
    // Size 2 with ratio 0.5 gives half extents 1 and 0.5.
    const double halfW = s / 2, halfH = s * whmul / 2;
    glColor4fv(&c.r);
    for (const auto& k : kCorners) {
      glTexCoord2f(float(k[0]), float(k[1]));
      glVertex3f(float(p.x + (2 * k[0] - 1) * halfW), float(p.y + (2 * k[1] - 1) * halfH), p.z);
    }
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
  return 1;
}

}  // namespace mainfx
