#include "opengltexture.h"

#include <GL/gl.h>

#include "camera.h"

namespace mainfx {

// ReadCamera takes the seven camera inputs in declaration order.
static_assert(OpenGLTexture::kFov == OpenGLTexture::kScaleWidth + 6);

int32_t OpenGLTexture::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  GLuint name = 0;
  glGenTextures(1, &name);
  texture_ = name;
  out<FxImageValue>(kTexture, texture_);
  return 1;
}

int32_t OpenGLTexture::render(float, int32_t) {
  glPushMatrix();
  glPushAttrib(kAllAttributeBits);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, in<int32_t>(kWidth, 256), in<int32_t>(kHeight, 256));
  CameraSettings camera = ReadCamera(*this, kScaleWidth, 2);
  camera.flipX = in<int32_t>(kFlipX, 0) != 0;
  ApplyCamera(camera);  // the 3D camera reads the viewport set above
  return 1;
}

void OpenGLTexture::postRender() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glReadBuffer(GL_BACK);
  glFlush();
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, in<int32_t>(kWidth, 256), in<int32_t>(kHeight, 256), 0);
  // A size the window or the implementation cannot take leaves the texture as
  // the implementation makes it; the error is not reported.
  glGetError();
  glDisable(GL_TEXTURE_2D);
  glPopAttrib();
  glPopMatrix();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace mainfx
