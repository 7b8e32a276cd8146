// "glslbuffer": renders a fragment shader into an off-screen buffer (the viewport's size times
// `scale`, or a fixed size; 8 bits or 32-bit floats per component) and publishes the latest
// frame as its output `texture`, for other shaders' channels. A channel of kind `self` reads the
// buffer's previous frame (feedback): the buffer keeps two textures and draws into one while the
// other holds the frame before. A new or resized buffer starts out zero.
#ifndef PLUGINS_SHADERFX_GLSLBUFFER_GLSLBUFFER_H
#define PLUGINS_SHADERFX_GLSLBUFFER_GLSLBUFFER_H

#include "plugins/shaderfx/common/shader_pass.h"

namespace shaderfx {

class GlslBuffer : public ShaderPass {
 public:
  ~GlslBuffer() override;
  int32_t init(FxHostServices* host) override;
  // Draws one frame into the buffer; returns 1.
  int32_t render(float time, int32_t unused) override;

 protected:
  bool hasOwnFrame() const override { return true; }
  unsigned ownPreviousFrame(int& width, int& height) const override;

 private:
  // Makes both textures `width` x `height` in `format` (cleared), when they are not already.
  void allocate(int width, int height, int32_t format);

  unsigned framebuffer_ = 0;
  unsigned textures_[2] = {0, 0};
  int current_ = 0;  // the texture the next frame is drawn into
  int width_ = 0, height_ = 0;
  int32_t format_ = -1;
};

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_GLSLBUFFER_GLSLBUFFER_H
