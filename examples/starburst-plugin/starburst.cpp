// "starburst": drawing the star (starburst.h declares the effect, starburst.xml its inputs and
// class).
#include "starburst.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "starburst/properties.h"
#include "vintra/blendmode.h"

namespace starburst {

namespace P = starburst::props::starburst;

int32_t Starburst::render(float time, int32_t /*unused*/) {
  const int rays = std::clamp(in(P::kRays), 3, 360);
  const float radius = in(P::kRadius);
  // Whole turns are dropped while the value is still a double: spin 90 at time 5 gives 450, which
  // becomes 90. A negative spin keeps its sign.
  const double turn = std::fmod(double(in(P::kSpin)) * time, 360.0);
  const FxVector c = in(P::kPosition);
  const FxRGBA inner = in(P::kInnercol), outer = in(P::kOutercol);

  fx::ApplyBlendMode(in(P::kBlendmode), fx::kMaskAll, 0.5f);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glBegin(GL_TRIANGLES);
  // Each ray reaches 0.3 of a step to either side of its axis: 6 rays stand 60 degrees apart, each
  // 36 wide with gaps of 24.
  const double step = 2.0 * std::numbers::pi / rays, half = 0.3 * step;
  for (int i = 0; i < rays; ++i) {
    const double a = turn * std::numbers::pi / 180.0 + i * step;
    // Odd rays get 55 percent of the radius. With an odd count the last and first rays are both
    // long and stand side by side.
    const double length = (i % 2 == 0 ? 1.0 : 0.55) * radius;
    glColor4f(inner.r, inner.g, inner.b, inner.a);
    glVertex3f(c.x, c.y, c.z);
    glColor4f(outer.r, outer.g, outer.b, outer.a);
    glVertex3f(float(c.x + length * std::cos(a - half)), float(c.y + length * std::sin(a - half)),
               c.z);
    glVertex3f(float(c.x + length * std::cos(a + half)), float(c.y + length * std::sin(a + half)),
               c.z);
  }
  glEnd();
  out(P::kAngle, float(turn));
  return 1;
}

}  // namespace starburst
