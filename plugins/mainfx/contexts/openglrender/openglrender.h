// "openglrender": the rendering context that draws into the window's back
// buffer. Its render clears, sets the camera and saves the model-view matrix
// and all attributes; its postRender restores them, so nothing its effects
// change leaks out of it.
#ifndef PLUGINS_MAINFX_CONTEXTS_OPENGLRENDER_OPENGLRENDER_H
#define PLUGINS_MAINFX_CONTEXTS_OPENGLRENDER_OPENGLRENDER_H

#include "vintra/effectbase.h"

namespace mainfx {

class OpenGLRender : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::openglrender): the 2D camera shows "scalewidth" x
  // "scaleheight" units; the 3D one looks from "camerapos" to "cameratarget" with "fov" degrees
  // vertically; "clear" is one of the values below.
  enum Clear : int32_t { kClearNone = 0, kClearAll = 1, kClearColor = 2, kClearDepth = 3 };

  // Writes "thiscontext =<this context>  parentcontext=<parent context>" to
  // the standard output, ended by a line break only where the standard output
  // is a terminal (so that the next message starts on a line of its own);
  // succeeds.
  int32_t init(FxHostServices* hostServices) override;
  // Clears by "clear", applies the camera, then pushes the model-view matrix
  // and all attributes. Returns 1.
  int32_t render(float time, int32_t unused) override;
  // Pops the attributes and the matrix.
  void postRender() override;
  // "clear" all or color replaces the picture (FX_STATE_CLEARS); none and zbuffer draw over the
  // previous frame's (the declared FX_STATE_PICTURE). Read from "clear" as it is now.
  int32_t stateReach(FxStateReach* reach) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_CONTEXTS_OPENGLRENDER_OPENGLRENDER_H
