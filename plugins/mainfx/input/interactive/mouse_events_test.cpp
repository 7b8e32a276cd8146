// The player's window mouse events as the engine gets them: window points
// from the top left become drawable pixels from the lower left.
#include <gtest/gtest.h>

#include "apps/player/mouse_events.h"

namespace {

using player::MouseEvent;
using player::WindowSizes;

// Checks how SDL window events turn into engine mouse events. Small builders fill just the SDL
// fields a case needs and leave the rest zero, and a table pairs each event and set of sizes with
// the expected outcome. One loop passes every row to player::MouseEventOf and compares the return
// value, then the event and position if it was forwarded.
SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x, e.motion.y = y;
  return e;
}
SDL_Event Button(Uint8 button, int x, int y, Uint32 type = SDL_MOUSEBUTTONDOWN) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button, e.button.x = x, e.button.y = y;
  return e;
}
SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST(MouseEvents, WindowEventsBecomeEngineEvents) {
  // Window width and height, then drawable width and height.
  const WindowSizes plain{640, 480, 640, 480}, doubled{640, 480, 1280, 960};
  struct Case {
    const char* name;
    SDL_Event event;
    WindowSizes sizes;
    bool forwarded;
    MouseEvent expected;
  };
  // Positions are scaled to the drawable before y is flipped: window (100, 200) doubled is (200,
  // 400), and 960 - 1 - 400 gives 559, where flipping first would give 558.
  const Case cases[] = {
      {"move, top left corner", Motion(0, 0), plain, true, {FXE_MOUSE_MOVE, 0, 479}},
      {"move, bottom right corner", Motion(639, 479), plain, true, {FXE_MOUSE_MOVE, 639, 0}},
      {"left button",
       Button(SDL_BUTTON_LEFT, 100, 200),
       plain,
       true,
       {FXE_MOUSE_LEFT_DOWN, 100, 279}},
      {"right button", Button(SDL_BUTTON_RIGHT, 5, 6), plain, true, {FXE_MOUSE_RIGHT_DOWN, 5, 473}},
      {"drawable twice the window", Motion(100, 200), doubled, true, {FXE_MOUSE_MOVE, 200, 559}},
      {"leaving the window", Window(SDL_WINDOWEVENT_LEAVE), plain, true, {FXE_MOUSE_LEAVE, 0, 0}},
      {"unknown sizes leave positions as they are",
       Motion(7, 8),
       {0, 0, 0, 0},
       true,
       {FXE_MOUSE_MOVE, 7, 8}},
      {"middle button", Button(SDL_BUTTON_MIDDLE, 1, 1), plain, false, {}},
      {"button release", Button(SDL_BUTTON_LEFT, 1, 1, SDL_MOUSEBUTTONUP), plain, false, {}},
      {"entering the window (moves follow)", Window(SDL_WINDOWEVENT_ENTER), plain, false, {}},
  };
  for (const Case& c : cases) {
    // No row expects a coordinate of -1, so a forwarded event whose position was not written
    // fails.
    MouseEvent out{-1, -1, -1};
    EXPECT_EQ(player::MouseEventOf(c.event, c.sizes, out), c.forwarded) << c.name;
    if (!c.forwarded) continue;
    EXPECT_EQ(out.event, c.expected.event) << c.name;
    EXPECT_EQ(out.x, c.expected.x) << c.name;
    EXPECT_EQ(out.y, c.expected.y) << c.name;
  }
}

}  // namespace
