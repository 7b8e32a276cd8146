// key_rows.h - the keys shown on the time line: one thin row of key marks under an element's bar
// for each of its inputs that a curve element animates (key_track.h), the marks the author has
// selected, and what a drag, a delete or a paste makes of the curves' keys.
//
// A row shows its curve's keys at main-clock seconds (the curve's start, timescale and clock
// applied). Edits are returned as whole new key lists per curve (CurveEdit), which the window
// hands to Project::setCurveKeys as one undoable edit; nothing here changes the document.
// Plain data and functions, used by the time line's view and painter and by the benchmark.
#ifndef APPS_STUDIO_KEY_ROWS_H
#define APPS_STUDIO_KEY_ROWS_H

#include <string>
#include <vector>

#include "beat_grid.h"
#include "key_track.h"

namespace studio {

class Project;

struct KeyRow {
  int element = -1;   // the reader
  std::string input;  // its keyed input
  int curve = -1;     // the curve element that feeds it
  // Main-clock seconds of a key time as written: seconds = time * scale + shift.
  double scale = 1, shift = 0;
  std::vector<CurveKey> keys;  // in time order

  double secondsOf(size_t key) const { return keys[key].time * scale + shift; }
  double curveTimeOf(double seconds) const { return (seconds - shift) / scale; }
};

// A key mark: key `key` of row `row`.
struct KeyMark {
  int row = -1, key = -1;
  bool operator==(const KeyMark& o) const { return row == o.row && key == o.key; }
};

// A mark as it survives a reload of the document: the reader, the input and the key's time as
// written (element numbers stay while no element is added or removed).
struct KeyMarkId {
  int element;
  std::string input;
  double time;
};

// Copied keys: each with its row's reader and input, and its time after the first copied key.
struct CopiedKey {
  int element;
  std::string input;
  double after;  // seconds
  CurveKey key;
};

class KeyRows {
 public:
  // The key rows of a project's text: for every element, in document order, each input linked
  // to the output of a curve of the input's kind (Project::keyCurveOf), in the order of its sets.
  static KeyRows Collect(const Project& project);

  void add(KeyRow row);  // rows must come in element order
  const std::vector<KeyRow>& rows() const { return rows_; }
  // The rows of an element: how many, and the first's index (-1 when none).
  int countOf(int element) const;
  int firstOf(int element) const;
  // For each element 0..elements-1, its number of rows (TimelineLayout::setKeyRowCounts).
  std::vector<int> counts(int elements) const;

  // ---- Selection ----
  const std::vector<KeyMark>& selection() const { return selection_; }
  bool selected(KeyMark m) const;
  // A click selects the mark alone; with `toggle` (Ctrl) adds it or takes it out.
  void click(KeyMark m, bool toggle);
  void clearSelection() { selection_.clear(); }
  std::vector<KeyMarkId> selectionIds() const;
  // Selects the marks with these ids (marks that are gone are left out).
  void select(const std::vector<KeyMarkId>& ids);

  // ---- Edits of the selected marks (each curve once, even when two rows read it) ----
  // The selected keys moved by `seconds`; a moved key that lands on another key replaces it.
  // `moved` gets the ids of the moved keys at their new times.
  std::vector<CurveEdit> moved(double seconds, std::vector<KeyMarkId>& movedIds) const;
  // The selected keys removed. Refused (false, `error`) when a curve would keep no key.
  bool removed(std::vector<CurveEdit>& edits, std::string& error) const;
  std::vector<CopiedKey> copy() const;
  // The copied keys put at `seconds` (the first copied key there), each into its own row when
  // that row still exists; a key that lands on another replaces it. `pastedIds` gets the ids of
  // the pasted keys. Empty when no row is left.
  std::vector<CurveEdit> pasted(const std::vector<CopiedKey>& keys, double seconds,
                                std::vector<KeyMarkId>& pastedIds) const;

 private:
  int rowOf(int element, const std::string& input) const;

  std::vector<KeyRow> rows_;
  std::vector<int> first_;  // by element: first row or -1
  std::vector<KeyMark> selection_;
};

// Dragging selected key marks: the grabbed mark moves by the pointer's way, on the nearest beat
// unless `free`, and the others by as much; never before 0 s.
class KeyDrag {
 public:
  KeyDrag(const KeyRows& rows, KeyMark grabbed, double pointerTime);
  // The shift of the selected marks (seconds) for the pointer at `pointerTime`.
  double update(double pointerTime, bool free, const BeatGrid& grid);
  double shift() const { return shift_; }

 private:
  double grabbed_;   // the grabbed mark's seconds
  double earliest_;  // the earliest selected mark's seconds
  double pointer0_;
  double shift_ = 0;
};

}  // namespace studio

#endif  // APPS_STUDIO_KEY_ROWS_H
