/*
 * Pairs a constant table of controls with an array of check states and turns the two into
 * settings. Both arrays share one index, so every access by id first finds the control's place in
 * the table. initialise() fills the states from the settings, setChecked() changes them click by
 * click, and command() copies them back only for "Run demo". Until then settings() still returns
 * what the constructor was given.
 */
#include "options_dialog.h"

namespace player {

namespace {

using K = ControlKind;

// Order matters here: setChecked() finds a radio group by walking neighbouring entries, so a
// group's buttons must be adjacent and its first one must have startsGroup set. The array size
// must match that of checked_.
const std::array<DialogControl, 17> kControls{{
    {kIdRun, K::kDefaultButton, "Run demo", {7, 129, 81, 17}, false},
    {kIdExit, K::kButton, "Exit", {98, 129, 81, 17}, false},
    {kId640x480, K::kRadioButton, "640x480", {14, 21, 56, 8}, true},
    {kId800x600, K::kRadioButton, "800x600", {14, 37, 56, 8}, false},
    {kId1024x768, K::kRadioButton, "1024x768", {14, 53, 56, 8}, false},
    {kId1280x1024, K::kRadioButton, "1280x1024", {14, 69, 56, 8}, false},
    {kId16Bit, K::kRadioButton, "16 bit", {97, 21, 31, 11}, true},
    {kId32Bit, K::kRadioButton, "32 bit", {136, 21, 31, 11}, false},
    {kIdFullscreen, K::kCheckBox, "Fullscreen mode", {97, 58, 65, 9}, false},
    {kIdMusic, K::kCheckBox, "Play music", {97, 72, 65, 9}, false},
    {0, K::kGroupBox, "Resolution", {7, 7, 81, 82}, false},
    {0, K::kGroupBox, "Colordepth", {92, 7, 87, 35}, false},
    {0, K::kGroupBox, "Options", {92, 45, 87, 44}, false},
    {kIdPath, K::kReadOnlyEdit, "", {7, 93, 114, 14}, false},
    {kIdBrowse, K::kButton, "Browse", {129, 93, 50, 14}, false},
    {kIdDebugInfo, K::kCheckBox, "Generate Debuginfo", {7, 112, 115, 10}, false},
    {0, K::kStaticText, "Notice: VERY long loading time", {40, 156, 100, 8}, false},
}};

struct Resolution {
  int id, width, height;
};
constexpr Resolution kResolutions[] = {{kId640x480, 640, 480},
                                       {kId800x600, 800, 600},
                                       {kId1024x768, 1024, 768},
                                       {kId1280x1024, 1280, 1024}};

// Rounds value * numerator / denominator to the nearest integer, halves away from zero.
int ScaleRounded(int value, int numerator, int denominator) {
  // The product is formed in 64 bits so that it cannot overflow before the division. Division
  // truncates towards zero, so half the denominator is added or subtracted by sign: 7 * 6 / 4
  // gives (42 + 2) / 4 = 11.
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

const std::array<DialogControl, 17>& DialogControls() { return kControls; }

// Position and size are rounded separately, so a right edge can be a pixel off: with a character
// width of 6, x 7 and width 81 become 11 and 122, ending at 133, not 132.
DialogRect ToPixels(const DialogRect& units, const BaseUnits& base) {
  return {ScaleRounded(units.x, base.averageCharWidth, 4),
          ScaleRounded(units.y, base.charHeight, 8),
          ScaleRounded(units.width, base.averageCharWidth, 4),
          ScaleRounded(units.height, base.charHeight, 8)};
}

OptionsDialog::OptionsDialog(const Settings& initial) : settings_(initial) {}

int OptionsDialog::indexOf(int id) {
  // Several controls share id 0, so a search for it would return the first group box.
  if (id == 0) return -1;
  for (size_t i = 0; i < kControls.size(); ++i)
    if (kControls[i].id == id) return static_cast<int>(i);
  return -1;
}

void OptionsDialog::initialise() {
  checked_.fill(false);
  for (const Resolution& r : kResolutions)
    if (settings_.width == r.width && settings_.height == r.height) checked_[indexOf(r.id)] = true;
  // Any depth other than 16 checks the 32-bit button, so 24 leaves command() as 32.
  checked_[indexOf(settings_.colorBits == 16 ? kId16Bit : kId32Bit)] = true;
  checked_[indexOf(kIdFullscreen)] = settings_.fullscreen;
  checked_[indexOf(kIdMusic)] = settings_.music;
  checked_[indexOf(kIdDebugInfo)] = settings_.debugInfo;
  pathText_ = kInitialPathText;
}

bool OptionsDialog::checked(int id) const {
  int i = indexOf(id);
  return i >= 0 && checked_[i];
}

void OptionsDialog::setChecked(int id, bool on) {
  int i = indexOf(id);
  if (i < 0) return;
  const DialogControl& c = kControls[i];
  if (c.kind == ControlKind::kCheckBox) {
    checked_[i] = on;
    return;
  }
  // A radio button is unchecked only by checking another of its group, so a call with `on` false
  // changes nothing.
  if (c.kind != ControlKind::kRadioButton || !on) return;
  // The group runs from its first button up to the next control that is not a radio button or
  // that starts another group.
  int first = i;
  while (!kControls[first].startsGroup) --first;
  // For "800x600" at index 3, `first` goes back to 2 and the loop sets 2 to 5, stopping at 6,
  // where the depth group starts.
  for (int j = first; j < static_cast<int>(kControls.size()); ++j) {
    if (kControls[j].kind != ControlKind::kRadioButton || (j > first && kControls[j].startsGroup))
      break;
    checked_[j] = (j == i);
  }
}

std::optional<int> OptionsDialog::command(int id) {
  if (id == kIdExit) return kCancelled;
  if (id != kIdRun) return std::nullopt;
  for (const Resolution& r : kResolutions) {
    if (checked(r.id)) {
      settings_.width = r.width;
      settings_.height = r.height;
    }
  }
  settings_.debugInfo = checked(kIdDebugInfo);
  if (checked(kId16Bit)) settings_.colorBits = 16;
  if (checked(kId32Bit)) settings_.colorBits = 32;
  settings_.fullscreen = checked(kIdFullscreen);
  settings_.music = checked(kIdMusic);
  return kRun;
}

}  // namespace player
