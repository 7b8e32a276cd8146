// edit_history.h - undo and redo of the studio's edits.
//
// Every edit changes the document's text; an entry keeps only the bytes that changed (one range
// and what stood there before and after), and how the running document follows the change
// without loading again where it can: a value set in place, an element moved in time. Anything
// else (structure, curves, init inputs) loads the text again. The history is bounded: the oldest
// entries go first when it holds more than kMaxEntries entries or kMaxBytes of text.
#ifndef APPS_STUDIO_EDIT_HISTORY_H
#define APPS_STUDIO_EDIT_HISTORY_H

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace studio {

// The bytes [offset, offset + removed.size()) of the text before became `inserted`.
struct TextChange {
  size_t offset = 0;
  std::string removed, inserted;
};

// The change from `before` to `after`: the range between their common start and common end.
TextChange Difference(const std::string& before, const std::string& after);
// `text` with the change made (forward) or taken back. False when the text does not hold what
// the change expects there (the text is then left as it was).
bool ApplyChange(std::string& text, const TextChange& change, bool forward);

// How the running document follows an entry.
struct LiveChange {
  enum Kind { kReload, kValue, kTiming };
  Kind kind = kReload;
  int element = -1;
  std::string property;                 // kValue: the input
  std::string valueBefore, valueAfter;  // kValue: its texts (the default where no set was)
  float startBefore = 0, endBefore = 0, startAfter = 0, endAfter = 0;  // kTiming
};

struct HistoryEntry {
  std::string label;  // "Set width of oval 'ball'", shown in the Edit menu
  TextChange change;
  LiveChange live;
  std::string selected;  // the element selected after the edit ("" for none), selected again
};

class EditHistory {
 public:
  static constexpr size_t kMaxEntries = 1000;
  static constexpr size_t kMaxBytes = size_t{64} << 20;

  // A new entry after the current position; entries that were undone are dropped.
  void push(HistoryEntry entry);
  // The entry to take back (moves the position back), or null when there is none.
  const HistoryEntry* undo();
  // The entry to make again (moves the position on), or null.
  const HistoryEntry* redo();
  const HistoryEntry* nextUndo() const;
  const HistoryEntry* nextRedo() const;
  // The labels of the entries Undo would take back, the next one first, at most `count`.
  std::vector<std::string> undoLabels(size_t count) const;

  // The saved state: marks the present position, and answers whether the text is as saved.
  void markSaved();
  bool atSaved() const { return saved_ == long(position_); }
  // Forgets everything; the present state counts as saved.
  void clear();
  size_t size() const { return entries_.size(); }

 private:
  void trim();

  std::deque<HistoryEntry> entries_;
  size_t position_ = 0;  // entries [0, position_) are in the text
  long saved_ = 0;       // the position the file holds; -1 when that state was dropped
  size_t bytes_ = 0;
};

}  // namespace studio

#endif  // APPS_STUDIO_EDIT_HISTORY_H
