// input_script.h - a test aid: input events and probes delivered at given frames.
//
// `player --script FILE` reads a text of one step a line; '#' starts a comment:
//
//   answer yes|no                 the answer a Yes/No question takes when no display can show it
//   FRAME key down|up KEY         KEY: A..Z, 0..9, space, escape, F1..F12
//   FRAME minimise | restore | close
//   FRAME print caption | time | active
//
// The steps of frame F are queued as window events once F frames have been drawn, in file
// order, so they arrive exactly as a viewer's input would: one event per loop pass. "print"
// writes "caption: <window caption>", "time: <engine main clock, 3 decimals>" or "active: 0|1"
// to standard output when its turn comes. While the window is minimised no frames are drawn, so
// a restore belongs to the same frame as its minimise.
#ifndef APPS_PLAYER_INPUT_SCRIPT_H
#define APPS_PLAYER_INPUT_SCRIPT_H

#include <optional>
#include <string>
#include <vector>

namespace player {

struct ScriptStep {
  enum class Kind {
    kKeyDown,
    kKeyUp,
    kMinimise,
    kRestore,
    kClose,
    kPrintCaption,
    kPrintTime,
    kPrintActive
  };
  long frame = 0;
  Kind kind = Kind::kKeyDown;
  int key = 0;  // SDL key code, for key steps
};

struct InputScript {
  std::optional<bool> answerYes;  // set by "answer"
  std::vector<ScriptStep> steps;  // by frame, file order within a frame
};

// Reads a script text. -> the script, or an error "line N: what is wrong" in `error`.
std::optional<InputScript> ParseInputScript(const std::string& text, std::string& error);

}  // namespace player
#endif
