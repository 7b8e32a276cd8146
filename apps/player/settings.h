// settings.h - the display and run settings the options dialog chooses.
#ifndef APPS_PLAYER_SETTINGS_H
#define APPS_PLAYER_SETTINGS_H

namespace player {

// The values before the dialog runs are the ones it starts with.
struct Settings {
  int width = 640;
  int height = 480;
  int colorBits = 32;
  bool fullscreen = true;
  bool music = true;      // stored; the player itself plays nothing
  bool debugInfo = true;  // stored; nothing uses it
};

}  // namespace player
#endif
