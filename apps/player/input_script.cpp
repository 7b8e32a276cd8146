/*
 * Turns script text into steps sorted by frame, plus an optional answer. Each line loses its
 * comment and is split at white space; the first word is either "answer" or a frame number, and
 * the second then picks the action. The first bad line ends the parse with an error and no script.
 * Keywords and key names are compared in lower case.
 */
#include "input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace player {

namespace {

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char can
  // hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An SDL key code for a key name, or -1.
int KeyByName(const std::string& name) {
  const std::string n = Lower(name);
  // SDL's codes for letters and digits follow character order, so "c" becomes SDLK_a + 2.
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return SDLK_a + (n[0] - 'a');
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return SDLK_0 + (n[0] - '0');
  if (n == "space") return SDLK_SPACE;
  if (n == "escape") return SDLK_ESCAPE;
  if (n.size() >= 2 && n[0] == 'f' && std::all_of(n.begin() + 1, n.end(), ::isdigit)) {
    int f = std::stoi(n.substr(1));
    if (f >= 1 && f <= 12) return SDLK_F1 + (f - 1);
  }
  return -1;
}

}  // namespace

std::optional<InputScript> ParseInputScript(const std::string& text, std::string& error) {
  InputScript script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto bad = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return std::nullopt;
  };
  while (std::getline(lines, line)) {
    // Counted before blank lines are skipped, so errors name the line as it stands in the file.
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;

    if (Lower(w[0]) == "answer") {
      if (w.size() != 2 || (Lower(w[1]) != "yes" && Lower(w[1]) != "no"))
        return bad("answer takes yes or no");
      script.answerYes = Lower(w[1]) == "yes";
      continue;
    }
    ScriptStep step;
    try {
      size_t used = 0;
      step.frame = std::stol(w[0], &used);
      // stol stops at the first character that is no digit: "12x" gives 12 with used = 2, and the
      // size 3 exposes the rest. The throw shares the handler with stol's own errors, such as a
      // number too large for a long.
      if (used != w[0].size() || step.frame < 0) throw std::invalid_argument("frame");
    } catch (const std::exception&) {
      return bad("'" + w[0] + "' is not a frame number");
    }
    const std::string action = w.size() > 1 ? Lower(w[1]) : "";
    using K = ScriptStep::Kind;
    if (action == "key") {
      if (w.size() != 4 || (Lower(w[2]) != "down" && Lower(w[2]) != "up"))
        return bad("key takes down or up and a key");
      step.kind = Lower(w[2]) == "down" ? K::kKeyDown : K::kKeyUp;
      step.key = KeyByName(w[3]);
      if (step.key < 0) return bad("unknown key '" + w[3] + "'");
    } else if (action == "minimise" && w.size() == 2) {
      step.kind = K::kMinimise;
    } else if (action == "restore" && w.size() == 2) {
      step.kind = K::kRestore;
    } else if (action == "close" && w.size() == 2) {
      step.kind = K::kClose;
    } else if (action == "print" && w.size() == 3) {
      const std::string what = Lower(w[2]);
      if (what == "caption")
        step.kind = K::kPrintCaption;
      else if (what == "time")
        step.kind = K::kPrintTime;
      else if (what == "active")
        step.kind = K::kPrintActive;
      else
        return bad("print takes caption, time or active");
    } else {
      // Also reached by a lone frame number and by a known action with the wrong word count, such
      // as "5 close now".
      return bad("unknown step '" + line + "'");
    }
    script.steps.push_back(step);
  }
  // The sort must be stable to keep file order within a frame: steps at 5, 3, 5 become 3, then the
  // two 5s as written.
  std::stable_sort(script.steps.begin(), script.steps.end(),
                   [](const ScriptStep& a, const ScriptStep& b) { return a.frame < b.frame; });
  return script;
}

}  // namespace player
