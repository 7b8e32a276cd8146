// beat_grid.h - the music's beat grid on the time line, and the settings file that keeps it.
//
// Bars and beats count from 1: beat 0 of the grid falls at `offset` seconds and is shown as
// "1.1" (bar 1, beat 1); a beat lasts 60 / tempo seconds. Times before the offset give bar 0 and
// below. The grid is kept beside the document in "NAME.qap.studio", a plain text of one setting
// a line ("#" starts a comment):
//
//   tempo 120          beats a minute (1 to 1000; 120 when the file or the line is missing)
//   offset 0.5         seconds where bar 1 starts (any number)
//   beats-per-bar 4    (1 to 64)
#ifndef APPS_STUDIO_BEAT_GRID_H
#define APPS_STUDIO_BEAT_GRID_H

#include <string>

namespace studio {

struct BeatGrid {
  double tempo = 120;
  double offset = 0;
  int beatsPerBar = 4;

  double beatSeconds() const { return 60.0 / tempo; }
  // The beat number at `seconds` (fractional; beat 0 at the offset).
  double beatAt(double seconds) const { return (seconds - offset) / beatSeconds(); }
  double timeOfBeat(double beat) const { return offset + beat * beatSeconds(); }
  // The nearest beat's time.
  double snap(double seconds) const;
  // The first beat strictly after / before `seconds` (a time on a beat moves a whole beat).
  double nextBeat(double seconds) const;
  double previousBeat(double seconds) const;
  // "bar.beat" of the beat at or before `seconds`: "1.1", "12.3", "0.4".
  std::string barsAndBeats(double seconds) const;
};

// Reads a settings text. Returns false with "line N: what" for a line that is not a known
// setting with a good value; `grid` keeps its values for the lines not read.
bool ReadBeatGrid(const std::string& text, BeatGrid& grid, std::string& error);
std::string WriteBeatGrid(const BeatGrid& grid, const std::string& documentName);

// The settings file of a document file: "PATH.studio".
std::string SettingsPath(const std::string& documentPath);

}  // namespace studio

#endif  // APPS_STUDIO_BEAT_GRID_H
