// The window and context on SDL's offscreen driver: the start state, the intro picture read
// through the file library, and the full-screen question with both answers.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "apps/player/gl_window.h"
#include "libs/violib/violib.h"
#include "platform/window/messagebox.h"
#include "player_process.h"

namespace {

using player::GLWindow;

struct Rgb {
  int r, g, b;
};

// Reads the back buffer, so it must run after drawing and before any buffer swap. y counts from
// the bottom row, and the alpha byte is read but dropped.
Rgb PixelAt(int x, int y) {
  unsigned char p[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// Each channel is compared on its own and the limit is inclusive. The default of 12 leaves room
// for the small colour errors of a lossy JPEG.
bool Near(Rgb a, Rgb b, int tolerance = 12) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

class GLWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video part starts, so it has to be set before a test opens
    // its first window. The final 1 replaces a value that came from the caller's environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    fxp_message_box_use_display(0);  // standard error only; questions take the unattended answer
    // The answer is state of the whole process, not of one window. Setting it before each test
    // undoes the No that another test here leaves behind.
    fxp_message_box_unattended_answer(FXP_ANSWER_YES);
  }
};

TEST_F(GLWindowTest, OpensWindowedWithTheTwoDimensionalStartState) {
  GLWindow window;
  // An assertion that stops the test, because the GL queries below need the context this call
  // makes.
  ASSERT_TRUE(window.open("Vintra OpenGL Demo", 80, 60, 32, false));
  EXPECT_FALSE(window.fullscreen());
  EXPECT_EQ(window.caption(), "Vintra OpenGL Demo");
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 80);
  EXPECT_EQ(viewport[3], 60);
  GLdouble projection[16], modelview[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  // glOrtho(-1, 1, -1, 1, -1, 1) is the identity but for a mirrored z.
  for (int i = 0; i < 16; ++i) {
    // The diagonal of a 4x4 matrix stored as 16 numbers is at 0, 5, 10 and 15, the multiples of 5.
    // Index 10 is the z scale of the projection, -2 / (far - near) = -2 / (1 - -1) = -1.
    const double identity = (i % 5 == 0) ? 1.0 : 0.0;
    EXPECT_DOUBLE_EQ(projection[i], i == 10 ? -1.0 : identity) << i;
    EXPECT_DOUBLE_EQ(modelview[i], identity) << i;
  }
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  // A driver may give more depth bits than were asked for, so only the lower bound is checked.
  EXPECT_GE(depthBits, 16);
  window.setCaption("Zelto by Vintra -=[ FPS:60 ]=-");
  EXPECT_EQ(window.caption(), "Zelto by Vintra -=[ FPS:60 ]=-");

  // Closing and opening again gives a fresh window and context.
  window.close();
  EXPECT_FALSE(window.isOpen());
  // The size differs from the first window's, so a viewport left over from the old context would
  // show as 80 instead of 40.
  ASSERT_TRUE(window.open("Vintra OpenGL Demo", 40, 30, 16, false));
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
}

TEST_F(GLWindowTest, IntroScreenFillsTheViewFirstRowOnTop) {
  namespace fs = std::filesystem;
  const std::string dir = playertest::FreshDirectory("intro");
  // Four different colours, so that a picture flipped in either direction or with red and blue
  // swapped fails the checks below.
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  std::ofstream(fs::path(dir) / "introscreen.jpg", std::ios::binary)
      << playertest::QuadrantJpeg(64, 64, colours);
  char previous[PATH_MAX];
  // The picture is looked up relative to the working directory, so the test moves into its own
  // directory and keeps the old path to return to at the end.
  ASSERT_TRUE(getcwd(previous, sizeof previous));
  ASSERT_EQ(chdir(dir.c_str()), 0);

  GLWindow window;
  ASSERT_TRUE(window.open("intro", 64, 64, 32, false));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  window.drawIntroScreen();
  // OpenGL never hands out 0 as a texture name, so a value other than 0 means a texture was made.
  EXPECT_NE(window.introTexture(), 0u);
  // Window coordinates count rows from the bottom.
  EXPECT_TRUE(Near(PixelAt(8, 56), {255, 0, 0}));   // top left
  // The sample points 8 and 56 lie well inside the 32-pixel quadrants, away from the seams where
  // compression and filtering mix neighbouring colours.
  EXPECT_TRUE(Near(PixelAt(56, 56), {0, 255, 0}));  // top right
  EXPECT_TRUE(Near(PixelAt(8, 8), {0, 0, 255}));    // bottom left
  EXPECT_TRUE(Near(PixelAt(56, 8), {255, 255, 255}));
  // The corners too: the quad fills the whole view.
  EXPECT_TRUE(Near(PixelAt(0, 63), {255, 0, 0}, 40));
  // A corner the quad missed would keep the black clear colour, 255 away in every channel, so even
  // a tolerance of 40 tells the two apart.
  EXPECT_TRUE(Near(PixelAt(63, 0), {255, 255, 255}, 40));

  // Without the picture nothing is drawn and nothing fails.
  fs::remove(fs::path(dir) / "introscreen.jpg");
  // A colour that is not in the picture, so stale pixels cannot pass: 0.2, 0.4 and 0.6 times 255
  // are 51, 102 and 153.
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  window.drawIntroScreen();
  EXPECT_TRUE(Near(PixelAt(32, 32), {51, 102, 153}, 1));
  ASSERT_EQ(chdir(previous), 0);
}

TEST_F(GLWindowTest, UnofferedFullscreenModeAsksAndYesOpensAWindow) {
  // The offscreen display offers only 1024x768 at 32 bits: another size, or 16 bits at that
  // size, is not offered.
  for (int bits : {32, 16}) {
    // The first round, 64x48 at 32 bits, is refused for its size; the second, 1024x768 at 16 bits,
    // for its depth alone.
    const int width = bits == 32 ? 64 : 1024, height = bits == 32 ? 48 : 768;
    SCOPED_TRACE(testing::Message() << width << "x" << height << "x" << bits);
    GLWindow window;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window.open("q", width, height, bits, true));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(window.fullscreen());
    EXPECT_NE(
        err.find(
            "Rovo GL: The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed "
            "Mode Instead?"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find("answered Yes"), std::string::npos) << err;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width);
    // Asks SDL about the real window, so the check does not rest on what GLWindow reports about
    // itself.
    EXPECT_EQ(SDL_GetWindowFlags(window.window()) & SDL_WINDOW_FULLSCREEN, 0u);
    // SDL_QUERY returns the cursor's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  }
}

TEST_F(GLWindowTest, UnofferedFullscreenModeAnsweredNoClosesWithItsMessage) {
  // Replaces the Yes from SetUp, and must come before open(), which asks the question while it
  // runs.
  fxp_message_box_unattended_answer(FXP_ANSWER_NO);
  GLWindow window;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(window.open("q", 64, 48, 32, true));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window.isOpen());
  EXPECT_NE(err.find("answered No"), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR: Program Will Now Close."), std::string::npos) << err;
}

TEST_F(GLWindowTest, OfferedFullscreenModeSwitchesAndHidesTheCursorUntilClosed) {
  GLWindow window;
  ASSERT_TRUE(window.open("full", 1024, 768, 32, true));
  EXPECT_TRUE(window.fullscreen());
  EXPECT_NE(SDL_GetWindowFlags(window.window()) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  window.close();
  // Cursor visibility belongs to SDL and outlives the window, so close() has to bring it back.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(GLWindowTest, HeadlessWindowsNeverGoFullscreen) {
  // The true makes the window headless. The same 64x48 request makes an ordinary window ask its
  // question; here open() succeeds windowed without asking.
  GLWindow window(true);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(window.open("headless", 64, 48, 32, true));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window.fullscreen());
  EXPECT_EQ(err.find("Rovo GL"), std::string::npos) << err;  // no question asked
}

}  // namespace
