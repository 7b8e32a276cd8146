// "interactive": an event script that steers the engine's clocks from inside
// the effect graph, and an optional outline of the effect's rectangle.
//
// Script: a sequence of entries, each ending at the end of its line:
//   at TIME COMMAND ARGS...          runs once whenever the render time passes
//                                    TIME from below: the previous render (0
//                                    before the first) at or before TIME, this
//                                    one after it; TIME must be above 0
//   event NAME COMMAND ARGS...       NAME: onmousein, onmouseout,
//                                    onmouselbdown, onmouserbdown
// Commands (names of clocks; letter case of command words does not matter):
//   settime CLOCK SECONDS   gettime CLOCK   settempo CLOCK TEMPO   gettempo CLOCK
// Other words are reported ("unknown token: %s", "Unknown event: %s") and
// skipped. A known command with too few arguments does nothing and says so
// once; unknown commands do nothing.
//
// Mouse-event entries run when the engine delivers the window's mouse
// messages (fxe_mouse): the pointer entering or leaving the rectangle, a
// button going down inside it. The rectangle lies in the plane z = 0 of the
// effect's model space, centred on `pos`, as the last render saw it.
#ifndef PLUGINS_MAINFX_INPUT_INTERACTIVE_INTERACTIVE_H
#define PLUGINS_MAINFX_INPUT_INTERACTIVE_INTERACTIVE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vintra/effectbase.h"

namespace mainfx {

// One entry of an event script.
class ScriptHandler {
 public:
  enum class Kind { kTimed, kMouseIn, kMouseOut, kMouseLeftDown, kMouseRightDown };

  FxHostServices* host = nullptr;
  std::string command;
  float lastTime = 0;
  Kind kind = Kind::kTimed;
  int32_t eventCode = 0;                // 256 in/out, 257 left, 258 right; 0 for timed entries
  std::vector<std::string> firingTime;  // timed entries: the time as written
  std::vector<std::string> arguments;

  // Runs the command through the host; the host's answers are not used.
  void run();
  // Splits a command text into the command word and its arguments.
  void parse(const std::string& text);

 private:
  bool warned_ = false;  // the too-few-arguments message was written
};

// The parsed script: handlers in script order.
class EventScript {
 public:
  // Parses `text` (null: nothing), writing the messages above to standard
  // output. Every handler gets `host`.
  void parse(const char* text, FxHostServices* host);
  const std::vector<std::unique_ptr<ScriptHandler>>& handlers() const { return handlers_; }
  std::vector<std::unique_ptr<ScriptHandler>>& handlers() { return handlers_; }

 private:
  std::vector<std::unique_ptr<ScriptHandler>> handlers_;
};

class Interactive : public fx::EffectBase {
 public:
  // Parses the script of input "script" once. Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // Runs the timed entries whose time the render time passed from below;
  // draws the outline when "visible". Returns 1.
  int32_t render(float time, int32_t unused) override;
  // Mouse messages (FX_MESSAGE_MOUSE_*) run the matching mouse-event entries;
  // other messages do nothing.
  void message(int32_t code, int32_t parameter) override;
  // The script's entries remember when they last ran (FX_STATE_UNBOUNDED), and clocks they set
  // stay set: FX_STATE_CLOCKS (with the names of those clocks) when every settime and settempo
  // names a clock other than "main", else the declared FX_STATE_GLOBAL.
  int32_t stateReach(FxStateReach* reach) override;
  // A restarted element starts with the pointer counted outside.
  void start() override { pointerInside_ = false; }

  const EventScript& script() const { return script_; }

 private:
  // Whether the window pixel (x, y) falls in the rectangle, as last rendered.
  bool hit(int x, int y) const;
  void runMouseHandlers(ScriptHandler::Kind kind);

  EventScript script_;
  // The rectangle: a pointer to the pos input's vector, width and height.
  const FxVector* pos_ = nullptr;
  float width_ = 0, height_ = 0;
  // Where the rectangle was drawn: the matrices and viewport of the last render.
  bool rendered_ = false;
  double modelView_[16] = {}, projection_[16] = {};
  int viewport_[4] = {};
  bool pointerInside_ = false;
  std::string stateClocks_;  // the clocks the script sets, for stateReach
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_INPUT_INTERACTIVE_INTERACTIVE_H
