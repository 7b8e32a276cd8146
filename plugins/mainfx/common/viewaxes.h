// viewaxes.h - the viewer's directions in model coordinates, for shapes that
// face the screen (billboards) whatever the model transform is.
#ifndef PLUGINS_MAINFX_COMMON_VIEWAXES_H
#define PLUGINS_MAINFX_COMMON_VIEWAXES_H

#include "vintra/math3d.h"

namespace mainfx {

struct ViewAxes {
  fx::Matrix4 modelView;  // as glGetFloatv(GL_MODELVIEW_MATRIX) gives it
  fx::Vec3 right;         // (M[0], M[4], M[8]): screen right in model coordinates
  fx::Vec3 up;            // (M[1], M[5], M[9]): screen up
  fx::Vec3 view;          // (M[2], M[6], M[10]): the view axis
};

// Reads the current model-view matrix and the axes it implies.
ViewAxes ReadViewAxes();

// origin + right·x + up·y, each step stored as a float as the helpers do.
fx::Vec3 PointOnBillboard(const fx::Vec3& origin, const ViewAxes& axes, double x, double y);

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_VIEWAXES_H
