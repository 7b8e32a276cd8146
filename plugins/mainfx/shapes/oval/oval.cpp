#include "oval.h"

#include <GL/gl.h>

#include <cmath>

#include "mainfx/properties.h"
#include "plugins/mainfx/common/viewaxes.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace {
constexpr double kPi = 3.141592653589793;
namespace P = props::oval;
}  // namespace

int32_t Oval::render(float, int32_t) {
  const ViewAxes axes = ReadViewAxes();
  const float r = float(1.0 - in(P::kSoftness));
  const FxVector position = in(P::kPosition);
  const float width = in(P::kWidth), height = in(P::kHeight);
  const FxRGBA center = in(P::kCentercol);
  const FxRGBA border = in(P::kBordercol);
  const int64_t segments = in(P::kSegments);

  glDisable(GL_DEPTH_TEST);
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  if (in(P::kDepthtest)) glEnable(GL_DEPTH_TEST);
  // Zero segments has no angle step; fewer than zero leaves the fan with its
  // centre only. Either way there is nothing to see.
  if (segments < 1) return 1;

  auto rim = [&](int64_t i, double scale) {
    double a = 2.0 * double(i) * kPi / double(segments);
    return PointOnBillboard(position, axes, std::cos(a) * width * scale,
                            std::sin(a) * height * scale);
  };
  glColor4fv(&center.r);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3fv(&position.x);
  for (int64_t i = 0; i <= segments; ++i) {  // the last rim vertex closes the fan
    fx::Vec3 p = rim(i, r);
    glVertex3fv(&p.x);
  }
  glEnd();

  glBegin(GL_QUAD_STRIP);
  for (int64_t i = 0; i <= segments; ++i) {
    fx::Vec3 inner = rim(i, r), outer = rim(i, 1.0);
    glColor4fv(&center.r);
    glVertex3fv(&inner.x);
    glColor4fv(&border.r);
    glVertex3fv(&outer.x);
  }
  glEnd();
  return 1;
}

}  // namespace mainfx
