// Undo and redo; see edit_history.h.
#include "edit_history.h"

#include <algorithm>

namespace studio {

// Counts equal bytes from the front, then from the back; what lies between is the change. Equal
// texts give an empty change at their end.
TextChange Difference(const std::string& before, const std::string& after) {
  size_t head = 0;
  const size_t shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  size_t tail = 0;
  // The tail stops where the head ended, so no byte counts twice: "aa" to "aaa" has head 2 and
  // tail 0, giving offset 2, nothing removed, "a" inserted.
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  return {head, before.substr(head, before.size() - head - tail),
          after.substr(head, after.size() - head - tail)};
}

bool ApplyChange(std::string& text, const TextChange& change, bool forward) {
  const std::string& expected = forward ? change.removed : change.inserted;
  const std::string& replacement = forward ? change.inserted : change.removed;
  // The offset is tested first because compare throws when it lies past the end; an offset equal
  // to the size is fine, as for text added at the end.
  if (change.offset > text.size() || text.compare(change.offset, expected.size(), expected) != 0)
    return false;
  text.replace(change.offset, expected.size(), replacement);
  return true;
}

namespace {
// Must give the same number when an entry is added and when it is dropped, or bytes_ drifts.
size_t Bytes(const HistoryEntry& e) {
  return e.change.removed.size() + e.change.inserted.size() + e.label.size() + 64;
}
}  // namespace

void EditHistory::push(HistoryEntry entry) {
  while (entries_.size() > position_) {
    bytes_ -= Bytes(entries_.back());
    entries_.pop_back();
  }
  if (saved_ > long(position_)) saved_ = -1;  // the saved state was undone and is now replaced
  bytes_ += Bytes(entry);
  entries_.push_back(std::move(entry));
  ++position_;
  trim();
}

void EditHistory::trim() {
  // The newest entry stays even when it alone exceeds kMaxBytes, so the last edit can be undone.
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytes_ > kMaxBytes)) {
    bytes_ -= Bytes(entries_.front());
    entries_.pop_front();
    --position_;
    // Positions shift down by one with the dropped entry; a saved position of 0 lay before it and
    // can no longer be reached.
    saved_ = saved_ > 0 ? saved_ - 1 : -1;
  }
}

const HistoryEntry* EditHistory::undo() {
  if (position_ == 0) return nullptr;
  // Only the position moves here; the text is left untouched. The pointer holds until the entry is
  // dropped.
  return &entries_[--position_];
}

const HistoryEntry* EditHistory::redo() {
  if (position_ >= entries_.size()) return nullptr;
  return &entries_[position_++];
}

const HistoryEntry* EditHistory::nextUndo() const {
  return position_ ? &entries_[position_ - 1] : nullptr;
}
const HistoryEntry* EditHistory::nextRedo() const {
  return position_ < entries_.size() ? &entries_[position_] : nullptr;
}

std::vector<std::string> EditHistory::undoLabels(size_t count) const {
  std::vector<std::string> out;
  for (size_t i = position_; i-- > 0 && out.size() < count;) out.push_back(entries_[i].label);
  return out;
}

void EditHistory::markSaved() { saved_ = long(position_); }

void EditHistory::clear() {
  entries_.clear();
  position_ = 0;
  saved_ = 0;
  bytes_ = 0;
}

}  // namespace studio
