// timeline_layout.h - the geometry of the studio's time line, apart from drawing and events.
//
// The time line shows one row per element (the document's tree: contexts can be collapsed),
// each element a bar from its start to its end, under a ruler in seconds and in bars and beats
// and a strip with the music's waveform. Its left part holds the rows' labels. Times on the
// ruler are seconds of the "main" clock; an element on another clock is placed by that clock's
// declared tempo (a clock that an effect speeds up while the demo plays is not followed).
//
//    +-------------+----------------------------------------+
//    | label       | ruler: loop band, seconds, bars.beats  |  kRulerHeight
//    |             | waveform                               |  kWaveHeight
//    +-------------+----------------------------------------+
//    | > screen    |   [==========================]         |  kRowHeight each
//    |     ball    |        [======]                        |
#ifndef APPS_STUDIO_TIMELINE_LAYOUT_H
#define APPS_STUDIO_TIMELINE_LAYOUT_H

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "beat_grid.h"
#include "document_text.h"

namespace studio {

struct TimelineRow {
  int element = -1;
  int depth = 0;
  bool context = false;
  bool hasChildren = false;
  std::string label;  // "oval 'ball'"
  double start = 0;   // main-clock seconds
  double end = std::numeric_limits<double>::infinity();
  double tempo = 1;  // its clock's declared tempo (1 for "main")
  bool otherClock = false;
  // Where it can run: within every enclosing context's span (an element is active only while its
  // context is). Its bar is drawn from shownStart to shownEnd; empty when they do not overlap.
  double shownStart = 0;
  double shownEnd = std::numeric_limits<double>::infinity();
  double limitStart = 0;  // the enclosing contexts' span
  double limitEnd = std::numeric_limits<double>::infinity();
};

// What lies under a point of the time line.
struct TimelineHit {
  enum Kind {
    kNothing,
    kLoopBand,
    kRuler,
    kWaveform,
    kExpander,
    kLabel,
    kBar,
    kBarStart,
    kBarEnd,
    kRowSpace,
    kLengthMarker,  // the document's end, in the ruler
    kKeyRow  // the area of one of the key rows under a bar (key_rows.h)
  };
  Kind kind = kNothing;
  int row = -1;     // index into visibleRows()
  int keyRow = -1;  // kKeyRow: which of the element's key rows (0 the first)
  double time = 0;
};

class TimelineLayout {
 public:
  static constexpr int kLabelWidth = 190;
  static constexpr int kLoopBand = 9;
  static constexpr int kRulerHeight = 40;  // loop band, seconds, bars and beats
  static constexpr int kWaveHeight = 44;
  static constexpr int kHeaderHeight = kRulerHeight + kWaveHeight;
  static constexpr int kRowHeight = 18;
  static constexpr int kEdgeGrab = 5;       // pixels of a bar's end that grab the end
  static constexpr int kKeyRowHeight = 12;  // each key row under an element's bar

  // The rows of a read document (every element, in document order). Collapsed contexts stay
  // collapsed by element number while the rows change.
  void setRows(const DocumentText& text);
  const std::vector<TimelineRow>& rows() const { return rows_; }
  // The rows shown: those not inside a collapsed context.
  const std::vector<int>& visibleRows() const { return visible_; }
  void setCollapsed(int element, bool collapsed);
  bool collapsed(int element) const { return collapsed_.count(element) != 0; }
  // The visible row of an element, or -1 (inside a collapsed context: expands nothing).
  int visibleRowOf(int element) const;

  // The size of the whole drawing, and the vertical scroll of the rows (pixels).
  void setSize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  int barAreaWidth() const { return width_ > kLabelWidth ? width_ - kLabelWidth : 1; }
  void setScrollY(double y);
  double scrollY() const { return scrollY_; }
  double contentHeight() const { return offsets_.empty() ? 0 : offsets_.back(); }
  // The number of key rows under each element's bar (by element number; missing ones have
  // none). Rows grow by kKeyRowHeight for each.
  void setKeyRowCounts(std::vector<int> counts);
  int keyRowsOf(int element) const {
    return element >= 0 && element < int(keyRows_.size()) ? keyRows_[size_t(element)] : 0;
  }
  // The height of a visible row with its key rows, and the visible row at `rowsY` (pixels from
  // the top of the first row, scroll included), or -1.
  double rowHeight(int visibleRow) const {
    return offsets_[size_t(visibleRow) + 1] - offsets_[size_t(visibleRow)];
  }
  int rowAt(double rowsY) const;
  // The top of key row `keyRow` of a visible row, in drawing coordinates.
  double keyRowTop(int visibleRow, int keyRow) const {
    return rowTop(visibleRow) + kRowHeight + keyRow * kKeyRowHeight;
  }

  // The time span shown: from viewStart, pixelsPerSecond (zoom).
  void setView(double start, double pixelsPerSecond);
  double viewStart() const { return viewStart_; }
  double pixelsPerSecond() const { return pixelsPerSecond_; }
  double viewEnd() const { return viewStart_ + barAreaWidth() / pixelsPerSecond_; }
  // Zooms by `factor` keeping `anchor` (seconds) where it is on the screen; 2 to 2000 pixels a
  // second... within kMinZoom..kMaxZoom.
  void zoom(double factor, double anchor);
  static constexpr double kMinZoom = 0.5, kMaxZoom = 4000;

  double xOf(double seconds) const {
    return kLabelWidth + (seconds - viewStart_) * pixelsPerSecond_;
  }
  double timeAt(double x) const { return viewStart_ + (x - kLabelWidth) / pixelsPerSecond_; }
  // The top of a visible row, in drawing coordinates (scroll included).
  // A row past the last is placed as if the rows in between had no key rows.
  double rowTop(int visibleRow) const { return kHeaderHeight + rowOffset(visibleRow) - scrollY_; }
  // A visible row's top relative to the first row's.
  double rowOffset(int visibleRow) const;

  TimelineHit hit(double x, double y) const;

  // The time line's length: the latest finite end, and at least `minimum`.
  double length(double minimum) const;

  // The document's length, drawn as the end marker (0: none drawn).
  void setDocumentLength(double seconds) { documentLength_ = seconds; }
  double documentLength() const { return documentLength_; }
  // Pixels at the right edge of a bar with an open end that grab its end.
  static constexpr int kOpenEndGrab = 10;

 private:
  void refreshVisible();

  std::vector<TimelineRow> rows_;
  std::vector<int> visible_;
  std::vector<double> offsets_{0};  // tops of the visible rows, and the end of the last
  std::vector<int> keyRows_;
  std::set<int> collapsed_;
  int width_ = 800, height_ = 300;
  double scrollY_ = 0;
  double viewStart_ = 0, pixelsPerSecond_ = 8;
  double documentLength_ = 0;
};

// Dragging a bar or one of its ends. Times are main-clock seconds.
class BarDrag {
 public:
  enum Part { kMove, kStart, kEnd };
  BarDrag(Part part, const TimelineRow& row, double pointerTime);
  // The bar's start and end for the pointer at `pointerTime`: moved by the pointer's way, the
  // moved edge (the start, for a whole bar) on the nearest beat unless `free`. Never before 0;
  // an end stays at least one 100th of a second after the start; an open end stays open when the
  // whole bar moves, and becomes the pointer's time when its handle (at the view's right edge)
  // is dragged. An edge drawn where an enclosing context cuts the bar moves from where it is
  // drawn.
  void update(double pointerTime, bool free, const BeatGrid& grid);
  double start() const { return start_; }
  double end() const { return end_; }
  bool changed() const { return moved_ && (start_ != row_.start || end_ != row_.end); }
  int element() const { return row_.element; }
  Part part() const { return part_; }

 private:
  Part part_;
  TimelineRow row_;
  double pointer0_;
  double start_, end_;
  bool moved_ = false;
};

}  // namespace studio

#endif  // APPS_STUDIO_TIMELINE_LAYOUT_H
