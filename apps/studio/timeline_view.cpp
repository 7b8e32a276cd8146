// The time line widget; see timeline_view.h.
#include "timeline_view.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// The end marker's time for the pointer at `t`: on the nearest beat unless Shift is held, and
// never before a 100th of a second.
double LengthAt(double t, guint state, const BeatGrid& grid) {
  if (!(state & GDK_SHIFT_MASK)) t = grid.snap(t);
  return std::max(0.01, t);
}

}  // namespace

TimelineView::TimelineView() {
  picture_.layout = &layout_;
  picture_.grid = &defaultGrid_;
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
             Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  set_size_request(400, TimelineLayout::kHeaderHeight + 4 * TimelineLayout::kRowHeight);
  set_name("timeline");
}

void TimelineView::setRows(const DocumentText& text) {
  layout_.setRows(text);
  queue_draw();
}

void TimelineView::setSelected(int element) {
  if (picture_.selected == element) return;
  picture_.selected = element;
  queue_draw();
}

void TimelineView::setPlayhead(double seconds) {
  if (picture_.playhead == seconds) return;
  picture_.playhead = seconds;
  queue_draw();
}

void TimelineView::revealElement(int element) {
  const int row = layout_.visibleRowOf(element);
  if (row < 0) return;
  const double top = row * TimelineLayout::kRowHeight;
  const double room = layout_.height() - TimelineLayout::kHeaderHeight;
  if (top < layout_.scrollY())
    layout_.setScrollY(top);
  else if (top + TimelineLayout::kRowHeight > layout_.scrollY() + room)
    layout_.setScrollY(top + TimelineLayout::kRowHeight - room);
  queue_draw();
}

void TimelineView::fitTime(double seconds) {
  if (seconds <= 0) return;
  // A little room after the end, so that the end marker and the open ends' handles show.
  layout_.setView(0, layout_.barAreaWidth() / (seconds * 1.06));
  queue_draw();
}

void TimelineView::zoomBy(double factor) {
  const double anchor =
      picture_.playhead >= layout_.viewStart() && picture_.playhead <= layout_.viewEnd()
          ? picture_.playhead
          : (layout_.viewStart() + layout_.viewEnd()) / 2;
  layout_.zoom(factor, anchor);
  queue_draw();
}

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
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  grab_focus();
  const TimelineHit hit = layout_.hit(event->x, event->y);
  const bool range = (event->state & GDK_SHIFT_MASK) != 0;
  const bool more = range || (event->state & GDK_CONTROL_MASK) != 0;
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
  switch (gesture_) {
    case Gesture::kSeek:
      if (onSeek) onSeek(std::max(0.0, t));
      return true;
    case Gesture::kLoop:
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
  const Gesture finished = gesture_;
  gesture_ = Gesture::kNone;
  if (finished == Gesture::kBar && drag_) {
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
  if (finished == Gesture::kLoop) {
    if (picture_.loopEnd - picture_.loopStart < 0.05) {
      // A click in the band without a drag turns looping off.
      picture_.looping = false;
    }
    queue_draw();
    if (onLoop)
      onLoop(picture_.loopStart, picture_.looping ? picture_.loopEnd : picture_.loopStart);
    return true;
  }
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
    layout_.zoom(std::pow(1.25, -dy), layout_.timeAt(event->x));
  } else if ((event->state & GDK_SHIFT_MASK) || dx != 0) {
    const double step = 60.0 / layout_.pixelsPerSecond();
    layout_.setView(layout_.viewStart() + (dx != 0 ? dx : dy) * step, layout_.pixelsPerSecond());
  } else {
    layout_.setScrollY(layout_.scrollY() + dy * 3 * TimelineLayout::kRowHeight);
  }
  queue_draw();
  return true;
}

}  // namespace studio
