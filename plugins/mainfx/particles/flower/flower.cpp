/*
 * Draws a textured triangle fan whose rim moves in and out with the first bytes of a pixmap's
 * pixels. render sets the OpenGL state and walks the rim vertices, calling FlowerRim for the
 * radius factor of each; FlowerRim reads the pixmap through Wrapped, which keeps rows and columns
 * inside it.
 */
#include "flower.h"

#include <GL/gl.h>

#include <cmath>

#include "mainfx/properties.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace P = props::flower;

namespace {

constexpr double kPi = 3.141592653589793;

// trunc(x) masked with `mask`, as the 32-bit original's integer AND did for
// negative values too; rows too large or not numbers read 0.
int64_t Wrapped(double x, int64_t mask) {
  // The bound sits just under 2^63, past which the cast would be undefined; the negated test also
  // catches NaN.
  if (!(std::fabs(x) < 9.2e18)) return 0;
  return int64_t(std::trunc(x)) & mask;
}

}  // namespace

double FlowerRim(const VioPixmap& pixmap, int32_t i, int32_t n, float time, float speed) {
  const int64_t W = pixmap.width, H = pixmap.height;
  auto sample = [&](double row, int64_t column) {
    const int64_t r = Wrapped(row, H - 1);
    return pixmap.pixels[size_t((r * W + column) * 4)] * double(0.003921569f);
  };
  const double d = (double(time) + 0.5) * speed;
  const double e = d - 0.5, h = d + 0.5;
  // An infinite e would give NaN here and carry it into the vertices.
  const double f = std::isfinite(e) ? e - std::trunc(e) : 0;
  const double step = double(W) / double(n - 1);
  // With W = 4 and n = 5 the step is 1, so a runs 0, 1, 2, 3, 0 and b runs 0, 3, 2, 1, 0; the last
  // vertex gets the radius of the first.
  const int64_t a = Wrapped(i * step, W - 1), b = Wrapped(-i * step, W - 1);
  const double A = f * sample(h, a) + (1 - f) * sample(e, a);
  const double B = (1 - f) * sample(-e, b) + f * sample(-h, b);
  return A * B;
}

int32_t Flower::render(float time, int32_t) {
  const VioPixmap* pixmap = in(P::kMultiplier);
  if (!pixmap || !pixmap->pixels || pixmap->width < 1 || pixmap->height < 1) return 0;
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  if (in(P::kDepthtest))
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  const int32_t n = in(P::kSegment);
  if (n < 2) return 1;  // no angle step: nothing to draw

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, in(P::kImage));
  const FxRGBA color = in(P::kColor);
  glColor4f(color.r, color.g, color.b, color.a);
  const FxVector c = in(P::kPosition);
  const double radius = in(P::kRadius), speed = in(P::kSpeed);
  glBegin(GL_TRIANGLE_FAN);
  glTexCoord2f(0, 0);
  glVertex3f(c.x, c.y, c.z);
  for (int32_t i = 0; i < n; ++i) {
    const double rim = radius * FlowerRim(*pixmap, i, n, time, float(speed));
    // i = n - 1 gives the full turn, which closes the fan.
    const double angle = 2 * kPi * i / (n - 1);
    glTexCoord2f(0.9f, 0);
    glVertex3f(float(c.x + rim * std::cos(angle)), float(c.y + rim * std::sin(angle)), c.z);
  }
  glEnd();
  return 1;
}

}  // namespace mainfx
