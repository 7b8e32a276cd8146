// gl_fixture.h - real OpenGL for drawing tests, with no display.
//
// GLTest opens an offscreen window (SDL's offscreen driver on Mesa's software
// renderer) with a compatibility-profile context: immediate mode, display
// lists, feedback mode and glReadPixels all work. When a test fails, the back
// buffer is written to <build>/test-failures/<Suite>.<Test>.png.
#ifndef TESTS_SUPPORT_GL_FIXTURE_H
#define TESTS_SUPPORT_GL_FIXTURE_H

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fxtest {

struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
void PrintTo(const Pixel& p, std::ostream* os);

// An offscreen window and GL context, current on this thread while it lives.
class GLContext {
 public:
  GLContext(int width, int height);
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  bool ok() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void swap();

 private:
  int width_, height_;
  void* window_ = nullptr;
  void* context_ = nullptr;
  std::string error_;
};

// The back buffer, bottom row first (as glReadPixels gives it).
std::vector<Pixel> ReadPixels(int width, int height);
// Writes RGBA pixels, bottom row first, as a PNG with the top row first.
bool WritePng(const std::string& path, const std::vector<Pixel>& pixels, int width, int height);

// The vertices that reach OpenGL while `draw` runs, read back in feedback mode
// as window coordinates (x, y, z) with the colour (r, g, b, a) of each vertex.
struct FeedbackVertex {
  float x, y, z, r, g, b, a;
};
struct FeedbackPrimitive {
  GLenum kind;  // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POINT_TOKEN ...
  std::vector<FeedbackVertex> vertices;
};
template <typename Draw>
std::vector<FeedbackPrimitive> CaptureFeedback(Draw draw, size_t capacity = 1 << 20);
std::vector<FeedbackPrimitive> ParseFeedback(const std::vector<GLfloat>& buffer, GLint used);

class GLTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 64;

  void SetUp() override;
  void TearDown() override;

  // The pixel at (x, y), y from the bottom, read from the back buffer.
  Pixel pixelAt(int x, int y);
  std::vector<Pixel> pixels() { return ReadPixels(kWidth, kHeight); }
  // Resets the GL state the tests rely on: identity matrices, viewport, black.
  void resetState();

  std::unique_ptr<GLContext> gl;
};

template <typename Draw>
std::vector<FeedbackPrimitive> CaptureFeedback(Draw draw, size_t capacity) {
  std::vector<GLfloat> buffer(capacity);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  GLint used = glRenderMode(GL_RENDER);
  return ParseFeedback(buffer, used);
}

}  // namespace fxtest
#endif
