#include "oval.h"

#include <GL/gl.h>

#include <cmath>

#include "framework/blendmode.h"
#include "viewaxes.h"

namespace mainfx {

namespace {
constexpr double kPi = 3.141592653589793;
}

int32_t Oval::render(float, int32_t) {
  const ViewAxes axes = ReadViewAxes();
  const float r = float(1.0 - in<float>(kSoftness, 0.1f));
  const FxVector position = in<FxVector>(kPosition);
  const float width = in<float>(kWidth, 1), height = in<float>(kHeight, 1);
  const FxRGBA center = in<FxRGBA>(kCenterCol, {1, 1, 1, 1});
  const FxRGBA border = in<FxRGBA>(kBorderCol);
  const int64_t segments = in<int32_t>(kSegments, 32);

  glDisable(GL_DEPTH_TEST);
  fx::ApplyBlendMode(in<int32_t>(kBlendMode, fx::kBlendNone), in<int32_t>(kColorMask, fx::kMaskAll), 0.5f);
  if (in<int32_t>(kDepthTest, 0)) glEnable(GL_DEPTH_TEST);
  // Zero segments has no angle step; fewer than zero leaves the fan with its
  // centre only. Either way there is nothing to see.
  if (segments < 1) return 1;

  auto rim = [&](int64_t i, double scale) {
    double a = 2.0 * double(i) * kPi / double(segments);
    return PointOnBillboard(position, axes, std::cos(a) * width * scale, std::sin(a) * height * scale);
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
