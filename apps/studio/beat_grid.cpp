// The beat grid and its settings file; see beat_grid.h.
#include "beat_grid.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "document_text.h"

namespace studio {

namespace {
// Times within this of a beat count as on it (sums of float seconds are not exact).
constexpr double kOnBeat = 1e-6;
}  // namespace

// Times go to beat numbers through beatAt, are rounded there and come back through timeOfBeat, so
// the offset is respected. At tempo 120 with offset 0.5, 1.3 s is beat 1.6, which rounds to 2 and
// gives 1.5 s.
double BeatGrid::snap(double seconds) const { return timeOfBeat(std::round(beatAt(seconds))); }

double BeatGrid::nextBeat(double seconds) const {
  // The tolerance is in beats and is added before the floor: a time at beat 3.9999999 counts as
  // beat 4 and moves on to 5, where a bare floor would stop at 4 and seem not to move.
  // previousBeat mirrors this with ceil.
  return timeOfBeat(std::floor(beatAt(seconds) + kOnBeat) + 1);
}

double BeatGrid::previousBeat(double seconds) const {
  return timeOfBeat(std::ceil(beatAt(seconds) - kOnBeat) - 1);
}

std::string BeatGrid::barsAndBeats(double seconds) const {
  const long beat = long(std::floor(beatAt(seconds) + kOnBeat));
  // Floor division, so that beats before the offset count down through bar 0, -1, ...
  long bar = beat >= 0 ? beat / beatsPerBar : -((-beat + beatsPerBar - 1) / beatsPerBar);
  // The floored bar keeps this within 0 to beatsPerBar - 1. With 4 beats a bar, beat -1 gives bar
  // -((1 + 3) / 4) = -1 and inBar 3, shown as "0.4".
  const long inBar = beat - bar * beatsPerBar;
  return std::to_string(bar + 1) + "." + std::to_string(inBar + 1);
}

// Settings are stored as their lines are read, so after a refusal `grid` holds the values of the
// earlier lines. A setting given twice takes the last value.
bool ReadBeatGrid(const std::string& text, BeatGrid& grid, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key, value, extra;
    if (!(words >> key)) continue;
    const std::string at = "line " + std::to_string(number) + ": ";
    if (!(words >> value) || (words >> extra)) {
      error = at + "'" + key + "' takes one value";
      return false;
    }
    double v = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars stops at the first character it cannot use, so the end pointer is what refuses
    // "120bpm"; it also accepts "inf" and "nan", which isfinite turns away.
    if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(v)) {
      error = at + key + ": '" + value + "' is not a number";
      return false;
    }
    if (key == "tempo") {
      if (v < 1 || v > 1000) {
        error = at + "tempo " + value + " is not between 1 and 1000 beats a minute";
        return false;
      }
      grid.tempo = v;
    } else if (key == "offset") {
      grid.offset = v;
    } else if (key == "beats-per-bar") {
      // The lower bound keeps barsAndBeats from dividing by zero, and the whole-number test makes
      // the conversion to int exact.
      if (v < 1 || v > 64 || v != std::floor(v)) {
        error = at + "beats-per-bar " + value + " is not a whole number from 1 to 64";
        return false;
      }
      grid.beatsPerBar = int(v);
    } else {
      error = at + "unknown setting '" + key + "'";
      return false;
    }
  }
  return true;
}

std::string WriteBeatGrid(const BeatGrid& grid, const std::string& documentName) {
  return "# studio: the beat grid of " + documentName + "\n" + "tempo " +
         FormatSeconds(grid.tempo) + "\n" + "offset " + FormatSeconds(grid.offset) + "\n" +
         "beats-per-bar " + std::to_string(grid.beatsPerBar) + "\n";
}

std::string SettingsPath(const std::string& documentPath) { return documentPath + ".studio"; }

}  // namespace studio
