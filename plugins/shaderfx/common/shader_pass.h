// shader_pass.h - what glslpaint, glslbuffer and glslpost share: the shader's source, its
// program, the playground's inputs, the numbered inputs and named uniforms, the four channels,
// and drawing one pass over a rectangle of the current frame buffer.
//
// The three types declare the same inputs first, in the same order (shaderfx.xml), so that the
// pass reads them by the same numbers; shader_pass.cpp checks that at compile time.
#ifndef PLUGINS_SHADERFX_COMMON_SHADER_PASS_H
#define PLUGINS_SHADERFX_COMMON_SHADER_PASS_H

#include <cstdint>
#include <string>
#include <vector>

#include "gl_program.h"
#include "uniform_bindings.h"
#include "vintra/effectbase.h"

namespace shaderfx {

// What a channel shows (the values of "channelNkind").
enum ChannelKind : int32_t { kChannelImage = 0, kChannelPicture, kChannelSelf, kChannelMusic };

// A rectangle of the frame buffer in pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class ShaderPass : public fx::EffectBase {
 public:
  ShaderPass();
  ~ShaderPass() override;

  // Reads the shader, compiles and links it; on failure tells the engine why (the file, the
  // author's line, the driver's text) and returns 0: a document error.
  int32_t init(FxHostServices* host) override;
  void start() override;
  // Mouse messages: 256 (move) and 257 (left button) give iMouse.
  void message(int32_t code, int32_t parameter) override;
  // How far back the pass's picture depends on its earlier renders: unbounded when a channel
  // shows this buffer's previous frame (`self`) or the shader reads iFrame (renders since the
  // element became active); one render when it reads iTimeDelta or iFrameRate; else none. The
  // picture a channel reads is this frame's, and the music the mixer's, whose players declare
  // their own reach. Without a program: the declared reach.
  int32_t stateReach(FxStateReach* reach) override;

 protected:
  // Whether a channel may show this pass's previous frame (glslbuffer).
  virtual bool hasOwnFrame() const { return false; }
  // The texture holding this pass's previous frame, and its size (glslbuffer).
  virtual unsigned ownPreviousFrame(int& width, int& height) const {
    width = height = 0;
    return 0;
  }

  // Recompiles when the shader's text changed since the last build (an input set in the
  // studio): a text that fails keeps the last good program and writes why on standard error.
  void refreshProgram();

  // Copies `area` of the frame buffer being drawn (the picture so far) into pictureTexture()
  // once for this render. Returns the texture.
  unsigned copyPicture(const PixelRect& area);

  // Draws the pass over `area` of the bound frame buffer with the shader's inputs for `time`
  // (the element's clock): iResolution is the area's size, fragCoord counts from its lower left
  // corner. `picture` is the area the picture channel shows (copied on first use). Leaves the
  // OpenGL state as found, except what `blend` (called after the program is bound) sets.
  void drawPass(float time, const PixelRect& area, const PixelRect& picture);

  // The frame counter and clock step of the current render; advance() moves them on.
  void advance(float time);

  bool programOk() const { return program_.ok(); }
  const std::string& shaderName() const { return shaderName_; }

  // Set by glslpaint before drawPass: applies its blend mode once the program is bound.
  bool applyBlend_ = false;
  int32_t blendMode_ = 0, colorMask_ = 15;
  float alphaRef_ = 0.5f;

 private:
  // The shader text and the name shown in messages; false with `error` when there is none.
  bool readSource(std::string& text, std::string& error);
  // Checks the channels and named uniforms against the program; false with `error`.
  bool checkProgram(std::string& error);
  void bindChannels(const PixelRect& picture, float time);
  void setUniforms(float time, const PixelRect& area);
  void fillMusic();

  GlProgram program_;
  GlslDialect dialect_ = GlslDialect::kCompat130;
  std::string builtText_;   // the text program_ was built from
  std::string failedText_;  // a later text that failed (reported once)
  std::string shaderName_;
  std::vector<UniformBinding> bindings_;
  std::string bindingsText_;

  unsigned samplers_[4] = {0, 0, 0, 0};
  unsigned pictureTexture_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool pictureCopied_ = false;
  unsigned musicTexture_ = 0;
  bool musicFilled_ = false;

  float lastTime_ = 0, timeDelta_ = 0;
  int frame_ = 0;
  bool started_ = false;
  float mouse_[4] = {0, 0, 0, 0};
  bool watchdogEnds_ = false;
};

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_COMMON_SHADER_PASS_H
