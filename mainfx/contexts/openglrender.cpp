#include "openglrender.h"

#include <GL/gl.h>

#include <cstdio>

#include "camera.h"

namespace mainfx {

namespace {
// Every attribute group of the fixed-function pipeline.
constexpr GLbitfield kAllAttributes = 0xfffff;
}  // namespace

int32_t OpenGLRender::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  std::printf("thiscontext =%p  parentcontext=%p", static_cast<void*>(thisContext),
              static_cast<void*>(parentContext));
  return 1;
}

int32_t OpenGLRender::render(float, int32_t) {
  switch (in<int32_t>(kClear, kClearAll)) {
    case kClearAll: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
    case kClearColor: glClear(GL_COLOR_BUFFER_BIT); break;
    case kClearDepth: glClear(GL_DEPTH_BUFFER_BIT); break;
    default: break;  // none: the previous picture stays under the new drawing
  }
  CameraSettings camera;
  camera.scaleWidth = in<float>(kScaleWidth, 2.666666666666666666f);
  camera.scaleHeight = in<float>(kScaleHeight, 2);
  camera.position = in<FxVector>(kCameraPos, {0, 0, 1});
  camera.target = in<FxVector>(kCameraTarget, {0, 0, 0});
  camera.up = in<FxVector>(kCameraUp, {0, 1, 0});
  camera.mode = in<int32_t>(kCamera, 0);
  camera.fov = in<float>(kFov, 60);
  ApplyCamera(camera);
  glPushMatrix();
  glPushAttrib(kAllAttributes);
  return 1;
}

void OpenGLRender::postRender() {
  glPopAttrib();
  glPopMatrix();
}

}  // namespace mainfx
