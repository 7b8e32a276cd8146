// `studio --run SCRIPT`; see script_runner.h.
#include "script_runner.h"

#include <glibmm.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>

#include "studio_window.h"
#include "value_checks.h"

namespace studio {

namespace {

// The actions and how many words follow each: minimum, maximum (-1: the rest of the line is the
// last argument).
struct Shape {
  // Both count the words after the action, so {1, 1} for "seek" means exactly one argument.
  int least, most;
  const char* usage;
};

// ParseScript checks each line against this table and ScriptRunner::run carries the action out, so
// a new action needs an entry here and a branch there. Without the entry the script is refused
// before it starts; without the branch the line fails when it is reached.
const std::map<std::string, Shape>& Actions() {
  static const std::map<std::string, Shape> actions = {
      {"open", {1, 1, "open FILE"}},
      {"seek", {1, 1, "seek SECONDS"}},
      {"select", {1, 1, "select NAME"}},
      {"set", {2, -1, "set NAME PROPERTY VALUE"}},
      {"link", {3, 3, "link NAME PROPERTY ELEMENT.OUTPUT"}},
      {"reset", {2, 2, "reset NAME PROPERTY"}},
      {"key", {2, -1, "key NAME PROPERTY VALUE"}},
      {"unkey", {2, 2, "unkey NAME PROPERTY"}},
      {"add", {2, 6, "add TYPE NAME [into CONTEXT | into top] [after NAME | after first]"}},
      {"delete", {1, 1, "delete NAME"}},
      {"move",
       {2, 5,
        "move NAME up|down, or move NAME (into CONTEXT | into top) [after NAME | after first]"}},
      {"rename", {2, 2, "rename NAME NEW"}},
      {"duplicate", {2, 2, "duplicate NAME NEW"}},
      {"timing", {3, 3, "timing NAME START END"}},
      {"length", {1, 1, "length SECONDS|none"}},
      {"copy", {1, 64, "copy NAME [NAME...]"}},
      {"cut", {1, 64, "cut NAME [NAME...]"}},
      {"paste", {0, 4, "paste [into CONTEXT | into top] [after NAME | after first]"}},
      {"new", {1, 1, "new DIR"}},
      {"tempo", {1, 2, "tempo BPM [OFFSET]"}},
      {"undo", {0, 0, "undo"}},
      {"redo", {0, 0, "redo"}},
      {"save", {0, 1, "save [FILE]"}},
      {"export", {5, 5, "export FILE FROM TO FPS WxH"}},
      {"frame", {1, 1, "frame FILE"}},
      {"wait", {1, 1, "wait SECONDS"}},
      {"measure", {2, 3, "measure FROM TO [FPS]"}},
      {"show", {1, 1, "show timeline|curve|graph"}},
      {"play", {0, 0, "play"}},
      {"pause", {0, 0, "pause"}},
      {"quit", {0, 0, "quit"}},
  };
  return actions;
}

// The whole word has to be a finite number: "2s", "inf" and an empty word are refused. `value` may
// already be overwritten when this returns false, as with the 2 of "2s".
bool Number(const std::string& text, double& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only \n and a doubled backslash are escapes; other backslashes stay as written. A doubled
    // one is consumed as a pair, so \\n gives a backslash followed by the letter n, not a line
    // break.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The optional "into X" and "after Y" of add and move, from words[first] on.
bool ReadPlace(const std::vector<std::string>& w, size_t first, std::string& into,
               std::string& after, std::string& error) {
  // Words are taken in pairs. For "add TYPE NAME into top after first" the pairs start at word 3,
  // and both `into` and `after` end up empty, which stands for the top level and the first
  // position. A keyword given twice keeps its last value.
  for (size_t i = first; i < w.size(); i += 2) {
    if (i + 1 >= w.size()) {
      error = "'" + w[i] + "' needs a name";
      return false;
    }
    if (w[i] == "into")
      into = w[i + 1] == "top" ? "" : w[i + 1];
    else if (w[i] == "after")
      after = w[i + 1] == "first" ? "" : w[i + 1];
    else {
      error = "'" + w[i] + "' is neither into nor after";
      return false;
    }
  }
  return true;
}

}  // namespace

// Checks the shape of the entire script before any of it runs, so a mistyped action on the last
// line stops the script at the start. Names and values are judged only when their line runs. On
// failure `lines` still holds the lines read before the bad one.
bool ParseScript(const std::string& name, const std::string& text, std::vector<ScriptLine>& lines,
                 std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  lines.clear();
  while (std::getline(in, raw)) {
    ++number;
    // getline removes only the line feed, so a file with Windows line ends would otherwise leave a
    // carriage return on the last word.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t b = raw.find_first_not_of(" \t");
    if (b == std::string::npos || raw[b] == '#') continue;
    ScriptLine line;
    line.line = number;
    line.text = raw.substr(b);
    std::istringstream words(line.text);
    std::string action;
    words >> action;
    const auto it = Actions().find(action);
    const std::string at = name + ":" + std::to_string(number) + ": ";
    if (it == Actions().end()) {
      error = at + "unknown action '" + action + "'";
      return false;
    }
    line.words.push_back(action);
    const Shape& shape = it->second;
    if (shape.most < 0) {
      // After `least` words, the rest of the line (after one blank, maybe empty) is the last.
      for (int i = 0; i < shape.least; ++i) {
        std::string w;
        if (words >> w) line.words.push_back(w);
      }
      std::string rest;
      std::getline(words, rest);
      // Removes just the one blank that separates the value; further blanks belong to it. "set
      // ball text" followed by two blanks and "hi" sets the value to a blank and "hi".
      if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
      // The value is added only if all the words before it were there. "set ball text" therefore
      // gets an empty value and passes, while "set ball" stays one word short and is refused by
      // the count below.
      if (int(line.words.size()) == shape.least + 1) line.words.push_back(Unescape(rest));
    } else {
      for (std::string w; words >> w;) line.words.push_back(w);
    }
    const int count = int(line.words.size()) - 1;
    if (count < shape.least || (shape.most >= 0 && count > shape.most) ||
        (shape.most < 0 && count != shape.least + 1)) {
      error = at + "'" + line.text + "': write " + shape.usage;
      return false;
    }
    lines.push_back(std::move(line));
  }
  return true;
}

ScriptRunner::ScriptRunner(std::string name, std::vector<ScriptLine> lines, StudioWindow& window,
                           std::function<void(int)> finish)
    : name_(std::move(name)),
      lines_(std::move(lines)),
      window_(window),
      finish_(std::move(finish)) {}

// Runs on the main loop every 20 ms, so the window keeps working between the lines. The timer goes
// on while step returns true, and it holds `this`, so the runner must outlive it.
void ScriptRunner::start() {
  Glib::signal_timeout().connect([this] { return step(); }, 20);
}

// A failure goes to both streams: standard output keeps the full record, standard error shows what
// went wrong. The flush makes each result visible at once even when the output is a pipe or a
// file.
void ScriptRunner::report(const ScriptLine& line, bool ok, const std::string& text) {
  const std::string head = name_ + ":" + std::to_string(line.line) + ": " + line.text + ": ";
  if (ok) {
    std::printf("%s%s\n", head.c_str(), text.empty() ? "ok" : ("ok, " + text).c_str());
  } else {
    std::printf("%sfailed: %s\n", head.c_str(), text.c_str());
    std::fprintf(stderr, "studio: %sfailed: %s\n", head.c_str(), text.c_str());
  }
  std::fflush(stdout);
}

// Runs at most one script line per tick. Returning true keeps the timer, returning false ends it.
// An export or a wait lasts over several ticks: its state is checked first, and no further line
// starts until it is over.
bool ScriptRunner::step() {
  // The window is ready once its first load has finished (or failed).
  if (next_ == 0 && !window_.documentLoaded() && window_.errorText().empty()) return true;
  if (waitingForExport_) {
    if (window_.exportRunning()) return true;
    waitingForExport_ = false;
    window_.setErrorsToStandardError(true);
    // next_ already points past the export, so the line to report is the one before it.
    const ScriptLine& line = lines_[next_ - 1];
    report(line, window_.exportSucceeded(), window_.exportResult());
    if (!window_.exportSucceeded()) {
      finish_(1);
      return false;
    }
  }
  if (waitUntil_) {
    if (g_get_monotonic_time() < waitUntil_) return true;
    waitUntil_ = 0;
    report(lines_[next_ - 1], true, "");  // a wait is done when its time has passed
  }
  // The end of the script does not call finish_; only "quit" and a failed line do.
  if (next_ >= lines_.size()) {
    std::printf("%s: done\n", name_.c_str());
    std::fflush(stdout);
    return false;  // the studio stays open
  }
  const ScriptLine& line = lines_[next_++];
  std::string result, error;
  // The runner writes a failure to standard error itself, once, with its line.
  window_.setErrorsToStandardError(false);
  const bool ran = run(line, result, error);
  // Errors go back to the window's own output after each line, except while an export runs: its
  // failure comes later and is reported once by this function, which then turns them on again.
  window_.setErrorsToStandardError(line.words[0] == "export" && ran ? false : true);
  if (!ran) {
    report(line, false, error);
    finish_(1);
    return false;
  }
  // Starting an export is not yet a result, so nothing is reported until it has ended. A wait is
  // put off in the same way.
  if (line.words[0] == "export") {
    waitingForExport_ = true;
    return true;
  }
  if (line.words[0] == "wait") return true;
  if (line.words[0] == "quit") {
    report(line, true, "");
    finish_(0);
    return false;
  }
  report(line, true, result);
  return true;
}

// Carries out one line that has passed ParseScript, which is why the words are used without
// checking that they exist. Returns false with the reason in `error`; `result` is optional extra
// text for the report. "export" and "wait" only begin here and are finished by step.
bool ScriptRunner::run(const ScriptLine& line, std::string& result, std::string& error) {
  const std::vector<std::string>& w = line.words;
  const std::string& action = w[0];
  double a = 0, b = 0;
  if (action == "open") return window_.openDocument(w[1], error);
  if (action == "seek") {
    if (!ReadSeconds(w[1], false, a, error)) return false;
    return window_.seek(a, error);
  }
  if (action == "select") return window_.select(w[1], error);
  if (action == "set") return window_.setValue(w[1], w[2], w.size() > 3 ? w[3] : "", error);
  if (action == "link") return window_.setLink(w[1], w[2], w[3], error);
  if (action == "reset") return window_.resetInput(w[1], w[2], error);
  if (action == "key") return window_.keyInput(w[1], w[2], w.size() > 3 ? w[3] : "", result, error);
  if (action == "unkey") return window_.unkeyInput(w[1], w[2], result, error);
  if (action == "add") {
    std::string into, after;
    if (!ReadPlace(w, 3, into, after, error)) return false;
    // A name of "-" adds the element without a name, since a script word cannot be empty.
    return window_.addElement(w[1], w[2] == "-" ? "" : w[2], into, after, error);
  }
  if (action == "delete") return window_.deleteElement(w[1], error);
  if (action == "move") {
    // Three words with "up" or "down" mean one step. Other forms are read as a place, whose
    // keywords come in pairs, as in "move ball into top".
    if (w.size() == 3 && (w[2] == "up" || w[2] == "down"))
      return window_.moveElement(w[1], w[2] == "up" ? -1 : 1, error);
    std::string into, after;
    if (!ReadPlace(w, 2, into, after, error)) return false;
    return window_.moveElementTo(w[1], into, after, error);
  }
  if (action == "rename") return window_.renameElement(w[1], w[2], error);
  if (action == "duplicate") return window_.duplicateElement(w[1], w[2], error);
  if (action == "timing") {
    // With "open" as END, `b` is never read from the word and stays infinite, which setTiming
    // takes as no end.
    b = std::numeric_limits<double>::infinity();
    if (!Number(w[2], a) || (w[3] != "open" && !Number(w[3], b))) {
      error = "START and END are seconds (END may be \"open\")";
      return false;
    }
    if (!ReadSeconds(w[2], true, a, error) ||
        (w[3] != "open" && !ReadSeconds(w[3], true, b, error)))
      return false;
    return window_.setTiming(w[1], a, b, error);
  }
  if (action == "length") {
    if (w[1] == "none") return window_.setDocumentLength(std::nullopt, error);
    // Written as !(a > 0) to refuse zero as well as negative lengths; "none" is the way to remove
    // a length.
    if (!Number(w[1], a) || !(a > 0)) {
      error = "'" + w[1] + "' is not a length: seconds above 0, or none";
      return false;
    }
    if (!window_.setDocumentLength(a, error)) return false;
    result = "the demo ends at " + FormatSeconds(a) + " s";
    return true;
  }
  if (action == "copy" || action == "cut") {
    const std::vector<std::string> names(w.begin() + 1, w.end());
    if (!(action == "copy" ? window_.copyElements(names, error)
                           : window_.cutElements(names, error)))
      return false;
    result = window_.statusText();
    return true;
  }
  if (action == "paste") {
    std::string into, after;
    if (!ReadPlace(w, 1, into, after, error)) return false;
    // Tells the window whether a place was written at all. Without this flag a bare "paste" would
    // look the same as "paste into top after first", as both leave the two names empty.
    if (!window_.pasteElements(w.size() > 1, into, after, error)) return false;
    result = window_.statusText();
    return true;
  }
  if (action == "new") {
    if (!window_.newDemo(w[1], error)) return false;
    result = "made " + window_.project().location().path;
    return true;
  }
  if (action == "tempo") {
    // Starts from the present offset, so "tempo 120" changes the BPM and leaves the offset alone.
    b = window_.beatGrid().offset;
    if (!Number(w[1], a) || (w.size() > 2 && !Number(w[2], b))) {
      error = "BPM and OFFSET are numbers";
      return false;
    }
    if (w.size() > 2 && !ReadSeconds(w[2], true, b, error)) return false;
    return window_.setBeatGrid(a, b, error);
  }
  if (action == "undo") return window_.undo(error);
  if (action == "redo") return window_.redo(error);
  if (action == "save") {
    if (!window_.save(w.size() > 1 ? w[1] : "", error)) return false;
    result = "saved " + window_.project().location().path;
    return true;
  }
  if (action == "export") {
    ExportSettings s;
    s.file = w[1];
    double fps = 0;
    // The rate is read as a floating-point number first so that 29.97 gets this message instead of
    // being cut to 29. ReadWhole below then applies the range from 1 to kMostFramesPerSecond.
    if (!Number(w[2], s.from) || !Number(w[3], s.to) || !Number(w[4], fps) ||
        fps != std::floor(fps) || !ParseExportSize(w[5], s.width, s.height)) {
      error =
          "write export FILE FROM TO FPS WxH (seconds, a whole frame rate, a size such as 640x480)";
      return false;
    }
    if (!ReadSeconds(w[2], false, s.from, error) || !ReadSeconds(w[3], false, s.to, error) ||
        !ReadWhole(w[4], "FPS", 1, kMostFramesPerSecond, s.fps, error))
      return false;
    return window_.startExport(s, error);
  }
  if (action == "frame") return window_.saveFrame(w[1], error);
  if (action == "wait") {
    if (!Number(w[1], a) || a < 0) {
      error = "'" + w[1] + "' is not a number of seconds";
      return false;
    }
    if (a > kLongestWait) {  // also keeps the microseconds below from overflowing
      error = "'" + w[1] + "' seconds is longer than the longest wait, a day";
      return false;
    }
    // The monotonic clock counts microseconds, so 1.5 seconds adds 1500000, and setting the
    // system's time does not stretch or shorten the wait. step compares against this value on each
    // tick.
    waitUntil_ = g_get_monotonic_time() + gint64(a * 1e6);
    return true;
  }
  if (action == "measure") {
    // Used only to check that the third word is a number; the rate that is measured with is
    // `rate`, which stays 25 when FPS is left out.
    double fps = 25;
    if (!Number(w[1], a) || !Number(w[2], b) || (w.size() > 3 && !Number(w[3], fps))) {
      error = "FROM, TO and FPS are numbers";
      return false;
    }
    int rate = 25;
    if (!ReadSeconds(w[1], false, a, error) || !ReadSeconds(w[2], false, b, error) ||
        (w.size() > 3 && !ReadWhole(w[3], "FPS", 1, kMostFramesPerSecond, rate, error)))
      return false;
    return window_.measurePlayback(a, b, rate, result, error);
  }
  if (action == "show") {
    if (w[1] != "timeline" && w[1] != "curve" && w[1] != "graph") {
      error = "show timeline, show curve or show graph";
      return false;
    }
    window_.showPage(w[1] == "curve"   ? StudioWindow::kCurvePage
                     : w[1] == "graph" ? StudioWindow::kGraphPage
                                       : StudioWindow::kTimelinePage);
    return true;
  }
  if (action == "play" || action == "pause") {
    window_.setPlaying(action == "play");
    return true;
  }
  if (action == "quit") {
    // Only asks the window to close; step then reports the line and calls finish_ with 0.
    window_.requestClose(false);
    return true;
  }
  // ParseScript has already refused names outside the table, so this is reached only by an action
  // that is listed there but has no branch here.
  error = "unknown action '" + action + "'";
  return false;
}

}  // namespace studio
