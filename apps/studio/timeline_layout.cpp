// The time line's geometry; see timeline_layout.h.
#include "timeline_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace studio {

namespace {

// Turns a document's elements into rows timed in main-clock seconds, converts between pixels and
// times, and finds what lies under a point. setRows builds the rows; refreshVisible then derives
// the visible ones and their cumulative tops, which rowAt, rowOffset and hit read. Changes to the
// rows, the collapsed set or the key row counts therefore end in refreshVisible, which clamps the
// scroll again. BarDrag works on its own copy of a row, so rebuilding the rows does not disturb a
// drag in progress.
double Number(const std::optional<std::string>& text, double fallback) {
  if (!text) return fallback;
  const char* b = text->data();
  const char* e = b + text->size();
  while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r')) --e;
  double v = 0;
  const auto r = std::from_chars(b, e, v);
  // The whole trimmed text must be one finite number: 12px, inf and blank text give the fallback.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v) ? v : fallback;
}

}  // namespace

void TimelineLayout::setRows(const DocumentText& text) {
  rows_.clear();
  const auto& elements = text.elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    const TextElement& e = elements[i];
    TimelineRow r;
    r.element = int(i);
    r.depth = e.depth;
    r.context = e.context;
    // A subtree that ends at i + 1 holds the element alone.
    r.hasChildren = e.subtreeEnd > int(i) + 1;
    r.label = e.label();
    if (e.clock && *e.clock != "main") {
      r.otherClock = true;
      for (const TextClock& c : text.clocks())
        if (c.name == *e.clock && c.tempo > 0) r.tempo = c.tempo;
    }
    // The tempo must be settled first: a start of 8 on a clock with tempo 2 falls at main-clock
    // second 4. A clock not found, or with a tempo of 0 or less, counts as 1.
    r.start = Number(e.start, 0) / r.tempo;
    r.end = Number(e.end, std::numeric_limits<double>::infinity()) / r.tempo;
    // The enclosing contexts come first: their shown span limits this one.
    if (e.parent >= 0 && size_t(e.parent) < rows_.size()) {
      // The parent's shown span is already cut by its own ancestors, so this one lookup covers the
      // whole chain.
      r.limitStart = rows_[size_t(e.parent)].shownStart;
      r.limitEnd = rows_[size_t(e.parent)].shownEnd;
    }
    r.shownStart = std::max(r.start, r.limitStart);
    r.shownEnd = std::min(r.end, r.limitEnd);
    rows_.push_back(std::move(r));
  }
  // Collapsed contexts that are gone (or no longer contexts) are forgotten.
  for (auto it = collapsed_.begin(); it != collapsed_.end();) {
    if (*it >= int(rows_.size()) || !rows_[size_t(*it)].context)
      it = collapsed_.erase(it);
    else
      ++it;
  }
  refreshVisible();
}

void TimelineLayout::refreshVisible() {
  visible_.clear();
  int hiddenUntil = -1;  // elements before this index are inside a collapsed context
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (int(i) < hiddenUntil) continue;
    visible_.push_back(int(i));
    if (collapsed_.count(int(i))) {
      // Skip the subtree: the following rows deeper than this one.
      size_t j = i + 1;
      while (j < rows_.size() && rows_[j].depth > rows_[i].depth) ++j;
      hiddenUntil = int(j);
    }
  }
  // One entry more than the visible rows: two rows, the first with one key row, give 0, 30 and 48.
  offsets_.assign(1, 0.0);
  for (int element : visible_)
    offsets_.push_back(offsets_.back() + kRowHeight + keyRowsOf(element) * kKeyRowHeight);
  setScrollY(scrollY_);
}

void TimelineLayout::setKeyRowCounts(std::vector<int> counts) {
  keyRows_ = std::move(counts);
  refreshVisible();
}

double TimelineLayout::rowOffset(int visibleRow) const {
  if (visibleRow <= 0) return visibleRow * double(kRowHeight);
  const size_t last = offsets_.size() - 1;
  if (size_t(visibleRow) <= last) return offsets_[size_t(visibleRow)];
  return offsets_[last] + double(size_t(visibleRow) - last) * kRowHeight;
}

int TimelineLayout::rowAt(double rowsY) const {
  if (rowsY < 0 || rowsY >= contentHeight()) return -1;
  // Finds the first top beyond the point and steps back one. With tops 0, 30 and 48, a point at 30
  // belongs to row 1.
  const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), rowsY);
  return int(it - offsets_.begin()) - 1;
}

void TimelineLayout::setCollapsed(int element, bool collapsed) {
  if (element < 0 || element >= int(rows_.size()) || !rows_[size_t(element)].context) return;
  if (collapsed)
    collapsed_.insert(element);
  else
    collapsed_.erase(element);
  refreshVisible();
}

int TimelineLayout::visibleRowOf(int element) const {
  const auto it = std::find(visible_.begin(), visible_.end(), element);
  return it == visible_.end() ? -1 : int(it - visible_.begin());
}

void TimelineLayout::setSize(int width, int height) {
  width_ = std::max(width, kLabelWidth + 1);
  height_ = std::max(height, kHeaderHeight + 1);
  setScrollY(scrollY_);
}

void TimelineLayout::setScrollY(double y) {
  const double room = height_ - kHeaderHeight;
  // Rows that fit in the room leave nothing to scroll.
  const double most = std::max(0.0, contentHeight() - room);
  scrollY_ = std::clamp(std::isfinite(y) ? y : 0.0, 0.0, most);
}

void TimelineLayout::setView(double start, double pixelsPerSecond) {
  if (std::isfinite(pixelsPerSecond))
    pixelsPerSecond_ = std::clamp(pixelsPerSecond, kMinZoom, kMaxZoom);
  // Each argument counts by itself, so a non-finite one leaves its old value in place.
  if (std::isfinite(start)) viewStart_ = std::max(0.0, start);
}

void TimelineLayout::zoom(double factor, double anchor) {
  if (!std::isfinite(factor) || factor <= 0 || !std::isfinite(anchor)) return;
  const double x = xOf(anchor);
  const double zoomed = std::clamp(pixelsPerSecond_ * factor, kMinZoom, kMaxZoom);
  pixelsPerSecond_ = zoomed;
  // Solves xOf for the view start that keeps the anchor at x. From start 0 at 8 pixels a second,
  // doubling around second 10 gives 10 - 80 / 16 = 5. Near 0 the clamp wins and the anchor shifts.
  viewStart_ = std::max(0.0, anchor - (x - kLabelWidth) / zoomed);
}

TimelineHit TimelineLayout::hit(double x, double y) const {
  TimelineHit h;
  h.time = timeAt(x);
  if (y < kHeaderHeight) {
    if (x < kLabelWidth) return h;
    // Tested before the ruler and waveform because the marker crosses both; the loop band itself
    // stays free of it.
    if (documentLength_ > 0 && y >= kLoopBand && std::abs(x - xOf(documentLength_)) <= kEdgeGrab) {
      h.kind = TimelineHit::kLengthMarker;
      return h;
    }
    h.kind = y < kLoopBand      ? TimelineHit::kLoopBand
             : y < kRulerHeight ? TimelineHit::kRuler
                                : TimelineHit::kWaveform;
    return h;
  }
  const double rowsY = y - kHeaderHeight + scrollY_;
  const int row = rowAt(rowsY);
  if (row < 0) return h;
  h.row = row;
  const TimelineRow& r = rows_[size_t(visible_[size_t(row)])];
  const double inRow = rowsY - offsets_[size_t(row)];
  // With two key rows, a point 31 pixels down the row lands in key row (31 - 18) / 12 = 1.
  if (inRow >= kRowHeight) {
    // A key row: its label selects the element, its area holds key marks.
    h.keyRow = std::min(keyRowsOf(r.element) - 1, int((inRow - kRowHeight) / kKeyRowHeight));
    h.kind = x < kLabelWidth ? TimelineHit::kLabel : TimelineHit::kKeyRow;
    return h;
  }
  if (x < kLabelWidth) {
    // Must match the arrow's place in PaintRows; at depth 2 it takes pixels 28 to 40.
    const double expanderX = 4 + r.depth * 12;
    h.kind = r.hasChildren && x >= expanderX && x < expanderX + 12 ? TimelineHit::kExpander
                                                                   : TimelineHit::kLabel;
    return h;
  }
  const bool open = !std::isfinite(r.shownEnd);
  const double xs = xOf(r.shownStart);
  const double xe = open ? double(width_) : xOf(r.shownEnd);
  // A bar can be hit one pixel outside its ends, but one cut to nothing by its contexts cannot be
  // hit.
  if (r.shownEnd > r.shownStart && x >= xs - 1 && x <= xe + 1) {
    const double toStart = x - xs, toEnd = xe - x;
    const bool nearStart = toStart <= kEdgeGrab;
    // An open end's handle sits at the view's right edge.
    const bool nearEnd = toEnd <= (open ? kOpenEndGrab : kEdgeGrab);
    // On a narrow bar the nearer end wins; a bar wider than two grips moves by its middle.
    if (nearStart && (!nearEnd || toStart <= toEnd))
      h.kind = TimelineHit::kBarStart;
    else if (nearEnd)
      h.kind = TimelineHit::kBarEnd;
    else
      h.kind = TimelineHit::kBar;
    return h;
  }
  h.kind = TimelineHit::kRowSpace;
  return h;
}

double TimelineLayout::length(double minimum) const {
  double most = minimum;
  for (const TimelineRow& r : rows_)
    if (std::isfinite(r.end)) most = std::max(most, r.end);
  return most;
}

// ---------------------------------------------------------------------------
// Dragging
// ---------------------------------------------------------------------------

BarDrag::BarDrag(Part part, const TimelineRow& row, double pointerTime)
    : part_(part), row_(row), pointer0_(pointerTime), start_(row.start), end_(row.end) {
  // Where the bar is drawn: within the enclosing contexts' span.
  row_.shownStart = std::max(row.start, row.limitStart);
  row_.shownEnd = std::min(row.end, row.limitEnd);
}

void BarDrag::update(double pointerTime, bool free, const BeatGrid& grid) {
  constexpr double kShortest = 0.01;
  const double delta = pointerTime - pointer0_;
  // Stays set once the pointer has moved, so returning to the grab point still updates the bar,
  // while a plain click never snaps it.
  if (delta != 0) moved_ = true;
  if (!moved_) return;
  const bool open = !std::isfinite(row_.end);
  switch (part_) {
    case kMove: {
      double s = row_.start + delta;
      // Only the start snaps; a finite end follows at the bar's old duration.
      if (!free) s = grid.snap(s);
      s = std::max(0.0, s);
      start_ = s;
      end_ = open ? row_.end : s + (row_.end - row_.start);
      break;
    }
    case kStart: {
      double s = row_.shownStart + delta;
      if (!free) s = grid.snap(s);
      s = std::max(0.0, s);
      if (!open) s = std::min(s, row_.end - kShortest);
      // Needed again because an end below 0.01 would push the start under 0.
      start_ = std::max(0.0, s);
      end_ = row_.end;
      break;
    }
    case kEnd: {
      // From where the end is drawn: its own, an enclosing context's, or the open end's handle.
      double e = std::isfinite(row_.shownEnd) ? row_.shownEnd + delta : pointerTime;
      if (!free) e = grid.snap(e);
      end_ = std::max(e, row_.start + kShortest);
      start_ = row_.start;
      break;
    }
  }
}

}  // namespace studio
