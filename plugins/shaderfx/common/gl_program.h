// gl_program.h - a linked GLSL program for one pass, with the locations of the inputs every pass
// sets. Needs the OpenGL context current; the rendering thread only.
#ifndef PLUGINS_SHADERFX_COMMON_GL_PROGRAM_H
#define PLUGINS_SHADERFX_COMMON_GL_PROGRAM_H

#include <string>
#include <string_view>
#include <vector>

#include "glsl_source.h"

namespace shaderfx {

// One active uniform of a linked program, as the driver lists it.
struct UniformInfo {
  std::string name;   // array uniforms without "[0]"
  unsigned type = 0;  // GL_FLOAT, GL_FLOAT_VEC3, GL_SAMPLER_2D, ...
  int location = -1;
};

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  GlProgram(GlProgram&& other) noexcept;
  GlProgram& operator=(GlProgram&& other) noexcept;

  // Compiles `authorText` (named `file` in messages) as the fragment shader of a pass in
  // `dialect` and links it. On failure returns false with `error` holding the driver's messages
  // mapped to the author's lines ("shaders/tunnel.glsl:14: error: syntax error, ..."), one per
  // line, and leaves this program as it was.
  bool build(std::string_view authorText, std::string_view file, GlslDialect dialect,
             std::string& error);

  bool ok() const { return id_ != 0; }
  unsigned id() const { return id_; }
  // -1 when the program does not use `name`.
  int location(const char* name) const;
  const std::vector<UniformInfo>& uniforms() const { return uniforms_; }
  // The uniform named `name`, or null.
  const UniformInfo* uniform(std::string_view name) const;

 private:
  void release();
  unsigned id_ = 0;
  std::vector<UniformInfo> uniforms_;
};

// The dialect the current context compiles: GLSL 3.30 in the compatibility profile where the
// context has it, else 1.30.
GlslDialect ContextDialect();

// A name for a uniform type in messages ("float", "vec3", "sampler2D", ...).
std::string UniformTypeName(unsigned type);

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_COMMON_GL_PROGRAM_H
