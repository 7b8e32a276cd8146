// The time line's key rows; see key_rows.h.
#include "key_rows.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "project.h"

namespace studio {

namespace {

// Puts `key` into `keys` (time order); a key at its time is replaced.
void Put(std::vector<CurveKey>& keys, const CurveKey& key) {
  // KeyAt matches within a tolerance, so a key that is almost at the same time counts as the same
  // one. The whole key is overwritten, its time included, whereas PutKey changes the values alone.
  const int at = KeyAt(keys, key.time);
  if (at >= 0) {
    keys[size_t(at)] = key;
    return;
  }
  // Inserting before the first later key keeps the time order that this search itself relies on.
  const auto it = std::upper_bound(keys.begin(), keys.end(), key.time,
                                   [](double t, const CurveKey& k) { return t < k.time; });
  keys.insert(it, key);
}

}  // namespace

// Walks the elements by rising index, so the rows of one element end up side by side in rows_;
// firstOf, countOf and rowOf depend on that.
KeyRows KeyRows::Collect(const Project& project) {
  KeyRows result;
  const auto& elements = project.text().elements();
  for (size_t e = 0; e < elements.size(); ++e) {
    for (const TextSet& s : elements[e].sets) {
      if (!s.source) continue;
      const int curve = project.keyCurveOf(int(e), s.property);
      if (curve < 0) continue;
      KeyRow row;
      row.element = int(e);
      row.input = s.property;
      row.curve = curve;
      // Two samples fix the straight line from curve time to seconds. If curve times 0 and 1 fall
      // at 4 s and 4.5 s, shift is 4 and scale 0.5, and a key written at 3 shows at 5.5 s.
      row.shift = project.secondsOfCurveTime(curve, 0);
      row.scale = project.secondsOfCurveTime(curve, 1) - row.shift;
      // curveTimeOf divides by scale, so zero or a non-finite number must not get through.
      if (row.scale == 0 || !std::isfinite(row.scale)) row.scale = 1;
      const auto kind = CurveKindOfType(elements[size_t(curve)].type);
      row.keys = ReadCurveKeys(project.valueText(curve, "data"), kind->values);
      result.add(std::move(row));
    }
  }
  return result;
}

void KeyRows::add(KeyRow row) {
  // Read before `row` is moved from. A row with a negative element is dropped, which lets counts()
  // index by element without a check.
  const int element = row.element;
  if (element < 0) return;
  // The gap is filled with -1 for elements that have no row: adding element 3 to an empty object
  // gives -1, -1, -1, 0.
  if (int(first_.size()) <= element) first_.resize(size_t(element) + 1, -1);
  if (first_[size_t(element)] < 0) first_[size_t(element)] = int(rows_.size());
  rows_.push_back(std::move(row));
}

int KeyRows::firstOf(int element) const {
  return element >= 0 && element < int(first_.size()) ? first_[size_t(element)] : -1;
}

// Counts the unbroken run of rows that starts at firstOf; a row placed away from its element's run
// would be missed.
int KeyRows::countOf(int element) const {
  const int first = firstOf(element);
  if (first < 0) return 0;
  int n = 0;
  while (first + n < int(rows_.size()) && rows_[size_t(first + n)].element == element) ++n;
  return n;
}

std::vector<int> KeyRows::counts(int elements) const {
  // A negative count gives an empty list, and rows of elements past the end are ignored below.
  std::vector<int> c(size_t(std::max(0, elements)), 0);
  for (const KeyRow& r : rows_)
    if (r.element < elements) ++c[size_t(r.element)];
  return c;
}

int KeyRows::rowOf(int element, const std::string& input) const {
  const int first = firstOf(element);
  if (first < 0) return -1;
  for (int r = first; r < int(rows_.size()) && rows_[size_t(r)].element == element; ++r)
    if (rows_[size_t(r)].input == input) return r;
  return -1;
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

bool KeyRows::selected(KeyMark m) const {
  return std::find(selection_.begin(), selection_.end(), m) != selection_.end();
}

// Marks outside the rows or their keys are ignored. Only click and select put marks into
// selection_, and both check them, so the other methods index rows_ and keys by a mark directly.
void KeyRows::click(KeyMark m, bool toggle) {
  if (m.row < 0 || m.row >= int(rows_.size()) || m.key < 0 ||
      m.key >= int(rows_[size_t(m.row)].keys.size()))
    return;
  const auto it = std::find(selection_.begin(), selection_.end(), m);
  if (!toggle) {
    selection_.assign(1, m);
  } else if (it != selection_.end()) {
    selection_.erase(it);
  } else {
    selection_.push_back(m);
  }
}

// The id holds the time as written in the curve, not main-clock seconds, because select looks it
// up in the row's keys as they are.
std::vector<KeyMarkId> KeyRows::selectionIds() const {
  std::vector<KeyMarkId> ids;
  for (const KeyMark& m : selection_) {
    const KeyRow& r = rows_[size_t(m.row)];
    ids.push_back({r.element, r.input, r.keys[size_t(m.key)].time});
  }
  return ids;
}

void KeyRows::select(const std::vector<KeyMarkId>& ids) {
  selection_.clear();
  for (const KeyMarkId& id : ids) {
    const int row = rowOf(id.element, id.input);
    if (row < 0) continue;
    const int key = KeyAt(rows_[size_t(row)].keys, id.time);
    // Two ids within the tolerance of one key lead to the same mark, which is entered once.
    if (key >= 0 && !selected({row, key})) selection_.push_back({row, key});
  }
}

// ---------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------

std::vector<CurveEdit> KeyRows::moved(double seconds, std::vector<KeyMarkId>& movedIds) const {
  // The selected keys of each curve (a curve read by two rows is moved once, by its first row).
  std::map<int, std::vector<int>> byCurve;
  std::map<int, int> rowOfCurve;
  for (const KeyMark& m : selection_) {
    const KeyRow& r = rows_[size_t(m.row)];
    // emplace leaves an existing entry alone, so the first selected mark of a curve decides which
    // row stands for it.
    rowOfCurve.emplace(r.curve, m.row);
    auto& keys = byCurve[r.curve];
    if (std::find(keys.begin(), keys.end(), m.key) == keys.end()) keys.push_back(m.key);
  }
  std::vector<CurveEdit> edits;
  movedIds.clear();
  for (const auto& [curve, picked] : byCurve) {
    const KeyRow& r = rows_[size_t(rowOfCurve[curve])];
    // The moving keys are taken out before any is put back, so they cannot overwrite each other's
    // old places. With keys at 0, 1 and 2 s, moving the first two by 1 s leaves keys at 1 and 2:
    // only the unselected one is replaced.
    std::vector<CurveKey> kept, moving;
    for (size_t k = 0; k < r.keys.size(); ++k)
      (std::find(picked.begin(), picked.end(), int(k)) != picked.end() ? moving : kept)
          .push_back(r.keys[k]);
    for (CurveKey& k : moving) {
      // The shift is added in seconds and then turned back into curve time. With scale 0.5 and
      // shift 4, a key at 3 moved by 1 s goes to 6.5 s, which is curve time 5.
      k.time = r.curveTimeOf(k.time * r.scale + r.shift + seconds);
      Put(kept, k);
      movedIds.push_back({r.element, r.input, k.time});
    }
    edits.push_back({curve, std::move(kept)});
  }
  // The ids of rows that share a moved curve follow too.
  for (const KeyMark& m : selection_) {
    const KeyRow& r = rows_[size_t(m.row)];
    // Marks of the row that stands for the curve got their ids in the loop above.
    if (rowOfCurve[r.curve] == m.row) continue;
    movedIds.push_back({r.element, r.input, r.curveTimeOf(r.secondsOf(size_t(m.key)) + seconds)});
  }
  return edits;
}

bool KeyRows::removed(std::vector<CurveEdit>& edits, std::string& error) const {
  std::map<int, std::vector<int>> byCurve;
  std::map<int, int> rowOfCurve;
  for (const KeyMark& m : selection_) {
    const KeyRow& r = rows_[size_t(m.row)];
    rowOfCurve.emplace(r.curve, m.row);
    auto& keys = byCurve[r.curve];
    // A key picked through two rows must count once, since the number picked is compared with the
    // curve's number of keys below.
    if (std::find(keys.begin(), keys.end(), m.key) == keys.end()) keys.push_back(m.key);
  }
  edits.clear();
  for (const auto& [curve, picked] : byCurve) {
    const KeyRow& r = rows_[size_t(rowOfCurve[curve])];
    if (picked.size() >= r.keys.size()) {
      error = "every key of " + r.input +
              " is selected: a curve keeps at least one key (remove the link in the inspector)";
      // One refused curve refuses the whole delete, so edits already made for earlier curves are
      // dropped too.
      edits.clear();
      return false;
    }
    std::vector<CurveKey> kept;
    for (size_t k = 0; k < r.keys.size(); ++k)
      if (std::find(picked.begin(), picked.end(), int(k)) == picked.end())
        kept.push_back(r.keys[k]);
    edits.push_back({curve, std::move(kept)});
  }
  return true;
}

std::vector<CopiedKey> KeyRows::copy() const {
  std::vector<CopiedKey> keys;
  // Times are measured in seconds across all selected rows, so keys from curves with different
  // timescales keep their spacing. With nothing selected this value goes unused and the result is
  // empty.
  double earliest = INFINITY;
  for (const KeyMark& m : selection_)
    earliest = std::min(earliest, rows_[size_t(m.row)].secondsOf(size_t(m.key)));
  for (const KeyMark& m : selection_) {
    const KeyRow& r = rows_[size_t(m.row)];
    keys.push_back(
        {r.element, r.input, r.secondsOf(size_t(m.key)) - earliest, r.keys[size_t(m.key)]});
  }
  return keys;
}

std::vector<CurveEdit> KeyRows::pasted(const std::vector<CopiedKey>& keys, double seconds,
                                       std::vector<KeyMarkId>& pastedIds) const {
  std::map<int, std::vector<CurveKey>> byCurve;
  pastedIds.clear();
  for (const CopiedKey& c : keys) {
    const int row = rowOf(c.element, c.input);
    if (row < 0) continue;
    const KeyRow& r = rows_[size_t(row)];
    auto it = byCurve.find(r.curve);
    // The first key pasted into a curve starts from a copy of its present keys; later ones go into
    // that same copy, so one edit holds them all.
    if (it == byCurve.end()) it = byCurve.emplace(r.curve, r.keys).first;
    CurveKey k = c.key;
    // Keys copied with `after` 0 and 0.75 and pasted at 10 s land at 10 and 10.75 s, each
    // converted with the scale and shift of its own row.
    k.time = r.curveTimeOf(seconds + c.after);
    Put(it->second, k);
    pastedIds.push_back({r.element, r.input, k.time});
  }
  std::vector<CurveEdit> edits;
  for (auto& [curve, list] : byCurve) edits.push_back({curve, std::move(list)});
  return edits;
}

// ---------------------------------------------------------------------------
// Dragging
// ---------------------------------------------------------------------------

KeyDrag::KeyDrag(const KeyRows& rows, KeyMark grabbed, double pointerTime)
    : grabbed_(rows.rows()[size_t(grabbed.row)].secondsOf(size_t(grabbed.key))),
      earliest_(grabbed_),
      pointer0_(pointerTime) {
  // earliest_ starts at the grabbed mark, so that mark limits the drag even if it is not in the
  // selection.
  for (const KeyMark& m : rows.selection())
    earliest_ = std::min(earliest_, rows.rows()[size_t(m.row)].secondsOf(size_t(m.key)));
}

double KeyDrag::update(double pointerTime, bool free, const BeatGrid& grid) {
  // Worked out from where the drag began, not from the last update, so snapping errors do not add
  // up.
  double t = grabbed_ + (pointerTime - pointer0_);
  if (!free) t = grid.snap(t);
  // Only the grabbed mark is snapped. With it at 3 s and the earliest at 1 s, a shift of -2.5 is
  // cut to -1 below, which may leave the grabbed mark off the beat.
  shift_ = t - grabbed_;
  // No selected key before 0 s.
  if (earliest_ + shift_ < 0) shift_ = -earliest_;
  return shift_;
}

}  // namespace studio
