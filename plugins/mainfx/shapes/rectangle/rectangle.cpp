#include "rectangle.h"

#include <GL/gl.h>

#include "mainfx/properties.h"
#include "plugins/mainfx/common/viewaxes.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace {
namespace P = props::rectangle;
}  // namespace

int32_t Rectangle::render(float, int32_t) {
  const float r = float(1.0 - in(P::kSoftness));
  // The axes come from the matrix as it is before the translation and rotation.
  const ViewAxes axes = ReadViewAxes();
  const FxVector position = in(P::kPosition);
  const double w = in(P::kWidth), h = in(P::kHeight);
  const FxRGBA center = in(P::kCentercol);
  const FxRGBA border = in(P::kBordercol);

  glPushMatrix();
  glTranslatef(position.x, position.y, position.z);
  glRotatef(in(P::kRotation), axes.view.x, axes.view.y, axes.view.z);
  glDisable(GL_DEPTH_TEST);
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);

  const fx::Vec3 origin{0, 0, 0};
  auto vertex = [&](double x, double y) {
    fx::Vec3 p = PointOnBillboard(origin, axes, x, y);
    glVertex3fv(&p.x);
  };
  // Corners counter-clockwise from the lower left, as multiples of (w, h).
  static const int kCorners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

  glColor4fv(&center.r);
  glBegin(GL_QUADS);
  for (int c = 0; c < 4; ++c) vertex(kCorners[c][0] * r * w, kCorners[c][1] * r * h);
  glEnd();

  glBegin(GL_QUAD_STRIP);
  for (const auto& c : kCorners) {  // the fifth corner closes the ring
    glColor4fv(&border.r);
    vertex(c[0] * w, c[1] * h);
    glColor4fv(&center.r);
    vertex(c[0] * r * w, c[1] * r * h);
  }
  glEnd();
  glPopMatrix();
  return 1;
}

}  // namespace mainfx
