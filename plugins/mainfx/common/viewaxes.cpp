/*
 * Reads screen directions from the model-view matrix and offsets points along them.
 */
#include "viewaxes.h"

#include <GL/gl.h>

namespace mainfx {

ViewAxes ReadViewAxes() {
  ViewAxes a;
  glGetFloatv(GL_MODELVIEW_MATRIX, a.modelView.m);
  const float* m = a.modelView.m;
  // OpenGL stores matrices column by column, so steps of 4 walk along a row; under scaling the
  // axes are not unit length.
  a.right = {m[0], m[4], m[8]};
  a.up = {m[1], m[5], m[9]};
  a.view = {m[2], m[6], m[10]};
  return a;
}

fx::Vec3 PointOnBillboard(const fx::Vec3& origin, const ViewAxes& axes, double x, double y) {
  fx::Vec3 alongRight, alongUp, p;
  fx::VecScale(alongRight, axes.right, float(x));
  fx::VecScale(alongUp, axes.up, float(y));
  fx::VecAdd(p, origin, alongRight);
  fx::VecAdd(p, p, alongUp);
  return p;
}

}  // namespace mainfx
