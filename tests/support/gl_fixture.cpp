/*
 * Gives each drawing test its own hidden OpenGL window and reads back what was drawn. SetUp
 * creates the context and then puts GL into a known state; the pixel readers call GL directly, so
 * they need that context current. TearDown saves a failing test's back buffer before it drops the
 * context. ParseFeedback works on a plain float buffer and makes no GL calls.
 */
#include "gl_fixture.h"

#include <SDL.h>

#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fxtest {

void PrintTo(const Pixel& p, std::ostream* os) {
  *os << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

GLContext::GLContext(int width, int height) : width_(width), height_(height) {
  // SDL picks its video driver while the subsystem starts, so the hint has to come first.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("SDL video: ") + SDL_GetError();
    return;
  }
  // These attributes affect only windows and contexts created afterwards.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_Window* w =
      SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    error_ = std::string("window: ") + SDL_GetError();
    return;
  }
  // Stored before the context is attempted, so the destructor still destroys the window if that
  // step fails.
  window_ = w;
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) {
    error_ = std::string("GL context: ") + SDL_GetError();
    return;
  }
  context_ = c;
  SDL_GL_MakeCurrent(w, c);
  glViewport(0, 0, width, height);
}

GLContext::~GLContext() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLContext::swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

std::vector<Pixel> ReadPixels(int width, int height) {
  std::vector<Pixel> out(static_cast<size_t>(width) * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

bool WritePng(const std::string& path, const std::vector<Pixel>& pixels, int width, int height) {
  // Start at the last row and step backwards so the PNG has the top row first.
  const Pixel* top = pixels.data() + static_cast<size_t>(width) * (height - 1);
  // The negative stride walks up through the rows: at 64x64, top is pixel 4032 and each step is
  // -256 bytes.
  return stbi_write_png(path.c_str(), width, height, 4, top, -width * 4) != 0;
}

std::vector<FeedbackPrimitive> ParseFeedback(const std::vector<GLfloat>& buffer, GLint used) {
  std::vector<FeedbackPrimitive> out;
  if (used < 0) return out;  // overflow: the caller sees nothing rather than a partial list
  auto vertex = [&](size_t& i) {
    // GL_3D_COLOR in RGBA mode gives seven floats per vertex, position then colour.
    FeedbackVertex v{buffer[i],     buffer[i + 1], buffer[i + 2], buffer[i + 3],
                     buffer[i + 4], buffer[i + 5], buffer[i + 6]};
    i += 7;
    return v;
  };
  size_t i = 0, end = static_cast<size_t>(used);
  while (i < end) {
    FeedbackPrimitive p;
    p.kind = static_cast<GLenum>(buffer[i++]);
    size_t n = 0;
    switch (p.kind) {
      // A polygon stores its vertex count after the token, so a triangle takes 1 + 1 + 3 * 7 = 23
      // floats.
      case GL_POLYGON_TOKEN: n = static_cast<size_t>(buffer[i++]); break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: n = 2; break;
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN: n = 1; break;
      // A pass-through marker carries one value and no vertices; it is stepped over and adds no
      // primitive.
      case GL_PASS_THROUGH_TOKEN: ++i; continue;
      // The length of an unknown token is not known, so parsing stops with the primitives found so
      // far.
      default: return out;
    }
    // The bound on i keeps a cut-off record from reading beyond the used values; its primitive
    // then holds fewer vertices.
    for (size_t k = 0; k < n && i + 7 <= end; ++k) p.vertices.push_back(vertex(i));
    out.push_back(std::move(p));
  }
  return out;
}

void GLTest::SetUp() {
  gl = std::make_unique<GLContext>(kWidth, kHeight);
  // A failed assertion returns from SetUp here, so resetState makes no GL calls without a context.
  ASSERT_TRUE(gl->ok()) << gl->error();
  resetState();
}

void GLTest::TearDown() {
  if (gl && gl->ok() && HasFailure()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(FX_BUILD_DIR) / "test-failures";
    std::filesystem::create_directories(dir);
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised test names contain slashes, which would otherwise be taken as subdirectories.
    for (char& c : name)
      if (c == '/') c = '_';
    std::string path = (dir / (name + ".png")).string();
    if (WritePng(path, pixels(), kWidth, kHeight))
      std::fprintf(stderr, "frame written to %s\n", path.c_str());
  }
  gl.reset();
}

Pixel GLTest::pixelAt(int x, int y) {
  Pixel p{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
  return p;
}

void GLTest::resetState() {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace fxtest
