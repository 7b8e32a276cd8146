// timeline_view.h - the time line widget: the layout and painter of timeline_layout.h and
// timeline_painter.h on the screen, with the mouse:
//
//   click a row                  select its element (its label toggles a context open or shut)
//   Ctrl+click, Shift+click      add to the selection or take away; the rows between
//   click empty time line        select nothing
//   drag the end marker          the document's length (on the beat; Shift: anywhere)
//   drag a bar                   move the element in time, its start on the nearest beat
//   drag a bar's end             change its start or end, on the nearest beat
//     (Shift while dragging      free, off the beat grid)
//   click or drag on the ruler   move the play head
//   drag in the ruler's top band set the loop region (and turn looping on)
//   wheel                        scroll the rows; Shift+wheel scrolls in time
//   Ctrl+wheel                   zoom around the pointer
//   click a key mark             select it (Ctrl+click adds it or takes it out)
//   drag a selected key mark     move the selected keys, the grabbed one on the nearest beat
//                                (Shift: free); the keys keep where the pointer took them
#ifndef APPS_STUDIO_TIMELINE_VIEW_H
#define APPS_STUDIO_TIMELINE_VIEW_H

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <vector>

#include "key_rows.h"
#include "timeline_layout.h"
#include "timeline_painter.h"

namespace studio {

class TimelineView : public Gtk::DrawingArea {
 public:
  TimelineView();

  // What the view reports.
  std::function<void(int element)> onSelect;
  std::function<void(int element, double start, double end)> onTiming;  // a finished drag
  std::function<void(double seconds)> onSeek;
  std::function<void(double start, double end)> onLoop;  // a loop region dragged on the ruler
  // Ctrl+click (`range` false: adds or takes away) or Shift+click (`range`: the rows between the
  // selected one and this) on a row or bar; a click on empty time line; the end marker dragged.
  std::function<void(int element, bool range)> onSelectMore;
  std::function<void()> onDeselect;
  std::function<void(double seconds)> onLength;
  // Changed keys (a drag, a delete, a paste): one undoable edit named `label`. Returns false
  // with the reason when the edit is refused.
  std::function<bool(const std::vector<CurveEdit>& edits, const std::string& label,
                     std::string& error)>
      onKeys;

  TimelineLayout& layout() { return layout_; }
  TimelinePicture& picture() { return picture_; }
  const TimelinePicture& picture() const { return picture_; }
  void setRows(const DocumentText& text);
  // The key rows under the bars (after setRows). The selected marks stay selected by their
  // reader, input and time.
  void setKeyRows(KeyRows rows);
  const KeyRows& keyRows() const { return keyRows_; }
  // The selected marks removed / copied / the copied ones put at `seconds`. False with the
  // reason when nothing is selected (or copied) or the edit is refused.
  bool deleteSelectedKeys(std::string& error);
  bool copySelectedKeys(std::string& error);
  bool pasteKeys(double seconds, std::string& error);
  bool hasSelectedKeys() const { return !keyRows_.selection().empty(); }
  void setSelected(int element);
  void setPlayhead(double seconds);
  // Scrolls so that the element's row is in view.
  void revealElement(int element);
  // Zooms so that [0, seconds] fills the width, with a little room after it.
  void fitTime(double seconds);
  void zoomBy(double factor);
  // Keeps the play head in view while playing (pages along).
  void follow(double seconds);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  enum class Gesture { kNone, kBar, kSeek, kLoop, kLength, kKeys };

  // The key mark under a point of a key row, if any.
  std::optional<KeyMark> keyMarkAt(const TimelineHit& hit, double x) const;
  bool applyKeys(const std::vector<CurveEdit>& edits, const std::string& label,
                 const std::vector<KeyMarkId>& selectAfter, std::string& error);

  TimelineLayout layout_;
  TimelinePicture picture_;
  BeatGrid defaultGrid_;
  Gesture gesture_ = Gesture::kNone;
  std::optional<BarDrag> drag_;
  double loopAnchor_ = 0;
  KeyRows keyRows_;
  std::optional<KeyDrag> keyDrag_;
  std::vector<CopiedKey> copiedKeys_;
  std::optional<std::vector<KeyMarkId>> selectAfterEdit_;
};

}  // namespace studio

#endif  // APPS_STUDIO_TIMELINE_VIEW_H
