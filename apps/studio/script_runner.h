// script_runner.h - `studio --run SCRIPT`: the menus' actions from a file, one a line.
//
//   open FILE                              opens a document (a file, or an entry of data.dat)
//   seek SECONDS                           moves the play head
//   select NAME                            selects an element (NAME: its name, or #N for element
//                                          number N in document order from 0); a spline effect
//                                          newly selected brings the Curve page to the front
//   set NAME PROPERTY VALUE                sets an input; VALUE is the rest of the line, where \n
//                                          stands for a line break and \\ for a backslash
//   link NAME PROPERTY ELEMENT.OUTPUT      takes an input from another element's output
//   reset NAME PROPERTY                    back to the declared default
//   add TYPE NAME [into CONTEXT|top] [after NAME|first]
//                                          a new element (NAME "-" for none); by default last at
//                                          the top level
//   delete NAME
//   move NAME up|down                      among its siblings
//   move NAME into CONTEXT|top [after NAME|first]
//   rename NAME NEW
//   duplicate NAME NEW                     a copy right after it
//   timing NAME START END                  seconds; END "open" for no end
//   tempo BPM [OFFSET]                     the beat grid
//   undo, redo
//   save [FILE]                            the document's file, or FILE (which it becomes)
//   export FILE FROM TO FPS WxH            a video through the player; waits for it
//   frame FILE                             the picture at the play head as PNG
//   wait SECONDS                           lets the window run (and play, after "play")
//   measure FROM TO [FPS]                  draws FROM to TO at FPS steps (25) at the document's
//                                          size as fast as it can, and prints the frame rate
//   play, pause
//   show timeline|curve                    the bottom page shown
//   quit                                   ends the studio (unsaved edits are not asked about)
//
// Blank lines and lines starting with "#" are skipped. The whole script is read first: a line
// that is not an action stops the run before anything is done. Then each action runs once the
// window is ready, and prints "SCRIPT:LINE: ACTION: ok" (with a result for some). The first that
// fails prints "SCRIPT:LINE: ACTION: failed: REASON" (also on standard error) and the studio ends
// with status 1. A script that ends without quit leaves the studio open.
#ifndef APPS_STUDIO_SCRIPT_RUNNER_H
#define APPS_STUDIO_SCRIPT_RUNNER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace studio {

class StudioWindow;

struct ScriptLine {
  int line = 0;
  std::string text;                // as written, for the report
  std::vector<std::string> words;  // the action and its arguments (the value of set: one word)
};

// Reads a script. Returns false with "SCRIPT:LINE: what" for a line that is not an action with
// the arguments it takes.
bool ParseScript(const std::string& name, const std::string& text, std::vector<ScriptLine>& lines,
                 std::string& error);

class ScriptRunner {
 public:
  // `finish` ends the studio with a status (0 after quit, 1 after a failure).
  ScriptRunner(std::string name, std::vector<ScriptLine> lines, StudioWindow& window,
               std::function<void(int)> finish);
  // Runs the actions from the main loop, one at a time.
  void start();

 private:
  bool step();
  // Runs one line. Returns false with the reason; `result` gets what an "ok" line adds.
  bool run(const ScriptLine& line, std::string& result, std::string& error);
  void report(const ScriptLine& line, bool ok, const std::string& text);

  std::string name_;
  std::vector<ScriptLine> lines_;
  StudioWindow& window_;
  std::function<void(int)> finish_;
  size_t next_ = 0;
  bool waitingForExport_ = false;
  int64_t waitUntil_ = 0;  // monotonic microseconds; 0: not waiting
};

}  // namespace studio

#endif  // APPS_STUDIO_SCRIPT_RUNNER_H
