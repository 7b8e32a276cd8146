// options_dialog_view.h - shows the options dialog on the desktop with gtkmm.
#ifndef APPS_PLAYER_OPTIONS_DIALOG_VIEW_H
#define APPS_PLAYER_OPTIONS_DIALOG_VIEW_H

#include <optional>

#include "options_dialog.h"

namespace player {

// Initialises the model, shows the dialog modal and centred on the screen, and waits until the
// viewer presses "Run demo" or "Exit" or closes it. The model then holds the chosen settings.
// -> the dialog's result (OptionsDialog::kRun or kCancelled), or nothing when GTK cannot start
// because there is no display.
std::optional<int> RunOptionsDialog(OptionsDialog& model);

}  // namespace player
#endif
