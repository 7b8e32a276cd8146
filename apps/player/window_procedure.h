// window_procedure.h - what the player does with each window message.
//
// SDL's events stand in for the window messages: a key goes down or up (auto-repeat delivers
// more downs), the window is minimised or restored, closed, or gets a new size.
#ifndef APPS_PLAYER_WINDOW_PROCEDURE_H
#define APPS_PLAYER_WINDOW_PROCEDURE_H

#include <SDL.h>

#include <array>
#include <functional>

namespace player {

// The key codes the player tests.
enum VirtualKey : int {
  kVkBack = 8,
  kVkTab = 9,
  kVkReturn = 13,
  kVkShift = 16,
  kVkControl = 17,
  kVkMenu = 18,
  kVkEscape = 27,
  kVkSpace = 32,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkA = 65,
  kVkD = 68,
  kVkF1 = 112
};

// The code of an SDL key: letters as their capitals (65..90), digits as 48..57, F1..F12 as
// 112..123, and the keys named above; -1 for keys without one.
int VirtualKeyOf(SDL_Keycode key);

struct WindowState {
  std::array<bool, 256> keys{};  // down or up, by code
  bool active = true;            // the window is not minimised
  // A close request posts the quit message: the loop takes it before any other pass, as a
  // posted quit comes before the queue is found empty. (An event pushed into SDL's queue while
  // the loop dispatches would only arrive after one empty poll, and a frame would be drawn.)
  bool quitPosted = false;
};

// Handles one event. A close request posts the quit; a new size calls `resize`. Other kinds of
// events change nothing.
void WindowProcedure(const SDL_Event& event, WindowState& state,
                     const std::function<void(int, int)>& resize);

}  // namespace player
#endif
