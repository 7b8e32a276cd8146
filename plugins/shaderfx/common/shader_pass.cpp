// Builds a shader from a file or from text and draws it as one quad over a rectangle of the bound
// frame buffer. init makes the first program; after that a derived type's render calls
// refreshProgram, then advance, then drawPass, which binds the four channels, sets the uniforms
// and draws. advance has to come before any copying or drawing, because it clears the flags that
// limit the picture copy and the music rows to one per render. A replacement program takes over
// only after it has built and passed the same checks as the first.
#define GL_GLEXT_PROTOTYPES 1
#include "shader_pass.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <ctime>

#include "frame_watchdog.h"
#include "music_rows.h"
#include "shaderfx/properties.h"
#include "vintra/blendmode.h"
#include "vintra/engine_notes.h"

namespace shaderfx {

namespace {

namespace P = props::glslpaint;
namespace B = props::glslbuffer;
namespace Q = props::glslpost;

// The inputs every pass reads by glslpaint's numbers: the three types declare them alike.
static_assert(P::kFile.index == B::kFile.index && P::kFile.index == Q::kFile.index);
static_assert(P::kCode.index == B::kCode.index && P::kCode.index == Q::kCode.index);
static_assert(P::kUniforms.index == B::kUniforms.index && P::kUniforms.index == Q::kUniforms.index);
static_assert(P::kTimelimit.index == B::kTimelimit.index &&
              P::kTimelimit.index == Q::kTimelimit.index);
static_assert(P::kP0.index == B::kP0.index && P::kP0.index == Q::kP0.index);
static_assert(P::kV0.index == B::kV0.index && P::kV0.index == Q::kV0.index);
static_assert(P::kChannel0.index == B::kChannel0.index && P::kChannel0.index == Q::kChannel0.index);
static_assert(P::kChannel3wrap.index == B::kChannel3wrap.index &&
              P::kChannel3wrap.index == Q::kChannel3wrap.index);
// setUniforms reaches these inputs by adding 0..7 to the index of p0 and 0..3 to that of v0, so
// each group must be numbered without gaps.
static_assert(P::kP7.index == P::kP0.index + 7 && P::kV3.index == P::kV0.index + 3);
// Each channel's four inputs follow each other: image, kind, filter, wrap.
constexpr uint32_t kChannelInputs = 4;
// Code below finds an input as kChannel0.index + 4 * c plus an offset of 0 to 3; the filter of
// channel 2 is at 2 * 4 + 2 = 10 past the first. Reordering the declarations would make it read
// the wrong input, so the build stops here instead.
static_assert(P::kChannel1.index == P::kChannel0.index + kChannelInputs &&
              P::kChannel0kind.index == P::kChannel0.index + 1 &&
              P::kChannel0filter.index == P::kChannel0.index + 2 &&
              P::kChannel0wrap.index == P::kChannel0.index + 3 &&
              P::kChannel3wrap.index == P::kChannel0.index + 4 * kChannelInputs - 1);

constexpr float kSampleRate = 44100.0f;

}  // namespace

ShaderPass::ShaderPass() = default;

ShaderPass::~ShaderPass() {
  // The engine disposes effects with the OpenGL context current.
  if (samplers_[0]) glDeleteSamplers(4, samplers_);
  if (pictureTexture_) glDeleteTextures(1, &pictureTexture_);
  if (musicTexture_) glDeleteTextures(1, &musicTexture_);
}

// A named file wins over the code input, and its name replaces shaderName_ on every call. For code
// the name is worked out only while shaderName_ is still empty.
bool ShaderPass::readSource(std::string& text, std::string& error) {
  const FxResource file = in(P::kFile);
  if (file.name && file.name[0]) {
    shaderName_ = file.name;
    text.assign(reinterpret_cast<const char*>(file.bytes), size_t(file.size > 0 ? file.size : 0));
    if (text.empty()) {
      error = shaderName_ + ": the shader file is empty";
      return false;
    }
    return true;
  }
  const char* code = in(P::kCode);
  text = code ? code : "";
  // A shader given as text is named after its element in messages.
  if (shaderName_.empty()) {
    std::string element = fx::RunningElement();
    // Keeps what follows the last ": " of the element's description, so "a: b" becomes "b";
    // without that separator the name is "shader".
    const size_t type = element.rfind(": ");
    shaderName_ = type == std::string::npos ? "shader" : element.substr(type + 2);
  }
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    error = "no shader: give a file or the code";
    return false;
  }
  return true;
}

// Looks at program_, so the program to be judged must already be there; refreshProgram swaps the
// new one in before calling this. It also parses the uniforms input into bindings_, which
// setUniforms later applies without checking types again.
bool ShaderPass::checkProgram(std::string& error) {
  for (uint32_t c = 0; c < 4; ++c) {
    const int32_t kind = in<int32_t>(P::kChannel0kind.index + c * kChannelInputs, 0);
    if (kind == kChannelSelf && !hasOwnFrame()) {
      error = "channel" + std::to_string(c) +
              "kind: 'self' is the previous frame of a glslbuffer; this element has none";
      return false;
    }
  }
  const char* text = in(P::kUniforms);
  bindingsText_ = text ? text : "";
  if (!ParseUniformBindings(bindingsText_, bindings_, error)) return false;
  for (const UniformBinding& b : bindings_) {
    const UniformInfo* u = program_.uniform(b.name);
    if (!u) continue;  // declared but unused: the driver dropped it
    // The kind of binding decides the type the shader must declare: "tint=1,0.5,0" or "tint=v0"
    // needs a vec3, "tint=1" or "tint=p0" a float. There is no conversion, so a mismatch is
    // reported rather than left to fail in the glUniform call.
    const unsigned want = b.isVector() ? GL_FLOAT_VEC3 : GL_FLOAT;
    if (u->type != GL_FLOAT && u->type != GL_FLOAT_VEC3) {
      error = "uniforms: '" + b.name + "' is a " + UniformTypeName(u->type) +
              " in the shader; the document sets float and vec3 uniforms only";
      return false;
    }
    if (u->type != want) {
      error = "uniforms: '" + b.name + "' is a " + UniformTypeName(u->type) +
              " in the shader, given a " + (b.isVector() ? "vec3" : "float");
      return false;
    }
  }
  return true;
}

// Every failure is noted with the engine before 0 is returned. The samplers are created last, so
// after a failed init samplers_[0] is still 0 and the destructor has none to delete.
int32_t ShaderPass::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  watchdogEnds_ = !fx::HostTakesFaults(hostServices);
  dialect_ = ContextDialect();
  std::string text, error;
  if (!readSource(text, error)) {
    fx::NoteInitFailure(error.c_str());
    return 0;
  }
  if (!program_.build(text, shaderName_, dialect_, error)) {
    // One line for the document error: the first of the driver's messages.
    const size_t end = error.find('\n');
    // When the message has no line break, end is npos and substr keeps the whole text.
    fx::NoteInitFailure(error.substr(0, end).c_str());
    return 0;
  }
  builtText_ = text;
  if (!checkProgram(error)) {
    fx::NoteInitFailure(error.c_str());
    return 0;
  }
  glGenSamplers(4, samplers_);
  return 1;
}

void ShaderPass::refreshProgram() {
  std::string text, error;
  if (!readSource(text, error)) return;
  // Runs on each render, so it must be cheap when nothing changed: a text already built or already
  // known to fail is not compiled again. A changed uniforms input still goes through, because the
  // bindings have to be parsed and checked anew.
  if (text == builtText_ || text == failedText_) {
    const char* bindings = in(P::kUniforms);
    if ((bindings ? bindings : "") == bindingsText_) return;
  }
  // Built apart from program_, so a compile error leaves the program in use untouched.
  GlProgram next;
  if (!next.build(text, shaderName_, dialect_, error)) {
    // The same failing text can come back here when only the bindings changed; it is then not
    // reported again.
    if (text != failedText_)
      std::fprintf(stderr, "%s%s (the last good shader stays)\n", fx::RunningElementPrefix(),
                   error.c_str());
    failedText_ = text;
    return;
  }
  // checkProgram reads program_, so the candidate is swapped in for the check and swapped back out
  // if it fails. Whichever program ends up in next goes away with it on return.
  std::swap(program_, next);
  if (!checkProgram(error)) {
    std::fprintf(stderr, "%s%s (the last good shader stays)\n", fx::RunningElementPrefix(),
                 error.c_str());
    std::swap(program_, next);
    failedText_ = text;
    return;
  }
  builtText_ = text;
  // Forgetting the failed text means that it is compiled and reported afresh if it is set again
  // later.
  failedText_.clear();
}

// Makes the next advance count as the first render, with frame 0 and a step of 0. The program, the
// textures and the mouse position are kept.
void ShaderPass::start() {
  started_ = false;
  frame_ = 0;
}

int32_t ShaderPass::stateReach(FxStateReach* reach) {
  if (!program_.ok()) return 0;
  bool feedback = program_.location("iFrame") >= 0;
  for (uint32_t c = 0; c < 4; ++c)
    feedback =
        feedback || in<int32_t>(P::kChannel0kind.index + c * kChannelInputs, 0) == kChannelSelf;
  // The widest reach is tested first: a shader that reads both iFrame and iTimeDelta must report
  // unbounded, not one frame.
  if (feedback)
    *reach = FxStateReach{FX_STATE_UNBOUNDED, 0, nullptr};
  else if (program_.location("iTimeDelta") >= 0 || program_.location("iFrameRate") >= 0)
    *reach = FxStateReach{FX_STATE_FRAMES, 1, nullptr};
  else
    *reach = FxStateReach{FX_STATE_NONE, 0, nullptr};
  return 1;
}

void ShaderPass::message(int32_t code, int32_t parameter) {
  // Without this test, -1 would decode as the position 65535, 65535.
  if (parameter == -1) return;  // the pointer left the window
  // The low 16 bits are x and the next 16 are y: 0x00C80140 gives x = 320 and y = 200.
  const float x = float(parameter & 0xffff), y = float((parameter >> 16) & 0xffff);
  if (code == 256) {
    mouse_[0] = x;
    mouse_[1] = y;
  } else if (code == 257) {
    // A click sets all four values, a move just the first two, so mouse_[2] and mouse_[3] hold the
    // place of the last click while the pointer moves on.
    mouse_[0] = mouse_[2] = x;
    mouse_[1] = mouse_[3] = y;
  }
}

// Call once per render. After start, renders at 2.0 and 2.04 seconds give frame 0 with step 0,
// then frame 1 with a step of about 0.04.
void ShaderPass::advance(float time) {
  timeDelta_ = started_ ? time - lastTime_ : 0.0f;
  if (started_) ++frame_;
  started_ = true;
  lastTime_ = time;
  pictureCopied_ = false;
  musicFilled_ = false;
}

unsigned ShaderPass::copyPicture(const PixelRect& area) {
  // A later call in the same render gets the first copy whatever area it asks for. GlslBuffer
  // relies on this: it copies before it switches frame buffers, and bindChannels then receives
  // that copy.
  if (pictureCopied_) return pictureTexture_;
  if (!pictureTexture_) glGenTextures(1, &pictureTexture_);
  glBindTexture(GL_TEXTURE_2D, pictureTexture_);
  // Storage is made again only when the size changes; otherwise the copy overwrites the old
  // pixels.
  if (area.width != pictureWidth_ || area.height != pictureHeight_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, area.width, area.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    pictureWidth_ = area.width;
    pictureHeight_ = area.height;
  }
  // Reads from the frame buffer bound for reading at this moment, so the one with the wanted
  // picture must still be bound.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.x, area.y, area.width, area.height);
  glBindTexture(GL_TEXTURE_2D, 0);
  pictureCopied_ = true;
  return pictureTexture_;
}

void ShaderPass::fillMusic() {
  if (!musicTexture_) {
    glGenTextures(1, &musicTexture_);
    glBindTexture(GL_TEXTURE_2D, musicTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kMusicWidth, 2, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, musicTexture_);
  // Several channels may show the music, but the sound is fetched and transformed once per render.
  // The texture is bound before this test, so it is bound on either path.
  if (musicFilled_) return;
  musicFilled_ = true;
  // Rows of 512 bytes keep the default unpack alignment of 4.
  // Silence when the host has no sound: a flat spectrum at the floor, the waveform at rest.
  float samples[kSpectrumInput] = {};
  if (host && host->recentSound) host->recentSound(host, samples, kSpectrumInput);
  uint8_t rows[2 * kMusicWidth];
  MusicRows(samples, rows);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMusicWidth, 2, GL_RED, GL_UNSIGNED_BYTE, rows);
}

// Needs the pass's program to be in use, since the glUniform calls act on the current program.
void ShaderPass::bindChannels(const PixelRect& picture, float time) {
  float resolution[12] = {};
  float times[4] = {};
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t base = P::kChannel0.index + c * kChannelInputs;
    const int32_t kind = in<int32_t>(base + 1, 0);
    // Every texture this channel binds while it is found goes to its own unit.
    glActiveTexture(GL_TEXTURE0 + c);
    unsigned texture = 0;
    int width = 0, height = 0;
    switch (kind) {
      case kChannelPicture:
        texture = copyPicture(picture);
        width = picture.width;
        height = picture.height;
        break;
      case kChannelSelf: texture = ownPreviousFrame(width, height); break;
      case kChannelMusic:
        fillMusic();
        texture = musicTexture_;
        width = kMusicWidth;
        height = 2;
        break;
      default:
        texture = in<uint32_t>(base, 0);
        // With no valid image the size stays 0 x 0, and the shader sees that in
        // iChannelResolution.
        if (texture && glIsTexture(texture)) {
          glBindTexture(GL_TEXTURE_2D, texture);
          GLint w = 0, h = 0;
          glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
          glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
          width = w;
          height = h;
        }
        break;
    }
    const int32_t filter = in<int32_t>(base + 2, 0);
    const int32_t wrap = in<int32_t>(base + 3, 0);
    // Needed although some cases above have bound the texture already: copyPicture leaves the unit
    // with none bound after a fresh copy.
    glBindTexture(GL_TEXTURE_2D, texture);
    // Filter 2 samples smaller levels, which are rebuilt from level 0 on each pass so that they
    // match its present content.
    if (texture && filter == 2) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint magnify = filter == 1 ? GL_NEAREST : GL_LINEAR;
    const GLint minify = filter == 1   ? GL_NEAREST
                         : filter == 2 ? GL_LINEAR_MIPMAP_LINEAR
                                       : GL_LINEAR;
    const GLint mode = wrap == 1 ? GL_REPEAT : wrap == 2 ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
    // A sampler object overrides the texture's own settings, so two channels can show one texture
    // with different filters and wraps, and an image that comes from elsewhere keeps its
    // parameters.
    glSamplerParameteri(samplers_[c], GL_TEXTURE_MIN_FILTER, minify);
    glSamplerParameteri(samplers_[c], GL_TEXTURE_MAG_FILTER, magnify);
    glSamplerParameteri(samplers_[c], GL_TEXTURE_WRAP_S, mode);
    glSamplerParameteri(samplers_[c], GL_TEXTURE_WRAP_T, mode);
    glBindSampler(c, samplers_[c]);
    resolution[3 * c] = float(width);
    resolution[3 * c + 1] = float(height);
    resolution[3 * c + 2] = 1;
    times[c] = time;
    const std::string sampler = "iChannel" + std::to_string(c);
    const int at = program_.location(sampler.c_str());
    if (at >= 0) glUniform1i(at, GLint(c));
  }
  glActiveTexture(GL_TEXTURE0);
  int at = program_.location("iChannelResolution");
  if (at >= 0) glUniform3fv(at, 4, resolution);
  at = program_.location("iChannelTime");
  if (at >= 0) glUniform1fv(at, 4, times);
}

void ShaderPass::setUniforms(float time, const PixelRect& area) {
  auto set1 = [&](const char* name, float v) {
    const int at = program_.location(name);
    if (at >= 0) glUniform1f(at, v);
  };
  int at = program_.location("iResolution");
  if (at >= 0) glUniform3f(at, float(area.width), float(area.height), 1.0f);
  set1("iTime", time);
  set1("iTimeDelta", timeDelta_);
  // A step of 0, as on the first render, would divide by zero, so the rate is then 0. A step of
  // 0.04 gives 25.
  set1("iFrameRate", timeDelta_ > 0 ? 1.0f / timeDelta_ : 0.0f);
  set1("iSampleRate", kSampleRate);
  at = program_.location("iFrame");
  if (at >= 0) glUniform1i(at, frame_);
  at = program_.location("iMouse");
  if (at >= 0) glUniform4fv(at, 1, mouse_);
  at = program_.location("iDate");
  if (at >= 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The month counts from 0, so January is 0. The last value is the second of the day: 13:05:10
    // gives 46800 + 300 + 10 = 47110.
    glUniform4f(at, float(local.tm_year + 1900), float(local.tm_mon), float(local.tm_mday),
                float(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
  }
  at = program_.location("fx_Origin");
  if (at >= 0) glUniform2f(at, float(area.x), float(area.y));
  for (uint32_t i = 0; i < 8; ++i) {
    const std::string name = "p" + std::to_string(i);
    set1(name.c_str(), in<float>(P::kP0.index + i, 0.0f));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const std::string name = "v" + std::to_string(i);
    at = program_.location(name.c_str());
    const FxVector v = in<FxVector>(P::kV0.index + i, FxVector{});
    if (at >= 0) glUniform3f(at, v.x, v.y, v.z);
  }
  // These come last, so a binding whose name matches a uniform set above replaces that value.
  // Bindings to numbered inputs read the input on every draw; constants were stored when the text
  // was parsed.
  for (const UniformBinding& b : bindings_) {
    at = program_.location(b.name.c_str());
    if (at < 0) continue;
    switch (b.kind) {
      case UniformBinding::kFloatInput:
        glUniform1f(at, in<float>(P::kP0.index + uint32_t(b.input), 0.0f));
        break;
      case UniformBinding::kVectorInput: {
        const FxVector v = in<FxVector>(P::kV0.index + uint32_t(b.input), FxVector{});
        glUniform3f(at, v.x, v.y, v.z);
        break;
      }
      case UniformBinding::kFloat: glUniform1f(at, b.value[0]); break;
      case UniformBinding::kVector: glUniform3fv(at, 1, b.value); break;
    }
  }
}

void ShaderPass::drawPass(float time, const PixelRect& area, const PixelRect& picture) {
  if (!program_.ok() || area.width <= 0 || area.height <= 0) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // The channels are bound (and the picture copied) before the pass changes any state.
  glUseProgram(program_.id());
  bindChannels(picture, time);
  setUniforms(time, area);
  glViewport(area.x, area.y, area.width, area.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  // With blending off the shader's output replaces the pixels. ApplyBlendMode has to follow these
  // calls, or they would undo what it sets.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (applyBlend_) fx::ApplyBlendMode(blendMode_, colorMask_, alphaRef_);

  // The watchdog covers the draw itself. glFinish waits for the shader to end before the disarm,
  // as the driver could otherwise return early and run it unwatched; without a limit that wait is
  // skipped.
  const float limit = in(P::kTimelimit);
  if (limit > 0)
    ArmWatchdog(std::string(fx::RunningElementPrefix()) + shaderName_, limit, watchdogEnds_);
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  if (limit > 0) {
    glFinish();  // the driver runs the shader here at the latest
    DisarmWatchdog();
  }

  // A sampler left bound would go on overriding the filter and wrap of whatever is drawn through
  // that unit next. The current program is not part of the attribute stack either, so it is reset
  // by hand.
  for (uint32_t c = 0; c < 4; ++c) {
    glActiveTexture(GL_TEXTURE0 + c);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindSampler(c, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);
  glPopAttrib();
}

}  // namespace shaderfx
