#include "openglrender.h"

#include <GL/gl.h>

#include <cstdio>

#include "camera.h"

namespace mainfx {

// ReadCamera takes the seven camera inputs in declaration order.
static_assert(OpenGLRender::kFov == OpenGLRender::kScaleWidth + 6);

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
  ApplyCamera(ReadCamera(*this, kScaleWidth, 2.666666666666666666f));
  glPushMatrix();
  glPushAttrib(kAllAttributeBits);
  return 1;
}

void OpenGLRender::postRender() {
  glPopAttrib();
  glPopMatrix();
}

}  // namespace mainfx
