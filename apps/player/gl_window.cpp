// The window, its GL context and the display mode, through SDL.
//
// The steps follow the classic order: register, check the full-screen mode, create the window,
// make the context current, show it, set the start state. SDL does the device context and
// pixel format steps inside window creation, so their failures arrive as "Window Creation
// Error." with SDL's reason on standard error.
#include "gl_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libs/violib/violib.h"
#include "platform/window/messagebox.h"
#include "vintra/debug.h"

namespace player {

namespace {

bool BitsMatch(int wanted, int modeBits) {
  if (wanted == 32) return modeBits == 32 || modeBits == 24;
  if (wanted == 16) return modeBits == 16 || modeBits == 15;
  return modeBits == wanted;
}

void ShutdownMessage(const char* text) {
  fxp_message_box(messages::kShutdownCaption, text, FXP_ICON_INFORMATION, FXP_BUTTONS_OK);
}

// Set and not empty.
bool EnvironmentHas(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Without a display SDL falls back to a driver that shows nothing. That is a failure for a
// window meant to be seen, unless the user named the video driver (SDL_VIDEODRIVER) himself.
bool InvisibleDriver(const char* name) {
  return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

bool NoDisplay() {
  std::fprintf(stderr, "%s\n", messages::kNoDisplay);
  return false;
}

}  // namespace

bool FindFullscreenMode(int width, int height, int colorBits, SDL_DisplayMode& mode) {
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w != width || m.h != height) continue;
    if (BitsMatch(colorBits, static_cast<int>(SDL_BITSPERPIXEL(m.format)))) {
      mode = m;
      return true;
    }
  }
  // The desktop's own mode is always at hand, even on displays that list no modes.
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == width && desktop.h == height &&
      BitsMatch(colorBits, static_cast<int>(SDL_BITSPERPIXEL(desktop.format)))) {
    mode = desktop;
    return true;
  }
  return false;
}

bool GLWindow::askWindowed() {
  const int answer = fxp_message_box(messages::kQuestionCaption, messages::kModeNotSupported,
                                     FXP_ICON_WARNING, FXP_BUTTONS_YES_NO);
  if (answer == FXP_ANSWER_YES) {
    fullscreen_ = false;
    return true;
  }
  close();
  fxp_message_box(messages::kErrorCaption, messages::kWillClose, FXP_ICON_STOP, FXP_BUTTONS_OK);
  return false;
}

bool GLWindow::fail(const char* text) {
  std::fprintf(stderr, "player: SDL says: %s\n", SDL_GetError());
  close();
  fxp_message_box(messages::kErrorCaption, text, FXP_ICON_WARNING, FXP_BUTTONS_OK);
  return false;
}

bool GLWindow::open(const char* caption, int width, int height, int colorBits, bool fullscreen) {
  close();
  fullscreen_ = fullscreen && !offscreenOnly_;

  // The window class's part: the video system.
  const bool mustShow = !offscreenOnly_ && !EnvironmentHas("SDL_VIDEODRIVER");
  if (mustShow && !EnvironmentHas("DISPLAY") && !EnvironmentHas("WAYLAND_DISPLAY"))
    return NoDisplay();
  if (offscreenOnly_) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "player: SDL says: %s\n", SDL_GetError());
    fxp_message_box(messages::kErrorCaption, messages::kRegisterClass, FXP_ICON_WARNING,
                    FXP_BUTTONS_OK);
    return false;
  }
  videoStarted_ = true;
  if (mustShow && InvisibleDriver(SDL_GetCurrentVideoDriver())) {
    close();
    return NoDisplay();
  }

  // A size or depth the display does not offer asks before anything is made.
  SDL_DisplayMode mode{};
  if (fullscreen_ && !FindFullscreenMode(width, height, colorBits, mode) && !askWindowed())
    return false;

  // The pixel format: double buffer, RGBA with the colour bits, depth 16, nothing else.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colorBits == 16 ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colorBits == 16 ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colorBits == 16 ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);

  // The client area is width x height; SDL adds the frame.
  window_ = SDL_CreateWindow(caption, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) return fail(messages::kWindowCreation);
  if (fullscreen_) {
    // A mode the display lists but refuses to switch to asks the same question.
    if (SDL_SetWindowDisplayMode(window_, &mode) != 0 ||
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
      std::fprintf(stderr, "player: SDL says: %s\n", SDL_GetError());
      SDL_SetWindowFullscreen(window_, 0);
      if (!askWindowed()) return false;
    } else {
      SDL_ShowCursor(SDL_DISABLE);
    }
  }

  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail(messages::kRenderingContext);
  if (SDL_GL_MakeCurrent(window_, context_) != 0) return fail(messages::kActivateContext);
  // Waiting for the refresh keeps a fast machine from drawing frames the screen never shows.
  if (SDL_GL_SetSwapInterval(vsync_ ? 1 : 0) != 0)
    fx::DebugPrint("player: swap interval %d not set: %s\n", vsync_ ? 1 : 0, SDL_GetError());

  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  resize(width, height);

  // The start state: a 2D view of -1..1 on both axes, depth testing on.
  while (glGetError() != GL_NO_ERROR) {
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  if (glGetError() != GL_NO_ERROR) return fail(messages::kInitialization);
  return true;
}

void GLWindow::close() {
  if (window_ && fullscreen_) {
    SDL_SetWindowFullscreen(window_, 0);  // brings back the desktop's mode
    SDL_ShowCursor(SDL_ENABLE);
  }
  if (context_) {
    if (SDL_GL_MakeCurrent(window_, nullptr) != 0) ShutdownMessage(messages::kReleaseDcRc);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
  }
  introTexture_ = 0;  // went with the context
}

void GLWindow::drawIntroScreen() {
  VioPixmap* picture = vio_read_jpeg("introscreen.jpg");
  if (!picture) return;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture->width, picture->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, picture->pixels);
  vio_free_pixmap(picture);
  introTexture_ = texture;

  // A 60-degree view from distance d sees exactly -1..1 at z = 0.
  const float d = static_cast<float>(2.0 / (2.0 * std::tan(30.0 * M_PI / 180.0)));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60.0, 1.0, d * 0.1, d * 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -d);

  glPushMatrix();
  glPushAttrib(0xfffff);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex3f(-1, -1, 0);
  glTexCoord2f(1, 1);
  glVertex3f(1, -1, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, 1, 0);
  glTexCoord2f(0, 0);
  glVertex3f(-1, 1, 0);
  glEnd();
  glPopAttrib();
  glPopMatrix();
}

void GLWindow::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void GLWindow::setCaption(const std::string& caption) {
  if (window_) SDL_SetWindowTitle(window_, caption.c_str());
}

std::string GLWindow::caption() const { return window_ ? SDL_GetWindowTitle(window_) : ""; }

}  // namespace player
