// gl_window.h - the player's window and its OpenGL context.
//
// Sections:
//   1. The texts of every failure message
//   2. GLWindow: open, close, resize hook, intro screen
//
// Opening asks for a double-buffered RGBA format with the chosen colour bits and a 16-bit depth
// buffer, optionally switches the display to a full-screen mode, and leaves a 2D orthographic
// view of -1..1 on both axes with depth testing on. Every failure shows its message and makes
// open return false; closing reports its failures and always finishes.
#ifndef APPS_PLAYER_GL_WINDOW_H
#define APPS_PLAYER_GL_WINDOW_H

#include <SDL.h>

#include <string>

namespace player {

// ---------------------------------------------------------------------------
// 1. Messages
// ---------------------------------------------------------------------------

namespace messages {
inline constexpr const char* kRegisterClass = "Failed To Register The Window Class.";
inline constexpr const char* kModeNotSupported =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";
inline constexpr const char* kQuestionCaption = "Rovo GL";
inline constexpr const char* kWillClose = "Program Will Now Close.";
inline constexpr const char* kWindowCreation = "Window Creation Error.";
inline constexpr const char* kDeviceContext = "Can't Create A GL Device Context.";
inline constexpr const char* kPixelFormat = "Can't Find A Suitable PixelFormat.";
inline constexpr const char* kSetPixelFormat = "Can't Set The PixelFormat.";
inline constexpr const char* kRenderingContext = "Can't Create A GL Rendering Context.";
inline constexpr const char* kActivateContext = "Can't Activate The GL Rendering Context.";
inline constexpr const char* kInitialization = "Initialization Failed.";
inline constexpr const char* kReleaseDcRc = "Release Of DC And RC Failed.";
inline constexpr const char* kReleaseRc = "Release Rendering Context Failed.";
inline constexpr const char* kReleaseDc = "Release Device Context Failed.";
inline constexpr const char* kReleaseWindow = "Could Not Release hWnd.";
inline constexpr const char* kUnregisterClass = "Could Not Unregister Class.";
inline constexpr const char* kErrorCaption = "ERROR";
inline constexpr const char* kShutdownCaption = "SHUTDOWN ERROR";
// Standard error only: there is nothing to show a box on.
inline constexpr const char* kNoDisplay =
    "player: no display found (DISPLAY and WAYLAND_DISPLAY name none that opens). Run 'player --headless' to "
    "render without a display.";
}  // namespace messages

// ---------------------------------------------------------------------------
// 2. GLWindow
// ---------------------------------------------------------------------------

class GLWindow {
 public:
  // offscreenOnly: a headless run, where every window is an offscreen window and a full-screen
  // request opens a window of the same size instead.
  explicit GLWindow(bool offscreenOnly = false) : offscreenOnly_(offscreenOnly) {}

  // Whether the windows opened from now on swap with the screen's refresh (swap interval 1, the
  // default) or at once (0). A driver that cannot do what is asked swaps as it can; the
  // debug channel says so.
  void setVsync(bool on) { vsync_ = on; }
  ~GLWindow() { close(); }
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  // Opens the window with its context current. A full-screen mode the display does not offer
  // (no mode of that width, height and colour depth) or refuses to switch to raises the question
  // "Use Windowed Mode Instead?": Yes opens a window instead (fullscreen() turns false), No ends
  // with "Program Will Now Close.". Unless the window is offscreen only or SDL_VIDEODRIVER names
  // a driver, a display must open (DISPLAY or WAYLAND_DISPLAY): SDL's fallback to a driver that
  // shows nothing is refused with messages::kNoDisplay.
  // -> true when open; false after a message.
  bool open(const char* caption, int width, int height, int colorBits, bool fullscreen);

  // Leaves full screen (the desktop's mode comes back) and releases the context and the window.
  // Does nothing when nothing is open.
  void close();

  // Called when the window's client area gets a new size. The viewport stays the one the
  // context got when it was first made current, so this does nothing.
  void resize(int width, int height) {}

  // Draws "introscreen.jpg", read through the file library, over the whole back buffer, first
  // row at the top. A picture that cannot be read draws nothing. The texture stays allocated.
  void drawIntroScreen();

  void swap();
  void setCaption(const std::string& caption);
  std::string caption() const;

  bool isOpen() const { return window_ != nullptr; }
  bool fullscreen() const { return fullscreen_; }
  SDL_Window* window() const { return window_; }
  Uint32 windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  unsigned introTexture() const { return introTexture_; }

 private:
  bool fail(const char* text);
  // The question "Use Windowed Mode Instead?". -> true on Yes (now windowed); false on No, after
  // closing with "Program Will Now Close.".
  bool askWindowed();

  bool offscreenOnly_;
  bool fullscreen_ = false;
  bool vsync_ = true;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  unsigned introTexture_ = 0;
};

// A display mode of exactly width x height and `colorBits` (32 also matches 24-bit modes, 16 also
// 15-bit ones); the desktop's mode when it is such a mode and the display lists none. Another
// depth is not taken in its place. -> true with the mode in `mode`.
bool FindFullscreenMode(int width, int height, int colorBits, SDL_DisplayMode& mode);

}  // namespace player
#endif
