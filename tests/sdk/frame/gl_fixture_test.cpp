// The offscreen GL fixture itself: a clear colour and a quad read back as
// pixels, and the same quad's vertices read back through feedback mode.
#include <gtest/gtest.h>

#include "tests/support/gl_fixture.h"

namespace {

using fxtest::Pixel;

class GLFixture : public fxtest::GLTest {};

TEST_F(GLFixture, ClearAndQuadReadBack) {
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 0, 0, 1);
  glBegin(GL_QUADS);  // the left half of the view
  glVertex2f(-1, -1);
  glVertex2f(0, -1);
  glVertex2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  EXPECT_EQ(pixelAt(8, 32), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(56, 32), (Pixel{0, 0, 255, 255}));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  ASSERT_NE(renderer, nullptr);
}

TEST_F(GLFixture, FeedbackGivesWindowCoordinatesAndColours) {
  auto prims = fxtest::CaptureFeedback([] {
    glColor4f(0, 1, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
  });
  ASSERT_EQ(prims.size(), 1u);
  ASSERT_EQ(prims[0].kind, static_cast<GLenum>(GL_POLYGON_TOKEN));
  ASSERT_EQ(prims[0].vertices.size(), 3u);
  EXPECT_FLOAT_EQ(prims[0].vertices[0].x, 0);
  EXPECT_FLOAT_EQ(prims[0].vertices[1].x, kWidth);
  EXPECT_FLOAT_EQ(prims[0].vertices[2].y, kHeight);
  EXPECT_FLOAT_EQ(prims[0].vertices[2].g, 1);
}

}  // namespace
