/*
 * Draws one quad in immediate mode and leaves the GL state it sets in place.
 */
#include "flash.h"

#include <GL/gl.h>

#include "mainfx/properties.h"

namespace mainfx {

namespace {
namespace P = props::flash;
}  // namespace

int32_t Flash::render(float, int32_t) {
  const FxRGBA c = in(P::kColor);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // GL_SRC_ALPHA weights the colour, so alpha goes in inverted: 0.25 gives 0.75.
  glColor4f(c.r, c.g, c.b, float(1.0 - c.a));
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
  glBegin(GL_QUADS);
  glVertex3f(-5, -5, 0);
  glVertex3f(5, -5, 0);
  glVertex3f(5, 5, 0);
  glVertex3f(-5, 5, 0);
  glEnd();
  return 1;
}

}  // namespace mainfx
