// Compiles an author's fragment shader and the shared vertex shader, links them, and keeps the
// program id with a list of its active uniforms. build() gets its text from AssembleFragmentSource
// and hands failing logs to MapDriverLog with the same line offset, so messages point at the
// author's lines. The old program is released only after the new one has linked.
// GL_GLEXT_PROTOTYPES has to be defined before glext.h is included, or that header does not
// declare the functions used here.
#define GL_GLEXT_PROTOTYPES 1
#include "gl_program.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <utility>

namespace shaderfx {

namespace {

// The reported length counts the closing NUL, which is trimmed off the string again; a length of 0
// gives an empty string.
std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

// Returns a shader the caller must delete, or 0 with `log` set. On failure `log` is not left
// empty, so callers can show it as it is.
GLuint Compile(GLenum kind, const std::string& text, std::string& log) {
  GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  const GLint length = GLint(text.size());
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    log = ShaderLog(shader);
    if (log.empty()) log = "the shader does not compile";
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlslDialect ContextDialect() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  int major = 0, minor = 0;
  // "3.30" scans as 3 and 30, giving 330, and "1.30" gives 130; a null or unreadable version falls
  // through to the 1.30 dialect.
  if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major * 100 + minor >= 330) {
    // 3.30 in the compatibility profile needs a compatibility context of 3.3 or later.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetError();  // a context before 3.2 has no profile: it is a compatibility one
    if (!(profile & GL_CONTEXT_CORE_PROFILE_BIT)) return GlslDialect::kCompat330;
  }
  return GlslDialect::kCompat130;
}

std::string UniformTypeName(unsigned type) {
  switch (type) {
    case GL_FLOAT: return "float";
    case GL_FLOAT_VEC2: return "vec2";
    case GL_FLOAT_VEC3: return "vec3";
    case GL_FLOAT_VEC4: return "vec4";
    case GL_INT: return "int";
    case GL_INT_VEC2: return "ivec2";
    case GL_INT_VEC3: return "ivec3";
    case GL_INT_VEC4: return "ivec4";
    case GL_BOOL: return "bool";
    case GL_FLOAT_MAT2: return "mat2";
    case GL_FLOAT_MAT3: return "mat3";
    case GL_FLOAT_MAT4: return "mat4";
    case GL_SAMPLER_2D: return "sampler2D";
    case GL_SAMPLER_3D: return "sampler3D";
    case GL_SAMPLER_CUBE: return "samplerCube";
    default: return "type " + std::to_string(type);
  }
}

GlProgram::~GlProgram() { release(); }

// Taking the id leaves 0 behind, so the source's destructor deletes nothing.
GlProgram::GlProgram(GlProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), uniforms_(std::move(other.uniforms_)) {}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
  // A self-move would otherwise release the very program it is meant to keep.
  if (this != &other) {
    release();
    id_ = std::exchange(other.id_, 0);
    uniforms_ = std::move(other.uniforms_);
  }
  return *this;
}

void GlProgram::release() {
  if (id_) glDeleteProgram(id_);
  id_ = 0;
  uniforms_.clear();
}

bool GlProgram::build(std::string_view authorText, std::string_view file, GlslDialect dialect,
                      std::string& error) {
  const AssembledSource assembled = AssembleFragmentSource(authorText, dialect);
  const int authorLines = CountLines(authorText);
  std::string log;
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, assembled.text, log);
  if (!fragment) {
    error = MapDriverLog(log, file, assembled.linesBefore, authorLines);
    return false;
  }
  const GLuint vertex = Compile(GL_VERTEX_SHADER, PassVertexSource(dialect), log);
  if (!vertex) {
    glDeleteShader(fragment);
    error = std::string(file) + ": (wrapper) " + log;
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; it goes when the program does.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    log = ProgramLog(program);
    glDeleteProgram(program);
    error = MapDriverLog(log.empty() ? "the program does not link" : log, file,
                         assembled.linesBefore, authorLines);
    return false;
  }
  // Up to here every failure has returned with id_ and uniforms_ untouched.
  release();
  id_ = program;
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  // At least one character, so the driver has room for a closing NUL even when it reports a length
  // of 0.
  std::string name(size_t(longest > 0 ? longest : 1), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type,
                       name.data());
    UniformInfo info;
    info.name.assign(name.data(), size_t(length));
    info.type = type;
    // The location is asked for under the driver's own name; only then is "[0]" cut off, so
    // iChannelTime[0] is later found as iChannelTime.
    info.location = glGetUniformLocation(program, info.name.c_str());
    if (info.name.size() > 3 && info.name.compare(info.name.size() - 3, 3, "[0]") == 0)
      info.name.resize(info.name.size() - 3);
    uniforms_.push_back(std::move(info));
  }
  return true;
}

int GlProgram::location(const char* name) const {
  const UniformInfo* u = uniform(name);
  return u ? u->location : -1;
}

// The pointer reaches into uniforms_, so a later successful build() or the end of this object
// makes it dangle.
const UniformInfo* GlProgram::uniform(std::string_view name) const {
  for (const UniformInfo& u : uniforms_)
    if (u.name == name) return &u;
  return nullptr;
}

}  // namespace shaderfx
