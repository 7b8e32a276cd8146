// mouse_events.h - the window's mouse events that the player hands to the engine.
//
// The pointer moving (or entering the window), leaving the window, and the left or right
// button going down become fxe_mouse events, so that effects such as "interactive" can
// answer them. Positions are turned from window coordinates (points, from the top left) into
// pixels of the GL drawable from the lower left, where OpenGL counts its window coordinates.
#ifndef APPS_PLAYER_MOUSE_EVENTS_H
#define APPS_PLAYER_MOUSE_EVENTS_H

#include <SDL.h>

#include "vintra/fxengine.h"

namespace player {

struct MouseEvent {
  int event;  // FXE_MOUSE_*
  int x, y;   // drawable pixels from the lower left
};

// Sizes of the window (in SDL's window coordinates) and of its GL drawable (in pixels).
struct WindowSizes {
  int windowWidth, windowHeight;
  int drawableWidth, drawableHeight;
};

// The engine event for an SDL event, or false for events that are not the mouse's (other
// buttons, wheel, button releases ...). Sizes of 0 or less leave positions unscaled.
bool MouseEventOf(const SDL_Event& event, const WindowSizes& sizes, MouseEvent& out);

// Hands the mouse events of `event` to the document; other events are ignored. Null is fine.
void ForwardMouseEvent(const SDL_Event& event, FxeDocument* document);

}  // namespace player
#endif
