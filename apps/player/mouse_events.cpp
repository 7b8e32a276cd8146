/*
 * Translates SDL mouse events into the engine's and passes them to a document. ForwardMouseEvent
 * looks up the event's window and measures it, MouseEventOf picks the event and converts its
 * position, and the engine is called only when that returns true. Other events are dropped.
 */
#include "mouse_events.h"

namespace player {

namespace {

// A window position in drawable pixels from the lower left.
void ToDrawable(int x, int y, const WindowSizes& s, MouseEvent& out) {
  if (s.windowWidth > 0 && s.windowHeight > 0 && s.drawableWidth > 0 && s.drawableHeight > 0) {
    // Multiplied before dividing, in long long, to keep precision without overflowing: x = 799 in
    // a window 800 wide with 1600 drawable pixels gives 1598.
    x = static_cast<int>(static_cast<long long>(x) * s.drawableWidth / s.windowWidth);
    y = static_cast<int>(static_cast<long long>(y) * s.drawableHeight / s.windowHeight);
    out.x = x;
    // Rows run from 0 to height - 1, so the top row of 1200 becomes 1199.
    out.y = s.drawableHeight - 1 - y;
  } else {
    out.x = x;
    out.y = y;
  }
}

}  // namespace

bool MouseEventOf(const SDL_Event& event, const WindowSizes& sizes, MouseEvent& out) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      out.event = FXE_MOUSE_MOVE;
      ToDrawable(event.motion.x, event.motion.y, sizes, out);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT)
        out.event = FXE_MOUSE_LEFT_DOWN;
      else if (event.button.button == SDL_BUTTON_RIGHT)
        out.event = FXE_MOUSE_RIGHT_DOWN;
      else
        return false;
      ToDrawable(event.button.x, event.button.y, sizes, out);
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event != SDL_WINDOWEVENT_LEAVE) return false;
      // Leaving carries no position, so zeros stand in.
      out = {FXE_MOUSE_LEAVE, 0, 0};
      return true;
    default: return false;
  }
}

void ForwardMouseEvent(const SDL_Event& event, FxeDocument* document) {
  if (!document) return;
  Uint32 id;
  // Each event type keeps its window ID in its own union member, so the type decides which one to
  // read.
  switch (event.type) {
    case SDL_MOUSEMOTION: id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN: id = event.button.windowID; break;
    case SDL_WINDOWEVENT: id = event.window.windowID; break;
    default: return;
  }
  WindowSizes sizes{};
  if (SDL_Window* window = SDL_GetWindowFromID(id)) {
    SDL_GetWindowSize(window, &sizes.windowWidth, &sizes.windowHeight);
    SDL_GL_GetDrawableSize(window, &sizes.drawableWidth, &sizes.drawableHeight);
  }
  MouseEvent mouse;
  if (MouseEventOf(event, sizes, mouse)) fxe_mouse(document, mouse.event, mouse.x, mouse.y);
}

}  // namespace player
