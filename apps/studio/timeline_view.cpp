// The time line widget; see timeline_view.h.
#include "timeline_view.h"

#include <algorithm>
#include <cmath>

#include "key_rows_painter.h"

namespace studio {

namespace {

// The end marker's time for the pointer at `t`: on the nearest beat unless Shift is held, and
// never before a 100th of a second.
double LengthAt(double t, guint state, const BeatGrid& grid) {
  // The floor comes after the snap, because the nearest beat may be 0: the marker then stands at
  // 0.01, off the grid.
  if (!(state & GDK_SHIFT_MASK)) t = grid.snap(t);
  return std::max(0.01, t);
}

}  // namespace

// The picture holds pointers to this object's own members, so a change to layout_ or keyRows_
// shows at the next draw without touching the picture. A copy of the picture still points into
// this view and must not outlive it.
TimelineView::TimelineView() {
  picture_.layout = &layout_;
  picture_.grid = &defaultGrid_;
  picture_.keys = &keyRows_;
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
             Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  set_size_request(400, TimelineLayout::kHeaderHeight + 4 * TimelineLayout::kRowHeight);
  set_name("timeline");
}

void TimelineView::setRows(const DocumentText& text) {
  layout_.setRows(text);
  queue_draw();
}

// The selection is carried over as ids, because a KeyMark is a pair of indices that new rows may
// shift. The ids must be taken before keyRows_ is replaced. While applyKeys waits in onKeys,
// selectAfterEdit_ supplies them instead, and the first call uses it up. Call setRows first: the
// counts are made for the layout's present rows.
void TimelineView::setKeyRows(KeyRows rows) {
  const std::vector<KeyMarkId> ids = selectAfterEdit_ ? *selectAfterEdit_ : keyRows_.selectionIds();
  selectAfterEdit_.reset();
  keyRows_ = std::move(rows);
  keyRows_.select(ids);
  layout_.setKeyRowCounts(keyRows_.counts(int(layout_.rows().size())));
  queue_draw();
}

// Turns a hit in a key row into the nearest mark by pixel distance, not by time, so the reach is
// the same at every zoom. Marks 3 and 2 pixels away give the second; at equal distances the
// earlier key wins, as the comparison is strict. hit.row must be a valid index into the visible
// rows.
std::optional<KeyMark> TimelineView::keyMarkAt(const TimelineHit& hit, double x) const {
  const int element = layout_.visibleRows()[size_t(hit.row)];
  const int row = keyRows_.firstOf(element) + hit.keyRow;
  // hit.keyRow counts from the element's own first key row, so a negative firstOf (no key rows)
  // has to be ruled out before the sum is used as an index.
  if (keyRows_.firstOf(element) < 0 || row >= int(keyRows_.rows().size())) return std::nullopt;
  const KeyRow& r = keyRows_.rows()[size_t(row)];
  std::optional<KeyMark> best;
  double nearest = kKeyMarkRadius + 1;
  for (size_t k = 0; k < r.keys.size(); ++k) {
    const double d = std::fabs(layout_.xOf(r.secondsOf(k)) - x);
    if (d < nearest) nearest = d, best = KeyMark{row, int(k)};
  }
  return best;
}

// Moving, deleting and pasting keys all end here. The view does not change its rows itself: onKeys
// makes the edit, and new rows come in through setKeyRows. On failure `error` holds the reason,
// and the marks selected before are selected again.
bool TimelineView::applyKeys(const std::vector<CurveEdit>& edits, const std::string& label,
                             const std::vector<KeyMarkId>& selectAfter, std::string& error) {
  if (edits.empty()) {
    error = "no keys to change";
    return false;
  }
  if (!onKeys) {
    error = "keys cannot be changed here";
    return false;
  }
  const std::vector<KeyMarkId> before = keyRows_.selectionIds();
  // Left here for a setKeyRows call made from inside onKeys. It is reset right after, so that a
  // later, unrelated setKeyRows keeps the selection of its own time.
  selectAfterEdit_ = selectAfter;
  const bool done = onKeys(edits, label, error);
  selectAfterEdit_.reset();
  if (!done) keyRows_.select(before);  // the document is as it was
  queue_draw();
  return done;
}

bool TimelineView::deleteSelectedKeys(std::string& error) {
  if (!hasSelectedKeys()) {
    error = "no key marks are selected";
    return false;
  }
  std::vector<CurveEdit> edits;
  if (!keyRows_.removed(edits, error)) return false;
  // Counted before the edit, since onKeys may replace the rows and with them the selection. The
  // empty list passed on means "select nothing afterwards", which differs from an unset
  // selectAfterEdit_, where the old selection is kept.
  const size_t n = keyRows_.selection().size();
  return applyKeys(edits, n == 1 ? "Delete a key" : "Delete " + std::to_string(n) + " keys", {},
                   error);
}

bool TimelineView::copySelectedKeys(std::string& error) {
  if (!hasSelectedKeys()) {
    error = "no key marks are selected";
    return false;
  }
  copiedKeys_ = keyRows_.copy();
  return true;
}

bool TimelineView::pasteKeys(double seconds, std::string& error) {
  if (copiedKeys_.empty()) {
    error = "no keys are copied";
    return false;
  }
  std::vector<KeyMarkId> ids;
  // `ids` receives the marks to select once the paste is done; their number also makes the label.
  // An empty result is caught here, so that the message speaks of the copied keys and not
  // applyKeys' general "no keys to change".
  const std::vector<CurveEdit> edits = keyRows_.pasted(copiedKeys_, seconds, ids);
  if (edits.empty()) {
    error = "the copied keys' inputs are no longer keyed";
    return false;
  }
  const size_t n = ids.size();
  return applyKeys(edits, n == 1 ? "Paste a key" : "Paste " + std::to_string(n) + " keys", ids,
                   error);
}

void TimelineView::setSelected(int element) {
  // Must return before the clearing below: reporting the same element again would otherwise drop
  // its selected key marks.
  if (picture_.selected == element) return;
  picture_.selected = element;
  keyRows_.clearSelection();  // Delete then means the element, not keys out of sight
  queue_draw();
}

void TimelineView::setPlayhead(double seconds) {
  if (picture_.playhead == seconds) return;
  picture_.playhead = seconds;
  queue_draw();
}

// Scrolls only as far as needed: a row above the view goes to its top, one below to its bottom.
// With scrollY 100 and room 200, a row at 280 of height 40 ends at 320, past 300, so scrollY
// becomes 120. An element without a visible row changes nothing.
void TimelineView::revealElement(int element) {
  const int row = layout_.visibleRowOf(element);
  if (row < 0) return;
  const double top = layout_.rowOffset(row), height = layout_.rowHeight(row);
  const double room = layout_.height() - TimelineLayout::kHeaderHeight;
  if (top < layout_.scrollY())
    layout_.setScrollY(top);
  else if (top + height > layout_.scrollY() + room)
    layout_.setScrollY(top + height - room);
  queue_draw();
}

// A bar area 1060 pixels wide and 10 seconds give 1060 / 10.6 = 100 pixels a second, so the end
// stands at pixel 1000 with 60 to spare. Zero or negative lengths are turned away, as they give no
// usable scale.
void TimelineView::fitTime(double seconds) {
  if (seconds <= 0) return;
  // A little room after the end, so that the end marker and the open ends' handles show.
  layout_.setView(0, layout_.barAreaWidth() / (seconds * 1.06));
  queue_draw();
}

// Zooms around the play head while it is in view, otherwise around the middle of the view.
void TimelineView::zoomBy(double factor) {
  const double anchor =
      picture_.playhead >= layout_.viewStart() && picture_.playhead <= layout_.viewEnd()
          ? picture_.playhead
          : (layout_.viewStart() + layout_.viewEnd()) / 2;
  layout_.zoom(factor, anchor);
  queue_draw();
}

// Waits while a gesture runs, since moving the view would change the time under a still pointer.
// Otherwise the play head lands a tenth in from the left: with 10 to 20 in view, 20.5 makes the
// view start at 19.5. The start is never put before 0.
void TimelineView::follow(double seconds) {
  if (gesture_ != Gesture::kNone) return;
  if (seconds < layout_.viewStart() || seconds > layout_.viewEnd()) {
    const double span = layout_.viewEnd() - layout_.viewStart();
    layout_.setView(std::max(0.0, seconds - span * 0.1), layout_.pixelsPerSecond());
    queue_draw();
  }
}

bool TimelineView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  PaintTimeline(cr->cobj(), picture_);
  return true;
}

void TimelineView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  layout_.setSize(allocation.get_width(), allocation.get_height());
}

bool TimelineView::on_button_press_event(GdkEventButton* event) {
  // GDK sends a double click as two ordinary presses plus an extra event of another type; dropping
  // that one keeps it from acting as a third press.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  grab_focus();
  const TimelineHit hit = layout_.hit(event->x, event->y);
  const bool range = (event->state & GDK_SHIFT_MASK) != 0;
  const bool more = range || (event->state & GDK_CONTROL_MASK) != 0;
  // A press anywhere but in a key row drops the selected marks, even on the ruler or with Shift or
  // Ctrl held. It comes before the switch, so the callbacks below already see the empty selection.
  if (hit.kind != TimelineHit::kKeyRow && hasSelectedKeys()) {
    keyRows_.clearSelection();
    queue_draw();
  }
  switch (hit.kind) {
    case TimelineHit::kLoopBand:
      gesture_ = Gesture::kLoop;
      loopAnchor_ = std::max(0.0, hit.time);
      return true;
    case TimelineHit::kRuler:
    case TimelineHit::kWaveform:
      gesture_ = Gesture::kSeek;
      if (onSeek) onSeek(std::max(0.0, hit.time));
      return true;
    case TimelineHit::kExpander: {
      const int element = layout_.visibleRows()[size_t(hit.row)];
      layout_.setCollapsed(element, !layout_.collapsed(element));
      queue_draw();
      return true;
    }
    case TimelineHit::kLengthMarker: gesture_ = Gesture::kLength; return true;
    case TimelineHit::kLabel:
      if (more && onSelectMore)
        onSelectMore(layout_.visibleRows()[size_t(hit.row)], range);
      else if (onSelect)
        onSelect(layout_.visibleRows()[size_t(hit.row)]);
      return true;
    case TimelineHit::kRowSpace:
      if (!more && onDeselect) onDeselect();
      return true;
    case TimelineHit::kBar:
    case TimelineHit::kBarStart:
    case TimelineHit::kBarEnd: {
      const TimelineRow& row = layout_.rows()[size_t(layout_.visibleRows()[size_t(hit.row)])];
      // Shift+click adds the range and then goes on to start a drag, as a plain click does.
      // Without an onSelectMore handler, a click with Shift or Ctrl selects like a plain one.
      if (more && onSelectMore) {
        onSelectMore(row.element, range);
        if (!range) return true;  // Ctrl+click only picks
      } else if (onSelect) {
        onSelect(row.element);
      }
      const BarDrag::Part part = hit.kind == TimelineHit::kBar        ? BarDrag::kMove
                                 : hit.kind == TimelineHit::kBarStart ? BarDrag::kStart
                                                                      : BarDrag::kEnd;
      drag_.emplace(part, row, hit.time);
      gesture_ = Gesture::kBar;
      return true;
    }
    case TimelineHit::kKeyRow: {
      const bool toggle = (event->state & GDK_CONTROL_MASK) != 0;
      const std::optional<KeyMark> mark = keyMarkAt(hit, event->x);
      if (!mark) {
        // Ctrl+click that misses the marks keeps them selected, so a slip does not undo a
        // selection built up mark by mark.
        if (!toggle) keyRows_.clearSelection();
        if (onSelect) onSelect(layout_.visibleRows()[size_t(hit.row)]);
        queue_draw();
        return true;
      }
      // A click on a selected mark keeps the selection, so that all of it can be dragged.
      if (toggle || !keyRows_.selected(*mark)) keyRows_.click(*mark, toggle);
      // False when Ctrl+click has just taken the mark out: no drag may start from a mark that is
      // not selected.
      if (keyRows_.selected(*mark)) {
        keyDrag_.emplace(keyRows_, *mark, hit.time);
        gesture_ = Gesture::kKeys;
      }
      queue_draw();
      return true;
    }
    case TimelineHit::kNothing:
      // Below the rows: nothing selected.
      if (event->y >= TimelineLayout::kHeaderHeight && event->x >= 0 && !more && onDeselect) {
        onDeselect();
        return true;
      }
      return false;
  }
  return false;
}

bool TimelineView::on_motion_notify_event(GdkEventMotion* event) {
  const double t = layout_.timeAt(event->x);
  // Motion only previews: each drag writes its state into the picture or the layout and redraws.
  // Of the callbacks only onSeek runs here; the others wait for the button's release.
  switch (gesture_) {
    case Gesture::kSeek:
      if (onSeek) onSeek(std::max(0.0, t));
      return true;
    case Gesture::kLoop:
      // The pressed point stays one end of the region and the pointer sets the other, whichever
      // way it goes: pressed at 8 and dragged to 5 gives 5 to 8.
      picture_.loopStart = std::min(loopAnchor_, std::max(0.0, t));
      picture_.loopEnd = std::max(loopAnchor_, std::max(0.0, t));
      picture_.looping = true;
      queue_draw();
      return true;
    case Gesture::kLength:
      layout_.setDocumentLength(LengthAt(t, event->state, *picture_.grid));
      queue_draw();
      return true;
    case Gesture::kBar: {
      drag_->update(t, (event->state & GDK_SHIFT_MASK) != 0, *picture_.grid);
      picture_.dragElement = drag_->element();
      picture_.dragStart = drag_->start();
      picture_.dragEnd = drag_->end();
      queue_draw();
      return true;
    }
    case Gesture::kKeys:
      // Only the picture shifts the marks; keyRows_ keeps the old times until the release makes
      // the edit.
      picture_.keyShift = keyDrag_->update(t, (event->state & GDK_SHIFT_MASK) != 0, *picture_.grid);
      queue_draw();
      return true;
    case Gesture::kNone: {
      // The pointer shows what a drag would do.
      const TimelineHit hit = layout_.hit(event->x, event->y);
      const char* cursor = hit.kind == TimelineHit::kBarStart || hit.kind == TimelineHit::kBarEnd ||
                                   hit.kind == TimelineHit::kLengthMarker
                               ? "ew-resize"
                           : hit.kind == TimelineHit::kBar ? "grab"
                                                           : "default";
      if (auto window = get_window())
        window->set_cursor(Gdk::Cursor::create(get_display(), cursor));
      return false;
    }
  }
  return false;
}

bool TimelineView::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  // Cleared before any callback runs, so that a handler calling follow() is not held back by a
  // gesture that is over.
  const Gesture finished = gesture_;
  gesture_ = Gesture::kNone;
  if (finished == Gesture::kBar && drag_) {
    // Updated once more, as the release may lie past the last motion event. The drag is then
    // copied out and cleared before onTiming, so a redraw from the handler no longer shows the
    // dragged bar.
    drag_->update(layout_.timeAt(event->x), (event->state & GDK_SHIFT_MASK) != 0, *picture_.grid);
    const BarDrag done = *drag_;
    drag_.reset();
    picture_.dragElement = -1;
    queue_draw();
    if (done.changed() && onTiming) onTiming(done.element(), done.start(), done.end());
    return true;
  }
  if (finished == Gesture::kLength) {
    const double length = LengthAt(layout_.timeAt(event->x), event->state, *picture_.grid);
    if (onLength) onLength(length);
    return true;
  }
  if (finished == Gesture::kKeys && keyDrag_) {
    const double shift = keyDrag_->update(layout_.timeAt(event->x),
                                          (event->state & GDK_SHIFT_MASK) != 0, *picture_.grid);
    keyDrag_.reset();
    // Reset before the edit, or the moved rows would be drawn shifted a second time.
    picture_.keyShift = 0;
    queue_draw();
    // A plain click on a mark ends here with no shift and must not make an empty edit.
    if (shift != 0) {
      std::vector<KeyMarkId> ids;
      const std::vector<CurveEdit> edits = keyRows_.moved(shift, ids);
      const size_t n = keyRows_.selection().size();
      std::string error;
      applyKeys(edits, n == 1 ? "Move a key" : "Move " + std::to_string(n) + " keys", ids, error);
    }
    return true;
  }
  if (finished == Gesture::kLoop) {
    if (picture_.loopEnd - picture_.loopStart < 0.05) {
      // A click in the band without a drag turns looping off.
      picture_.looping = false;
    }
    queue_draw();
    // An end equal to the start tells the handler that looping is off.
    if (onLoop)
      onLoop(picture_.loopStart, picture_.looping ? picture_.loopEnd : picture_.loopStart);
    return true;
  }
  // A seek needs nothing more here: it was reported at the press and at each motion.
  return finished != Gesture::kNone;
}

bool TimelineView::on_scroll_event(GdkEventScroll* event) {
  double dx = 0, dy = 0;
  if (event->direction == GDK_SCROLL_SMOOTH) {
    dx = event->delta_x;
    dy = event->delta_y;
  } else {
    dy = event->direction == GDK_SCROLL_UP ? -1 : event->direction == GDK_SCROLL_DOWN ? 1 : 0;
    dx = event->direction == GDK_SCROLL_LEFT ? -1 : event->direction == GDK_SCROLL_RIGHT ? 1 : 0;
  }
  if (event->state & GDK_CONTROL_MASK) {
    // One notch up (dy -1) zooms in by 1.25, one notch down by 0.8, so the two cancel out.
    layout_.zoom(std::pow(1.25, -dy), layout_.timeAt(event->x));
  } else if ((event->state & GDK_SHIFT_MASK) || dx != 0) {
    // One notch moves 60 pixels at any zoom: half a second at 120 pixels a second. A sideways
    // delta takes precedence, and dy is then ignored.
    const double step = 60.0 / layout_.pixelsPerSecond();
    layout_.setView(layout_.viewStart() + (dx != 0 ? dx : dy) * step, layout_.pixelsPerSecond());
  } else {
    layout_.setScrollY(layout_.scrollY() + dy * 3 * TimelineLayout::kRowHeight);
  }
  queue_draw();
  return true;
}

}  // namespace studio
