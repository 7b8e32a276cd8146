// A glslpaint frame at 1920 x 1080 on the software renderer against a minimal GL program that
// draws the same shader over the same viewport, side by side in one run; and glslpost, whose
// extra cost over a glslpaint of the same shader is its one copy of the picture. Each frame is
// cleared, drawn and finished (glFinish) on both sides; the figure is the wall-clock time, as the
// software renderer draws on threads of its own.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/gl_fixture.h"
#include "tests/support/plugin_library.h"
#include "vintra/fxengine.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A plasma of a few sines per pixel: cheap enough to leave the frame's fixed costs visible.
constexpr char kPlasma[] = R"(void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  vec2 uv = fragCoord / iResolution.xy;
  float v = sin(uv.x * 10.0 + iTime) + sin(uv.y * 7.0 - iTime * 1.3) + sin((uv.x + uv.y) * 5.0);
  fragColor = vec4(0.5 + 0.5 * sin(v), 0.5 + 0.5 * sin(v + 2.0), 0.5 + 0.5 * sin(v + 4.0), 1.0);
})";

fxtest::GLContext& Context() {
  static fxtest::GLContext context(kWidth, kHeight);
  return context;
}

void Reset() {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The engine with the real plug-ins and one document drawn per iteration.
void DrawDocument(benchmark::State& state, const std::string& effects) {
  if (!Context().ok()) {
    state.SkipWithError(Context().error().c_str());
    return;
  }
  FxePluginSet* plugins = fxe_load_plugins(fxtest::PluginDirectory().c_str());
  const std::string text =
      "<demo><context type=\"openglrender\" name=\"screen\">" + effects + "</context></demo>";
  FxeDocument* doc =
      plugins ? fxe_load_document_text("bench.qap", text.data(), text.size(), plugins) : nullptr;
  if (!doc) {
    state.SkipWithError(fxe_last_error());
    fxe_unload_plugins(plugins);
    return;
  }
  Reset();
  for (auto _ : state) {
    fxe_draw(doc);
    glFinish();
    fxe_advance(doc, 0.02);
  }
  fxe_unload_document(doc);
  fxe_unload_plugins(plugins);
}

std::string Paint(const char* type) {
  return std::string("<effect type=\"") + type + "\" name=\"s\"><set property=\"code\">" + kPlasma +
         "</set></effect>";
}

void BM_GlslPaint(benchmark::State& state) { DrawDocument(state, Paint("glslpaint")); }
BENCHMARK(BM_GlslPaint)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_GlslPost(benchmark::State& state) { DrawDocument(state, Paint("glslpost")); }
BENCHMARK(BM_GlslPost)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// The same shader as a minimal program would draw it: its own wrapper, two uniforms, a quad.
void BM_MinimalProgram(benchmark::State& state) {
  if (!Context().ok()) {
    state.SkipWithError(Context().error().c_str());
    return;
  }
  const std::string fragment = std::string(
                                   "#version 330 compatibility\nuniform vec3 iResolution;\n"
                                   "uniform float iTime;\n") +
                               kPlasma +
                               "\nvoid main() { mainImage(gl_FragColor, gl_FragCoord.xy); }\n";
  const char* vertex = "#version 330 compatibility\nvoid main() { gl_Position = gl_Vertex; }\n";
  auto compile = [](GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
  };
  const GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment.c_str()));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    state.SkipWithError("the minimal program does not link");
    return;
  }
  Reset();
  const GLint resolution = glGetUniformLocation(program, "iResolution");
  const GLint time = glGetUniformLocation(program, "iTime");
  float t = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glUniform3f(resolution, float(kWidth), float(kHeight), 1.0f);
    glUniform1f(time, t);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glUseProgram(0);
    glFinish();
    t += 0.02f;
  }
  glDeleteProgram(program);
}
BENCHMARK(BM_MinimalProgram)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace
