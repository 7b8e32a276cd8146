// The options dialog's logic: its template, the start checks, and what "Run demo", "Exit",
// closing and the other controls do to the settings.
#include <gtest/gtest.h>

#include <set>

#include "apps/player/options_dialog.h"

namespace {

using namespace player;

// The table is compared position by position, so moving a control in the template fails here even
// if nothing else about it changes. The group boxes and the notice share id 0, so an id alone does
// not identify every control.
TEST(OptionsDialogTemplate, ControlsInCreationOrderWithTextsAndRectangles) {
  struct Expected {
    int id;
    ControlKind kind;
    const char* text;
    DialogRect rect;
  };
  const Expected expected[] = {
      {1, ControlKind::kDefaultButton, "Run demo", {7, 129, 81, 17}},
      {2, ControlKind::kButton, "Exit", {98, 129, 81, 17}},
      {1000, ControlKind::kRadioButton, "640x480", {14, 21, 56, 8}},
      {1001, ControlKind::kRadioButton, "800x600", {14, 37, 56, 8}},
      {1002, ControlKind::kRadioButton, "1024x768", {14, 53, 56, 8}},
      {1003, ControlKind::kRadioButton, "1280x1024", {14, 69, 56, 8}},
      {1004, ControlKind::kRadioButton, "16 bit", {97, 21, 31, 11}},
      {1005, ControlKind::kRadioButton, "32 bit", {136, 21, 31, 11}},
      {1006, ControlKind::kCheckBox, "Fullscreen mode", {97, 58, 65, 9}},
      {1008, ControlKind::kCheckBox, "Play music", {97, 72, 65, 9}},
      {0, ControlKind::kGroupBox, "Resolution", {7, 7, 81, 82}},
      {0, ControlKind::kGroupBox, "Colordepth", {92, 7, 87, 35}},
      {0, ControlKind::kGroupBox, "Options", {92, 45, 87, 44}},
      {1009, ControlKind::kReadOnlyEdit, "", {7, 93, 114, 14}},
      {1010, ControlKind::kButton, "Browse", {129, 93, 50, 14}},
      {1011, ControlKind::kCheckBox, "Generate Debuginfo", {7, 112, 115, 10}},
      {0, ControlKind::kStaticText, "Notice: VERY long loading time", {40, 156, 100, 8}},
  };
  const auto& controls = DialogControls();
  // Stops the test on a different count, because the loop runs to the size of the real list and
  // would read past the end of the expected table if that list were longer.
  ASSERT_EQ(controls.size(), std::size(expected));
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(controls[i].id, expected[i].id);
    EXPECT_EQ(controls[i].kind, expected[i].kind);
    EXPECT_STREQ(controls[i].text, expected[i].text);
    EXPECT_EQ(controls[i].rect.x, expected[i].rect.x);
    EXPECT_EQ(controls[i].rect.y, expected[i].rect.y);
    EXPECT_EQ(controls[i].rect.width, expected[i].rect.width);
    EXPECT_EQ(controls[i].rect.height, expected[i].rect.height);
    // The flag marks the first button of each radio group: 1000 opens the resolutions 1000 to
    // 1003, and 1004 opens the depths 1004 and 1005.
    EXPECT_EQ(controls[i].startsGroup, expected[i].id == 1000 || expected[i].id == 1004);
  }
  EXPECT_STREQ(kDialogCaption, "Zelto by Vintra");
  EXPECT_EQ(kDialogSize.width, 186);
  EXPECT_EQ(kDialogSize.height, 181);
}

// x and width are multiplied by the base width and divided by 4, y and height by the base height
// and divided by 8. With a base of 8 x 16, 186 becomes 186 * 8 / 4 = 372 and 181 becomes 181 * 16
// / 8 = 362. Results go to the nearest whole pixel with halves going up: 10.5 must give 11, which
// rounding halves to even would not.
TEST(OptionsDialogTemplate, DialogUnitsScaleByQuarterCharWidthAndEighthCharHeight) {
  struct Case {
    DialogRect units;
    BaseUnits base;
    DialogRect pixels;
  };
  const Case cases[] = {
      {{7, 129, 81, 17}, {4, 8}, {7, 129, 81, 17}},  // base units of 4 x 8: one to one
      {{7, 129, 81, 17},
       {6, 13},
       {11, 210, 122, 28}},  // 10.5 -> 11, 209.6 -> 210, 121.5 -> 122, 27.6 -> 28
      {{186, 181, 186, 181}, {8, 16}, {372, 362, 372, 362}},
      {{0, 0, 1, 1}, {7, 17}, {0, 0, 2, 2}},  // 1.75 -> 2, 2.125 -> 2
  };
  for (const Case& c : cases) {
    DialogRect r = ToPixels(c.units, c.base);
    EXPECT_EQ(r.x, c.pixels.x);
    EXPECT_EQ(r.y, c.pixels.y);
    EXPECT_EQ(r.width, c.pixels.width);
    EXPECT_EQ(r.height, c.pixels.height);
  }
}

TEST(OptionsDialog, OpensWithTheStartChecksAndPath) {
  OptionsDialog dialog;
  dialog.initialise();
  // The controls that start checked: 640x480, 32 bit, full screen, music and debug information.
  // Every other control with an id must report unchecked, the push buttons and the path field
  // included.
  const std::set<int> on = {1000, 1005, 1006, 1008, 1011};
  for (const DialogControl& c : DialogControls()) {
    // Id 0 stands for several controls at once, so asking for its check state would mean nothing.
    if (c.id) {
      EXPECT_EQ(dialog.checked(c.id), on.count(c.id) == 1) << c.text;
    }
  }
  EXPECT_EQ(dialog.pathText(), "data\\demo.qap");
}

TEST(OptionsDialog, RunDemoReadsTheControls) {
  struct Case {
    // Control id and wanted state, applied in this order before "Run demo". An empty list tests
    // the start checks as they are.
    std::vector<std::pair<int, bool>> clicks;
    int width, height, bits;
    bool fullscreen, music, debug;
  };
  const Case cases[] = {
      {{}, 640, 480, 32, true, true, true},
      {{{1003, true}, {1004, true}}, 1280, 1024, 16, true, true, true},
      {{{1001, true}, {1006, false}, {1008, false}, {1011, false}},
       800,
       600,
       32,
       false,
       false,
       false},
      {{{1002, true}, {1004, true}, {1005, true}}, 1024, 768, 32, true, true, true},
      {{{1002, true}, {1000, true}}, 640, 480, 32, true, true, true},
  };
  for (const Case& c : cases) {
    OptionsDialog dialog;
    dialog.initialise();
    // Order matters within a radio group, where the last button set wins: 1004 and then 1005 ends
    // at 32 bits, and 1002 and then 1000 ends at 640x480.
    for (auto [id, on] : c.clicks) dialog.setChecked(id, on);
    std::optional<int> result = dialog.command(kIdRun);
    // command() returns an empty optional for controls that do not end the dialog, so the settings
    // are read only once the run result is certain.
    ASSERT_EQ(result, OptionsDialog::kRun);
    const Settings& s = dialog.settings();
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.colorBits, c.bits);
    EXPECT_EQ(s.fullscreen, c.fullscreen);
    EXPECT_EQ(s.music, c.music);
    EXPECT_EQ(s.debugInfo, c.debug);
  }
}

TEST(OptionsDialog, RadioButtonsStayInTheirGroup) {
  OptionsDialog dialog;
  dialog.initialise();
  // Checking 1280x1024 has to clear 640x480, the start choice of the same group.
  dialog.setChecked(1003, true);
  EXPECT_TRUE(dialog.checked(1003));
  EXPECT_FALSE(dialog.checked(1000));
  EXPECT_TRUE(dialog.checked(1005));  // the depth group is untouched
  dialog.setChecked(1004, true);
  EXPECT_TRUE(dialog.checked(1004));
  EXPECT_FALSE(dialog.checked(1005));
  EXPECT_TRUE(dialog.checked(1003));
  dialog.setChecked(1004, false);  // a radio button is not unchecked by itself
  EXPECT_TRUE(dialog.checked(1004));
}

TEST(OptionsDialog, ExitAndCloseChangeNothingAndOtherControlsDoNothing) {
  OptionsDialog dialog;
  dialog.initialise();
  dialog.setChecked(1003, true);
  dialog.setChecked(1006, false);
  // Browse, the path field, a radio button, a check box, the id shared by the labels, and an id no
  // control has. None of them may end the dialog, which an empty result stands for.
  for (int id : {1010, 1009, 1000, 1006, 0, 9999})
    EXPECT_EQ(dialog.command(id), std::nullopt) << id;
  EXPECT_EQ(dialog.command(kIdExit), OptionsDialog::kCancelled);
  // The clicks above changed the checks to 1280x1024 and windowed, but the settings still hold
  // their start values, because leaving through Exit does not carry the checks over.
  EXPECT_EQ(dialog.settings().width, 640);
  EXPECT_TRUE(dialog.settings().fullscreen);
}

TEST(OptionsDialog, CommandLineSettingsChooseTheStartChecks) {
  Settings given;
  given.width = 1024;
  given.height = 768;
  given.colorBits = 16;
  given.fullscreen = false;
  given.music = false;
  OptionsDialog dialog(given);
  // initialise() turns the settings given to the constructor into checks, so 1024x768 at 16 bits
  // selects 1002 and 1004 instead of the usual 1000 and 1005.
  dialog.initialise();
  EXPECT_TRUE(dialog.checked(1002));
  EXPECT_FALSE(dialog.checked(1000));
  EXPECT_TRUE(dialog.checked(1004));
  EXPECT_FALSE(dialog.checked(1006));
  EXPECT_FALSE(dialog.checked(1008));

  // A size no button offers: no resolution button is checked and "Run demo" keeps the size.
  given.width = 320;
  given.height = 200;
  OptionsDialog odd(given);
  odd.initialise();
  for (int id : {1000, 1001, 1002, 1003}) EXPECT_FALSE(odd.checked(id));
  ASSERT_EQ(odd.command(kIdRun), OptionsDialog::kRun);
  // With no resolution button checked there is no size to take from the controls, so the 320x200
  // given at the start has to come through unchanged.
  EXPECT_EQ(odd.settings().width, 320);
  EXPECT_EQ(odd.settings().height, 200);
}

}  // namespace
