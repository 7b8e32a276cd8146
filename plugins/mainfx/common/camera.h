// camera.h - the 2D and 3D cameras of the two rendering contexts.
//
// The 2D camera looks down the z axis at the plane z = 0 from the distance at
// which a perspective of vertical angle fov shows exactly scaleheight units
// vertically and, with aspect scalewidth / scaleheight, exactly scalewidth
// horizontally, whatever the viewport's shape. The 3D camera is a look-at
// camera whose aspect is the viewport's.
#ifndef PLUGINS_MAINFX_COMMON_CAMERA_H
#define PLUGINS_MAINFX_COMMON_CAMERA_H

#include "vintra/effectbase.h"
#include "vintra/records.h"

namespace mainfx {

struct CameraSettings {
  float scaleWidth = 2, scaleHeight = 2;                     // what the 2D camera shows at z = 0
  FxVector position{0, 0, 1}, target{0, 0, 0}, up{0, 1, 0};  // the 3D camera
  int32_t mode = 0;                                          // 0 the 2D camera, 1 the 3D camera
  float fov = 60;                                            // vertical field of view, degrees
  bool flipX = false;                                        // mirror left to right
};

// Every attribute group of the fixed-function pipeline: what a context saves
// before its children and restores after them.
constexpr unsigned kAllAttributeBits = 0xfffff;

// The seven camera inputs that both contexts declare: scalewidth, scaleheight,
// camerapos, cameratarget, cameraup, camera, fov (each context's own constants
// from mainfx/properties.h).
struct CameraInputs {
  fx::In<float> scaleWidth, scaleHeight;
  fx::In<FxVector> position, target, up;
  fx::In<int32_t> mode;
  fx::In<float> fov;
};

// Reads the camera inputs; unbound ones take their declared defaults.
CameraSettings ReadCamera(const fx::EffectBase& effect, const CameraInputs& inputs);

// Distance of the 2D camera from the plane z = 0:
// scaleHeight / (2 · tan(fov in radians / 2)), in double precision.
double CameraDistance2D(float scaleHeight, float fov);

// Loads the projection matrix (identity, then the perspective, then the
// mirror when flipX) and the model-view matrix (identity, then the camera's
// placement), leaving the model-view matrix selected. Any mode other than 1
// is the 2D camera. The 3D camera's aspect comes from the current viewport.
void ApplyCamera(const CameraSettings& camera);

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_CAMERA_H
