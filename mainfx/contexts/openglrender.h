// "openglrender": the rendering context that draws into the window's back
// buffer. Its render clears, sets the camera and saves the model-view matrix
// and all attributes; its postRender restores them, so nothing its effects
// change leaks out of it.
#ifndef MAINFX_CONTEXTS_OPENGLRENDER_H
#define MAINFX_CONTEXTS_OPENGLRENDER_H

#include "framework/effectbase.h"

namespace mainfx {

class OpenGLRender : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kScaleWidth = 0,    // float "2.666666666666666666": width the 2D camera shows
    kScaleHeight = 1,   // float "2": height the 2D camera shows
    kCameraPos = 2,     // vector "0 0 1"
    kCameraTarget = 3,  // vector "0 0 0"
    kCameraUp = 4,      // vector "0 1 0"
    kCamera = 5,        // enum(2d,3d) "2d"
    kFov = 6,           // float "60": vertical field of view, degrees
    kClear = 7,         // enum(none,all,color,zbuffer) "all"
  };
  enum Clear : int32_t { kClearNone = 0, kClearAll = 1, kClearColor = 2, kClearDepth = 3 };

  // Writes "thiscontext =<this context>  parentcontext=<parent context>" to
  // the standard output, without a line end; succeeds.
  int32_t init(FxHostServices* hostServices) override;
  // Clears by "clear", applies the camera, then pushes the model-view matrix
  // and all attributes. Returns 1.
  int32_t render(float time, int32_t unused) override;
  // Pops the attributes and the matrix.
  void postRender() override;
};

}  // namespace mainfx
#endif  // MAINFX_CONTEXTS_OPENGLRENDER_H
