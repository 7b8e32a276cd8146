// options_dialog.h - what the options dialog shows and how its controls turn into settings.
//
// Sections:
//   1. The dialog template: caption, size, font and the controls in creation order
//   2. Dialog units to pixels
//   3. OptionsDialog: check states, the path text and the results of the two buttons
//
// This is the whole logic of the dialog; options_dialog_view.cpp only draws these controls with
// gtkmm and forwards the viewer's clicks, so everything here is testable without a display.
#ifndef APPS_PLAYER_OPTIONS_DIALOG_H
#define APPS_PLAYER_OPTIONS_DIALOG_H

#include <array>
#include <optional>
#include <string>

#include "settings.h"

namespace player {

// ---------------------------------------------------------------------------
// 1. The dialog template
// ---------------------------------------------------------------------------

enum class ControlKind {
  kDefaultButton,
  kButton,
  kRadioButton,  // auto radio button: checking one unchecks the others of its group
  kCheckBox,
  kGroupBox,
  kReadOnlyEdit,
  kStaticText
};

// A rectangle in dialog units.
struct DialogRect {
  int x, y, width, height;
};

struct DialogControl {
  int id;  // 0: no id (group boxes, static text)
  ControlKind kind;
  const char* text;
  DialogRect rect;
  bool startsGroup;  // radio buttons: the first of a group
};

// Control ids.
enum : int {
  kIdRun = 1,
  kIdExit = 2,
  kId640x480 = 1000,
  kId800x600 = 1001,
  kId1024x768 = 1002,
  kId1280x1024 = 1003,
  kId16Bit = 1004,
  kId32Bit = 1005,
  kIdFullscreen = 1006,
  kIdMusic = 1008,
  kIdPath = 1009,
  kIdBrowse = 1010,
  kIdDebugInfo = 1011
};

inline constexpr const char* kDialogCaption = "Zelto by Vintra";
inline constexpr DialogRect kDialogSize{0, 0, 186, 181};
inline constexpr const char* kDialogFontFace = "MS Sans Serif";
inline constexpr int kDialogFontPoints = 8;
inline constexpr const char* kInitialPathText = "data\\demo.qap";

// The controls in creation order.
const std::array<DialogControl, 17>& DialogControls();

// ---------------------------------------------------------------------------
// 2. Dialog units to pixels
// ---------------------------------------------------------------------------

// One horizontal dialog unit is a quarter of the dialog font's average character width, one
// vertical unit an eighth of its character height: the view measures its own font, so the
// controls grow with the desktop's font and their texts fit. Results are rounded to the nearest
// pixel.
struct BaseUnits {
  int averageCharWidth;  // pixels
  int charHeight;        // pixels
};
DialogRect ToPixels(const DialogRect& units, const BaseUnits& base);

// ---------------------------------------------------------------------------
// 3. OptionsDialog
// ---------------------------------------------------------------------------

class OptionsDialog {
 public:
  // Results of the dialog.
  enum : int { kCancelled = 0, kRun = 1 };

  // `initial` are the settings the buttons start from and that "Run demo" changes.
  explicit OptionsDialog(const Settings& initial = Settings{});

  // What the dialog does when it opens: checks "640x480", "32 bit", "Fullscreen mode",
  // "Play music" and "Generate Debuginfo" and puts kInitialPathText into the path box.
  // When the initial settings differ from the defaults (options given on the command line), the
  // matching resolution and depth buttons and the check boxes follow them instead; a size that no
  // button offers leaves every resolution button unchecked, so "Run demo" keeps it.
  void initialise();

  bool checked(int id) const;
  // The viewer clicked a radio button or check box: a radio button is checked and the others of
  // its group unchecked; a check box takes `on`. Other ids are ignored.
  void setChecked(int id, bool on);
  const std::string& pathText() const { return pathText_; }

  // A command from control `id`. "Run demo" (1) reads the controls into the settings and ends the
  // dialog with kRun; "Exit" (2), also sent when the viewer closes the dialog, ends it with
  // kCancelled and changes nothing. Every other control, "Browse" included, does nothing:
  // the result is empty and the dialog goes on.
  std::optional<int> command(int id);

  const Settings& settings() const { return settings_; }

 private:
  static int indexOf(int id);
  Settings settings_;
  std::array<bool, 17> checked_{};
  std::string pathText_;
};

}  // namespace player
#endif
