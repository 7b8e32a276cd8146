/*
 * Turns camera inputs into the fixed-function matrices. ReadCamera gathers the inputs into a
 * CameraSettings, and ApplyCamera loads projection, then model-view, from it. For the 2D camera,
 * CameraDistance2D supplies both the clip range and the pull-back, so the two stay consistent.
 * ApplyCamera needs a current GL context.
 */
#include "camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace mainfx {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kOver360 = 0.002777777777777778;
}  // namespace

double CameraDistance2D(float scaleHeight, float fov) {
  // Degrees to half the angle in radians: fov 60 gives 0.5236, whose tangent is 0.577, so
  // scaleHeight 2 yields a distance of 2 / 1.155 = 1.732.
  double halfAngle = double(fov) * 2 * kPi * kOver360 * 0.5;
  return double(scaleHeight) / (2 * std::tan(halfAngle));
}

void ApplyCamera(const CameraSettings& camera) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (camera.mode == 1) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluPerspective(camera.fov, double(viewport[2]) / double(viewport[3]), 0.1, 100);
    // Mirroring reverses the on-screen winding of triangles, which matters to face culling.
    if (camera.flipX) glScalef(-1, 1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(camera.position.x, camera.position.y, camera.position.z, camera.target.x,
              camera.target.y, camera.target.z, camera.up.x, camera.up.y, camera.up.z);
    return;
  }
  double d = CameraDistance2D(camera.scaleHeight, camera.fov);
  float nearBase = float(d);
  // Clip planes scale with d, keeping z = 0 between them at any scale: d = 1.732 gives about 0.173
  // to 173.
  gluPerspective(camera.fov, double(camera.scaleWidth) / double(camera.scaleHeight), nearBase * 0.1,
                 d * 100);
  if (camera.flipX) glScalef(-1, 1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -float(d));
}

CameraSettings ReadCamera(const fx::EffectBase& effect, const CameraInputs& inputs) {
  // flipX is not among the inputs and stays false until the caller sets it.
  CameraSettings camera;
  camera.scaleWidth = effect.in(inputs.scaleWidth);
  camera.scaleHeight = effect.in(inputs.scaleHeight);
  camera.position = effect.in(inputs.position);
  camera.target = effect.in(inputs.target);
  camera.up = effect.in(inputs.up);
  camera.mode = effect.in(inputs.mode);
  camera.fov = effect.in(inputs.fov);
  return camera;
}

}  // namespace mainfx
