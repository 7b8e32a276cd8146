#include "line.h"

#include <GL/gl.h>

#include "mainfx/properties.h"
#include "vintra/blendmode.h"
#include "vintra/math3d.h"

namespace mainfx {

namespace {

namespace P = props::line;

// end + offset · scale
fx::Vec3 OffsetPoint(const fx::Vec3& end, const fx::Vec3& offset, float scale) {
  fx::Vec3 p;
  fx::VecScale(p, offset, scale);
  fx::VecAdd(p, end, p);
  return p;
}

fx::Vec3 Negated(const fx::Vec3& v) { return {-v.x, -v.y, -v.z}; }

}  // namespace

int32_t Line::render(float, int32_t) {
  const float r = float(1.0 - in(P::kSoftness));
  const float w = in(P::kWidth);
  const FxRGBA center = in(P::kCentercol);
  const FxRGBA border = in(P::kBordercol);
  glDisable(GL_DEPTH_TEST);

  fx::Matrix4 m;
  glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
  glPushMatrix();
  glLoadIdentity();
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);

  fx::Vec3 a, b, d;
  fx::TransformPoint(a, in(P::kFrom), m);
  fx::TransformPoint(b, in(P::kTo), m);
  fx::VecSub(d, b, a);
  d.z = 0;
  fx::VecNormalize(d, d);  // zero when the ends meet on screen
  if (d.x != 0 || d.y != 0) {
    const fx::Vec3 n{-d.y, d.x, 0};
    const float inner = float(double(r) * w);
    // The outline: the tip at A, A's left side, B's left side, the tip at B,
    // B's right side, A's right side.
    const fx::Vec3* ends[6] = {&a, &a, &b, &b, &b, &a};
    const fx::Vec3 offsets[6] = {Negated(d), n, n, d, Negated(n), Negated(n)};

    glColor4fv(&center.r);
    glBegin(GL_POLYGON);
    for (int k = 0; k < 6; ++k) {
      fx::Vec3 p = OffsetPoint(*ends[k], offsets[k], inner);
      glVertex3fv(&p.x);
    }
    glEnd();

    glBegin(GL_QUAD_STRIP);
    for (int k = 0; k <= 6; ++k) {  // back to the tip at A to close the band
      const int j = k % 6;
      fx::Vec3 innerPoint = OffsetPoint(*ends[j], offsets[j], inner);
      fx::Vec3 outerPoint = OffsetPoint(*ends[j], offsets[j], w);
      glColor4fv(&center.r);
      glVertex3fv(&innerPoint.x);
      glColor4fv(&border.r);
      glVertex3fv(&outerPoint.x);
    }
    glEnd();
  }
  glPopMatrix();
  return 1;
}

}  // namespace mainfx
