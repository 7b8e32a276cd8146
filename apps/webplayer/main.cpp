// The web player: the demo in a browser page. The page (apps/webplayer/page/) fetches the
// archive data.dat into the program's file system and calls main with the page's parameters;
// main loads the plug-ins linked into the program and the document, as the native player does
// with its files, and then draws one frame on each of the browser's animation frames.
//
// Arguments (the web twins of the native player's options, from the page's address):
//   --start SECONDS  the demo begins that far in
//   --fps N          a fixed step: frame k shows start + k/N seconds (else the page's clock)
//   --frames K       draw K frames, then hold the last one
// Keys as the native player: Escape ends, A and D step one second back and forward, space
// starts the clocks again at 0.
#include <GL/gl.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"
#include "platform/web/gl_context.h"
#include "platform/web/page.h"
#include "static_plugins.h"
#include "vintra/fxengine.h"
#include "vintra/fxengine_static.h"

namespace {

constexpr double kRunSeconds = 180.0;  // as the native player: the demo's length in real time

struct Options {
  double start = 0;
  double fps = 0;   // 0: the page's own clock
  long frames = 0;  // 0: until the end
};

struct Player {
  Options options;
  FxePluginSet* plugins = nullptr;
  FxeDocument* document = nullptr;
  long frame = 0;
  double lastShown = 0;  // the demo time the clocks were last moved to
  double startMs = 0;    // the page's clock at the first frame
  bool ended = false;
  int width = 0, height = 0;
};

Player gPlayer;

// Reads "--start S --fps N --frames K"; a value that does not parse is an error with its text.
bool ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) {
      fxweb::ShowError("ERROR", ("'" + name + "' needs a value").c_str());
      return false;
    }
    const char* text = argv[++i];
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    const bool number = end != text && *end == 0;
    if (name == "--start" && number && value >= 0) {
      options.start = value;
    } else if (name == "--fps" && number && value > 0 && value <= 1000) {
      options.fps = value;
    } else if (name == "--frames" && number && value >= 1 && value <= 1e9 &&
               value == static_cast<long>(value)) {
      options.frames = static_cast<long>(value);
    } else {
      fxweb::ShowError("ERROR", ("bad value for " + name + ": '" + text + "'").c_str());
      return false;
    }
  }
  return true;
}

// The archive, as the native player opens it: data.dat in the working directory, which the page
// filled (or left without it, when it could not fetch one).
bool OpenArchive() {
  const VioFileDriver* driver = kvarn_driver();
  if (!vio_register_driver(driver) || !vio_mount("kvarn", VIO_PRIORITY_ARCHIVE)) {
    fxweb::ShowError("ERROR",
                     (std::string("Can't register the archive driver: ") + vio_error()).c_str());
    return false;
  }
  char keepPaths[] = "-r";
  char* args[] = {keepPaths, nullptr};
  if (!driver->init(args)) {
    fxweb::ShowError("ERROR",
                     (std::string("Can't read the archive data.dat: ") + vio_error()).c_str());
    return false;
  }
  return true;
}

void End() {
  if (gPlayer.ended) return;
  gPlayer.ended = true;
  emscripten_cancel_main_loop();
  fxweb::NoteEnded();
}

// Moves the clocks to the shown time and draws; -> false when the run is over.
bool DrawFrame() {
  Player& p = gPlayer;
  if (p.options.frames && p.frame >= p.options.frames) return false;
  const double now = emscripten_get_now();
  if (p.frame == 0) p.startMs = now;
  const double elapsed =
      p.options.fps ? static_cast<double>(p.frame) / p.options.fps : (now - p.startMs) * 0.001;
  if (elapsed > kRunSeconds) return false;
  const double shown = p.options.start + elapsed;

  int width = 0, height = 0;
  emscripten_get_canvas_element_size("#canvas", &width, &height);
  if (width != p.width || height != p.height) {
    p.width = width;
    p.height = height;
    glViewport(0, 0, width, height);
  }
  fxe_advance(p.document, shown - p.lastShown);
  p.lastShown = shown;
  fxe_draw(p.document);
  ++p.frame;
  fxweb::NoteFrame(p.frame, fxe_clock_seconds(p.document, "main"));
  return true;
}

void OnAnimationFrame() {
  if (gPlayer.ended) return;
  if (!DrawFrame()) {
    // Fixed frames: hold the last one (the page stays as it is); the demo's end: end.
    if (gPlayer.options.frames && gPlayer.frame >= gPlayer.options.frames)
      emscripten_cancel_main_loop();
    else
      End();
  }
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void*) {
  Player& p = gPlayer;
  if (p.ended || !p.document) return EM_FALSE;
  const std::string key = event->key;
  if (key == "Escape") {
    End();
  } else if (key == "a" || key == "A") {
    fxe_advance(p.document, -1.0);
  } else if (key == "d" || key == "D") {
    fxe_advance(p.document, 1.0);
  } else if (key == " ") {
    fxe_command(p.document, FXE_COMMAND_SET_TIME, "0");
  } else {
    return EM_FALSE;
  }
  fxweb::NoteFrame(p.frame, fxe_clock_seconds(p.document, "main"));
  return EM_TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  Player& p = gPlayer;
  if (!ParseArguments(argc, argv, p.options)) return 1;
  if (!OpenArchive()) return 1;
  fxe_register_static_plugins(webplayer::StaticPlugins(), webplayer::StaticPluginCount());
  const char* directory = "effects";  // not read: the plug-ins are linked in
  p.plugins = fxe_load_plugin_dirs(&directory, 1);
  if (!p.plugins) {
    fxweb::ShowError("PLUGIN ERROR", fxe_last_error());
    return 1;
  }
  if (!fxweb::MakeGLContext("#canvas")) {
    fxweb::ShowError("ERROR", "Can't make a WebGL context in this browser");
    return 1;
  }
  p.document = fxe_load_document("demo.qap", p.plugins);
  if (!p.document) {
    fxweb::ShowError("DOCUMENT ERROR", fxe_last_error());
    return 1;
  }
  fxweb::NoteNotBuiltTypes();
  fxe_set_clock_time(p.document, "main", p.options.start);
  p.lastShown = p.options.start;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_main_loop(OnAnimationFrame, 0, 0);
  return 0;
}
