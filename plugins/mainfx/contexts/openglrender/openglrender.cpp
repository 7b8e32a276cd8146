/*
 * render() clears the chosen buffers, applies the camera and pushes matrix and attributes;
 * postRender() pops both, so each render() needs one.
 */
#include "openglrender.h"

#include <GL/gl.h>

#include "plugins/mainfx/common/camera.h"
#include "mainfx/properties.h"
#include "vintra/debug.h"

namespace mainfx {

namespace {
namespace P = props::openglrender;
}  // namespace

int32_t OpenGLRender::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  fx::DebugPrint("thiscontext =%p  parentcontext=%p\n", static_cast<void*>(thisContext),
                 static_cast<void*>(parentContext));
  return 1;
}

int32_t OpenGLRender::render(float, int32_t) {
  switch (in(P::kClear)) {
    case kClearAll: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
    case kClearColor: glClear(GL_COLOR_BUFFER_BIT); break;
    case kClearDepth: glClear(GL_DEPTH_BUFFER_BIT); break;
    default: break;  // none: the previous picture stays under the new drawing
  }
  ApplyCamera(ReadCamera(*this, {P::kScalewidth, P::kScaleheight, P::kCamerapos, P::kCameratarget,
                                 P::kCameraup, P::kCamera, P::kFov}));
  // Pushed after the camera is applied, so the camera's matrix outlives postRender().
  glPushMatrix();
  glPushAttrib(kAllAttributeBits);
  return 1;
}

int32_t OpenGLRender::stateReach(FxStateReach* reach) {
  const int32_t clear = in(P::kClear);
  // Depth-only and no clearing keep the earlier picture, so neither is reported as a clear.
  if (clear != kClearAll && clear != kClearColor) return 0;
  *reach = FxStateReach{FX_STATE_CLEARS, 0, nullptr};
  return 1;
}

void OpenGLRender::postRender() {
  // Attributes come back first, so a matrix mode saved with them selects the stack glPopMatrix
  // uses.
  glPopAttrib();
  glPopMatrix();
}

}  // namespace mainfx
