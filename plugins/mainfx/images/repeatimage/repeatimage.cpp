/*
 * Draws a run of textured quads in immediate mode, all inside one glBegin/glEnd pair. Blend, depth
 * and texture state is set first; then each copy gets its size, colour and centre from the shared
 * sampler, which receives both end values, the array input and the copy's place in the run.
 */
#include "repeatimage.h"

#include <GL/gl.h>

#include "mainfx/properties.h"
#include "plugins/mainfx/common/sampler.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace {
namespace P = props::repeatimage;
}  // namespace

int32_t RepeatImage::render(float, int32_t) {
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, in(P::kImage));

  const int64_t num = in(P::kNum);
  const FxVector firstPos = in(P::kFirstpos), lastPos = in(P::kLastpos);
  const FxRGBA firstColor = in(P::kFirstcolor);
  const FxRGBA lastColor = in(P::kLastcolor);
  const float firstSize = in(P::kFirstsize), lastSize = in(P::kLastsize);
  const FxArray* positions = in(P::kPositions);
  const FxArray* colors = in(P::kColors);
  const FxArray* sizes = in(P::kSizes);
  const double whmul = in(P::kWhmul);

  static const int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_QUADS);
  for (int64_t i = 0; i < num; ++i) {
    const SamplePosition at{i, num};
    const double s = SampleFloat(firstSize, lastSize, sizes, at);
    const FxRGBA c = SampleRGBA(firstColor, lastColor, colors, at);
    const FxVector p = SampleVector(firstPos, lastPos, positions, at);
    // The corner table doubles as texture coordinates, and 2k - 1 turns 0/1 into -1/+1. With s = 2
    // and whmul = 0.5, corner (0, 1) lies at (p.x - 1, p.y + 0.5).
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
