#include "opengltexture.h"

#include <GL/gl.h>

#include "plugins/mainfx/common/camera.h"
#include "mainfx/properties.h"

namespace mainfx {

namespace {
namespace P = props::opengltexture;
}  // namespace

int32_t OpenGLTexture::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  GLuint name = 0;
  glGenTextures(1, &name);
  texture_ = name;
  out(P::kTexture, texture_);
  return 1;
}

int32_t OpenGLTexture::render(float, int32_t) {
  glPushMatrix();
  glPushAttrib(kAllAttributeBits);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, in(P::kWidth), in(P::kHeight));
  CameraSettings camera = ReadCamera(*this, {P::kScalewidth, P::kScaleheight, P::kCamerapos,
                                             P::kCameratarget, P::kCameraup, P::kCamera, P::kFov});
  camera.flipX = in(P::kFlipx) != 0;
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
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, in(P::kWidth), in(P::kHeight), 0);
  // A size the window or the implementation cannot take leaves the texture as
  // the implementation makes it; the error is not reported.
  glGetError();
  glDisable(GL_TEXTURE_2D);
  glPopAttrib();
  glPopMatrix();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace mainfx
