// Draws a shader into an off-screen texture and hands that texture out as the element's output.
// Two textures take turns, so the shader can read its previous frame while the next is written.
// Each render settles the size, allocates if needed, copies the picture, draws into the current
// texture, publishes it and then swaps the roles.
#define GL_GLEXT_PROTOTYPES 1
#include "glslbuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "shaderfx/properties.h"

namespace shaderfx {

namespace {
namespace P = props::glslbuffer;
constexpr int kLargest = 8192;  // pixels on a side
}  // namespace

GlslBuffer::~GlslBuffer() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (textures_[0]) glDeleteTextures(2, textures_);
}

int32_t GlslBuffer::init(FxHostServices* host) {
  if (!ShaderPass::init(host)) return 0;
  glGenFramebuffers(1, &framebuffer_);
  glGenTextures(2, textures_);
  // No texture is offered until the first render has filled one.
  out(P::kTexture, 0u);
  return 1;
}

// render flips current_ at its end, so during the next draw the other texture holds the last
// frame. Sampling the one being drawn into would be undefined.
unsigned GlslBuffer::ownPreviousFrame(int& width, int& height) const {
  width = width_;
  height = height_;
  return textures_[1 - current_];
}

void GlslBuffer::allocate(int width, int height, int32_t format) {
  if (width == width_ && height == height_ && format == format_) return;
  // Frame buffer bindings are not covered by glPushAttrib, so they are saved and put back
  // separately.
  GLint drawn = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
  for (unsigned texture : textures_) {
    glBindTexture(GL_TEXTURE_2D, texture);
    if (format == 1)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    // Both textures start as zeros, so a channel showing the previous frame reads transparent
    // black after a change of size or format.
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopAttrib();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  width_ = width;
  height_ = height;
  format_ = format;
  current_ = 0;
}

int32_t GlslBuffer::render(float time, int32_t) {
  refreshProgram();
  advance(time);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const PixelRect whole{viewport[0], viewport[1], viewport[2], viewport[3]};
  int width = in(P::kWidth), height = in(P::kHeight);
  // Size 0 follows the viewport: 1920 x 1080 at scale 0.5 gives 960 x 540. Other values use the
  // width and height inputs.
  if (in(P::kSize) == 0) {
    const double scale = std::clamp(double(in(P::kScale)), 0.0, 8.0);
    width = int(std::lround(whole.width * scale));
    height = int(std::lround(whole.height * scale));
  }
  // A scale of 0 still gives 1 x 1, and 1920 at scale 8 is cut from 15360 to 8192.
  width = std::clamp(width, 1, kLargest);
  height = std::clamp(height, 1, kLargest);
  allocate(width, height, in(P::kFormat));

  for (uint32_t c = 0; c < 4; ++c) {  // the picture is the context's, read before the switch
    const uint32_t kind = P::kChannel0kind.index + 4 * c;
    if (in<int32_t>(kind, 0) == kChannelPicture) copyPicture(whole);
  }
  GLint drawn = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[current_],
                         0);
  drawPass(time, PixelRect{0, 0, width, height}, whole);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  // Must come before the flip, or the output would be the older frame.
  out(P::kTexture, textures_[current_]);
  current_ = 1 - current_;
  return 1;
}

}  // namespace shaderfx
