#include "lineshape.h"

#include <GL/gl.h>

#include <new>

#include "mainfx/properties.h"
#include "plugins/mainfx/common/sampler.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace {

namespace P = props::lineshape;

constexpr int64_t kHeadroom = 10;

// p + offset · scale
fx::Vec3 Along(const fx::Vec3& p, const fx::Vec3& offset, double scale) {
  fx::Vec3 q;
  fx::VecScale(q, offset, float(scale));
  fx::VecAdd(q, p, q);
  return q;
}

// The screen direction from `from` to `to`: z is dropped before normalising.
// Points that are exactly equal, or that differ in depth only, give zero,
// which collapses the shape to the point there.
fx::Vec3 ScreenDirection(const fx::Vec3& from, const fx::Vec3& to) {
  if (fx::VecEqual(to, from)) return {0, 0, 0};
  fx::Vec3 d;
  fx::VecSub(d, to, from);
  d.z = 0;
  fx::VecNormalize(d, d);
  return d;
}

fx::Vec3 NormalOf(const fx::Vec3& d) { return {-d.y, d.x, 0}; }
fx::Vec3 Negated(const fx::Vec3& v) { return {-v.x, -v.y, -v.z}; }

void Color(const FxRGBA& c) { glColor4fv(&c.r); }
void Transparent(FxRGBA c) {
  c.a = 0;
  glColor4fv(&c.r);
}
void Vertex(const fx::Vec3& p) { glVertex3fv(&p.x); }

}  // namespace

bool LineShape::reserve(int64_t points) {
  if (points <= capacity_) return true;
  const int64_t size = points + kHeadroom;
  std::unique_ptr<fx::Vec3[]> p(new (std::nothrow) fx::Vec3[size]);
  std::unique_ptr<fx::Vec3[]> d(new (std::nothrow) fx::Vec3[size]);
  if (!p || !d) return false;  // the old buffers stay as they were
  points_ = std::move(p);
  directions_ = std::move(d);
  capacity_ = size;
  return true;
}

int32_t LineShape::render(float, int32_t) {
  const FxArray* vertices = ConnectedArray(in(P::kVertices));
  const int64_t n = vertices ? vertices->count : 0;
  if (n < 2) return 1;
  if (!reserve(n)) return 0;

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  fx::Matrix4 m;
  glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
  glPushMatrix();
  glLoadIdentity();
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);

  fx::Vec3* P = points_.get();
  fx::Vec3* D = directions_.get();
  for (int64_t i = 0; i < n; ++i) {
    const float* v = vertices->elements + 3 * i;
    fx::TransformPoint(P[i], fx::Vec3{v[0], v[1], v[2]}, m);
  }
  D[0] = ScreenDirection(P[0], P[1]);
  D[n - 1] = ScreenDirection(P[n - 2], P[n - 1]);
  for (int64_t i = 1; i < n - 1; ++i) D[i] = ScreenDirection(P[i - 1], P[i + 1]);

  const float r = float(1.0 - in(P::kSoftness));
  const float tailWidth = in(P::kTailwidth), headWidth = in(P::kHeadwidth);
  const FxRGBA tailColor = in(P::kTailcolor);
  const FxRGBA headColor = in(P::kHeadcolor);
  const FxArray* widths = in(P::kWidths);
  const FxArray* colors = in(P::kColors);
  auto widthAt = [&](int64_t i) { return SampleFloat(tailWidth, headWidth, widths, {i, n}); };
  auto colorAt = [&](int64_t i) { return SampleRGBA(tailColor, headColor, colors, {i, n}); };

  // The solid core, then a fringe on each side fading to transparent.
  glBegin(GL_QUAD_STRIP);
  for (int64_t i = 0; i < n; ++i) {
    const double inner = double(r) * widthAt(i);
    const fx::Vec3 N = NormalOf(D[i]);
    Color(colorAt(i));
    Vertex(Along(P[i], N, inner));
    Vertex(Along(P[i], N, -inner));
  }
  glEnd();
  for (double side : {1.0, -1.0}) {
    glBegin(GL_QUAD_STRIP);
    for (int64_t i = 0; i < n; ++i) {
      const float w = widthAt(i);
      const FxRGBA c = colorAt(i);
      const fx::Vec3 N = NormalOf(D[i]);
      Transparent(c);
      Vertex(Along(P[i], N, side * w));
      Color(c);
      Vertex(Along(P[i], N, side * r * w));
    }
    glEnd();
  }

  // Caps: a pointed solid triangle at each end, with a fringe round its tip.
  // The tail's tip points back along the line, the head's forward.
  struct Cap {
    fx::Vec3 p, n, tip;
    float w;
    FxRGBA c;
  };
  const Cap caps[2] = {
      {P[0], NormalOf(D[0]), Negated(D[0]), widthAt(0), colorAt(0)},
      {P[n - 1], NormalOf(D[n - 1]), D[n - 1], widthAt(n - 1), colorAt(n - 1)},
  };
  glBegin(GL_TRIANGLES);
  for (const Cap& cap : caps) {
    const double inner = double(r) * cap.w;
    Color(cap.c);
    Vertex(Along(cap.p, cap.n, -inner));
    Vertex(Along(cap.p, cap.tip, inner));
    Vertex(Along(cap.p, cap.n, inner));
  }
  glEnd();
  for (const Cap& cap : caps) {
    const fx::Vec3 offsets[3] = {Negated(cap.n), cap.tip, cap.n};
    glBegin(GL_QUAD_STRIP);
    for (const fx::Vec3& offset : offsets) {
      Transparent(cap.c);
      Vertex(Along(cap.p, offset, cap.w));
      Color(cap.c);
      Vertex(Along(cap.p, offset, double(r) * cap.w));
    }
    glEnd();
  }
  glPopMatrix();
  return 1;
}

}  // namespace mainfx
