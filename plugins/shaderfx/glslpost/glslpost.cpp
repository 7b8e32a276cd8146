/*
 * Runs the shader pass over the full viewport: one rectangle serves drawPass as both target and
 * whole.
 */
#include "glslpost.h"

#include <GL/gl.h>

namespace shaderfx {

int32_t GlslPost::render(float time, int32_t) {
  refreshProgram();
  advance(time);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const PixelRect whole{viewport[0], viewport[1], viewport[2], viewport[3]};
  drawPass(time, whole, whole);
  return 1;
}

}  // namespace shaderfx
