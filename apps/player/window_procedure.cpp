/*
 * Turns SDL events into changes of a WindowState that the caller owns. Key events set or clear a
 * flag under the code VirtualKeyOf gives, window events change the active and quit flags, and a
 * new size goes straight to the callback. Nothing is kept here between calls.
 */
#include "window_procedure.h"

namespace player {

int VirtualKeyOf(SDL_Keycode key) {
  // SDL numbers the letters, the digits and F1 to F12 consecutively, so an offset is enough:
  // SDLK_c is SDLK_a + 2 and gives 67.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT: return kVkMenu;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    default: return -1;
  }
}

void WindowProcedure(const SDL_Event& event, WindowState& state,
                     const std::function<void(int, int)>& resize) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int code = VirtualKeyOf(event.key.keysym.sym);
      // The test keeps the -1 of an unmapped key from indexing the array; a repeated down just
      // stores true again.
      if (code >= 0 && code < 256) state.keys[code] = event.type == SDL_KEYDOWN;
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: state.active = false; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: state.active = true; break;
        case SDL_WINDOWEVENT_CLOSE: state.quitPosted = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Calling an empty std::function would throw.
          if (resize) resize(event.window.data1, event.window.data2);
          break;
        default: break;
      }
      break;
    default: break;
  }
}

}  // namespace player
