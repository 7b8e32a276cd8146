// time_range_fields.h - the selected element's start and end as fields above the inspector:
//
//   Start [ 4        ] bar 3.1     [Start at play head]
//   End   [ open     ]             [End at play head]
//
// Times are seconds of the main clock (an element on another clock is converted by its declared
// tempo). A field takes seconds ("12.5"), a bar and beat of the beat grid ("bar 5.1" or "b5.1"),
// and for the end "open" (or nothing) for none; Enter or leaving the field applies it. A text that
// is none of these, or an end not after the start, shows its message and changes nothing.
#ifndef APPS_STUDIO_TIME_RANGE_FIELDS_H
#define APPS_STUDIO_TIME_RANGE_FIELDS_H

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "beat_grid.h"

namespace studio {

// Reads a field's text: seconds, "bar B.b" / "bB.b" on `grid`, or (when `openAllowed`) "open"
// or nothing for an infinite time. Nothing for a text that is none of these.
std::optional<double> ParseTimeField(const std::string& text, const BeatGrid& grid,
                                     bool openAllowed);

class TimeRangeFields : public Gtk::Grid {
 public:
  TimeRangeFields();

  // What the fields ask of the window: false with the reason.
  std::function<bool(int element, double start, double end, std::string& error)> setTiming;
  std::function<void()> startAtPlayhead, endAtPlayhead;

  // Shows `element`'s times (-1: none, the fields greyed out). A field being typed in keeps its
  // text.
  void show(int element, double start, double end, const BeatGrid& grid);

  Gtk::Entry& startField() { return start_; }
  Gtk::Entry& endField() { return end_; }
  std::string message() const { return message_.get_text(); }

 private:
  void apply();

  int element_ = -1;
  double start0_ = 0, end0_ = 0;
  BeatGrid grid_;
  Gtk::Label startLabel_{"Start"}, endLabel_{"End"}, startBar_, endBar_, message_;
  Gtk::Entry start_, end_;
  Gtk::Button startHere_{"Start at play head"}, endHere_{"End at play head"};
};

}  // namespace studio

#endif  // APPS_STUDIO_TIME_RANGE_FIELDS_H
