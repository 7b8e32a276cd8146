// The platform layer the player uses: message boxes without a display, and OpenGL entry points
// looked up on a real (offscreen) context.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/gl_procs.h"
#include "platform/window/messagebox.h"
#include "tests/support/gl_fixture.h"

namespace {

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardErrorAndQuestionsTakeTheSetAnswer) {
  // Either variable may name a display, so both are removed. Boxes are then switched on, so that
  // the answer 0 comes from the environment and not from the switch.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  fxp_message_box_use_display(1);
  EXPECT_EQ(fxp_message_box_has_display(), 0);

  testing::internal::CaptureStderr();
  EXPECT_EQ(fxp_message_box("PLUGIN ERROR", "effects: no such directory", FXP_ICON_INFORMATION,
                            FXP_BUTTONS_OK),
            FXP_ANSWER_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "PLUGIN ERROR: effects: no such directory\n");

  testing::internal::CaptureStderr();
  // A question writes two lines, the text and then the answer taken, while the plain OK box above
  // writes one.
  EXPECT_EQ(fxp_message_box("Rovo GL", "Use Windowed Mode Instead?", FXP_ICON_WARNING,
                            FXP_BUTTONS_YES_NO),
            FXP_ANSWER_YES);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Rovo GL: Use Windowed Mode Instead?\nRovo GL: answered Yes (no display to ask on)\n");

  fxp_message_box_unattended_answer(FXP_ANSWER_NO);
  // The No set just before must survive this call, as the next question shows.
  fxp_message_box_unattended_answer(42);  // not an answer: ignored
  testing::internal::CaptureStderr();
  // A null text is printed as an empty one.
  EXPECT_EQ(fxp_message_box("Q", nullptr, FXP_ICON_STOP, FXP_BUTTONS_YES_NO), FXP_ANSWER_NO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Q: \nQ: answered No (no display to ask on)\n");
  // The answer is kept for the whole process, so Yes is put back for whatever runs next.
  fxp_message_box_unattended_answer(FXP_ANSWER_YES);

  // A display in the environment counts only while boxes are on.
  setenv("DISPLAY", ":99", 1);
  EXPECT_EQ(fxp_message_box_has_display(), 1);
  fxp_message_box_use_display(0);
  EXPECT_EQ(fxp_message_box_has_display(), 0);
  unsetenv("DISPLAY");
}

// Without a current context both lookups must return their empty result instead of failing.
TEST(GLProcs, FindNothingWithoutAContext) {
  EXPECT_EQ(fxp_gl_proc("glActiveTextureARB"), nullptr);
  EXPECT_EQ(fxp_gl_extension("GL_ARB_multitexture"), 0);
}

TEST(GLProcs, FindEntryPointsAndExtensionsOfTheCurrentContext) {
  fxtest::GLContext gl(16, 16);
  ASSERT_TRUE(gl.ok()) << gl.error();
  EXPECT_EQ(fxp_gl_extension("GL_ARB_multitexture"), 1);
  EXPECT_EQ(fxp_gl_extension("GL_NO_such_extension"), 0);
  EXPECT_EQ(fxp_gl_extension(nullptr), 0);
  EXPECT_EQ(fxp_gl_proc(nullptr), nullptr);
  using ActiveTexture = void (*)(unsigned);
  auto activeTexture = reinterpret_cast<ActiveTexture>(fxp_gl_proc("glActiveTextureARB"));
  // An address alone proves little, since some GL loaders return one even for names they do not
  // know. The test therefore calls it and reads the state back.
  ASSERT_NE(activeTexture, nullptr);
  // Unit 1 is chosen because a new context starts on unit 0, so the change can be seen.
  activeTexture(0x84C1);  // GL_TEXTURE1: the entry point works
  GLint unit = 0;
  glGetIntegerv(0x84E0, &unit);  // GL_ACTIVE_TEXTURE
  EXPECT_EQ(unit, 0x84C1);
}

}  // namespace
