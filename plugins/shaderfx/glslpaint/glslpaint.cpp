/*
 * Turns the left, bottom, width and height fractions into a pixel rectangle of the current
 * viewport, records the blend settings in members, and passes both rectangles to drawPass.
 */
#include "glslpaint.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "shaderfx/properties.h"

namespace shaderfx {

namespace {
namespace P = props::glslpaint;
}  // namespace

int32_t GlslPaint::render(float time, int32_t) {
  refreshProgram();
  advance(time);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const PixelRect whole{viewport[0], viewport[1], viewport[2], viewport[3]};
  // The painted rectangle, in whole pixels inside the viewport.
  auto at = [](float fraction, int size) {
    return int(std::lround(std::clamp(double(fraction), 0.0, 1.0) * size));
  };
  const int x0 = at(in(P::kLeft), whole.width), y0 = at(in(P::kBottom), whole.height);
  // The far edges are rounded, not the size, so abutting rectangles share an edge. In 64 pixels,
  // left 0.75 with width 1 runs from 48 to 64 after clamping.
  const int x1 = at(in(P::kLeft) + in(P::kWidth), whole.width);
  const int y1 = at(in(P::kBottom) + in(P::kHeight), whole.height);
  const PixelRect area{whole.x + x0, whole.y + y0, x1 - x0, y1 - y0};
  applyBlend_ = true;
  blendMode_ = in(P::kBlendmode);
  colorMask_ = in(P::kColormask);
  alphaRef_ = in(P::kAlpharef);
  drawPass(time, area, whole);
  return 1;
}

}  // namespace shaderfx
