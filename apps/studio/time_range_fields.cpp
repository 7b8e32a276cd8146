// The selected element's start and end; see time_range_fields.h.
#include "time_range_fields.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "document_text.h"

namespace studio {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// The whole text must be a number: "12.5x" fails because parsing stops before the end, and empty
// text fails too. from_chars ignores the locale, so the decimal sign is a point everywhere. It
// also reads "inf" and "nan", which the finite check turns away. `value` may be overwritten even
// when the result is false.
bool Number(const std::string& text, double& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

std::optional<double> ParseTimeField(const std::string& raw, const BeatGrid& grid,
                                     bool openAllowed) {
  const std::string text = Trimmed(raw);
  if (openAllowed && (text.empty() || text == "open"))
    return std::numeric_limits<double>::infinity();
  double seconds = 0;
  if (Number(text, seconds)) return seconds;
  std::string bars;
  // "bar" is tried before "b", which it also begins with; the other way round, "bar 5" would leave
  // "ar 5" and be refused.
  if (text.rfind("bar", 0) == 0)
    bars = Trimmed(text.substr(3));
  else if (text.rfind("b", 0) == 0)
    bars = Trimmed(text.substr(1));
  else
    return std::nullopt;
  // "5.1": bar 5, beat 1; "5": bar 5's first beat. Bars and beats count from 1.
  const size_t dot = bars.find('.');
  double bar = 0, beat = 1;
  // Only the first dot separates bar from beat, so a beat may have a fraction: "5.2.5" is bar 5,
  // beat 2.5. Without a dot the beat stays 1, while "5." is refused for its empty beat.
  if (!Number(bars.substr(0, dot), bar) ||
      (dot != std::string::npos && !Number(bars.substr(dot + 1), beat)))
    return std::nullopt;
  // The grid counts beats from 0: with four beats to a bar, "5.1" gives (5 - 1) * 4 + 0 = beat 16.
  return grid.timeOfBeat((bar - 1) * grid.beatsPerBar + (beat - 1));
}

TimeRangeFields::TimeRangeFields() {
  set_row_spacing(2);
  set_column_spacing(6);
  set_border_width(4);
  set_name("time-range");
  startLabel_.set_xalign(1);
  endLabel_.set_xalign(1);
  start_.set_width_chars(8);
  end_.set_width_chars(8);
  start_.set_tooltip_text("Seconds, or a bar and beat (bar 5.1); Enter applies");
  end_.set_tooltip_text("Seconds, a bar and beat (bar 5.1), or open for none; Enter applies");
  startHere_.set_tooltip_text("The element starts at the play head ([)");
  endHere_.set_tooltip_text("The element ends at the play head (])");
  startBar_.set_width_chars(9);
  endBar_.set_width_chars(9);
  startBar_.set_xalign(0);
  endBar_.set_xalign(0);
  message_.set_xalign(0);
  message_.set_line_wrap(true);
  message_.set_name("time-range-message");
  attach(startLabel_, 0, 0);
  attach(start_, 1, 0);
  attach(startBar_, 2, 0);
  attach(startHere_, 3, 0);
  attach(endLabel_, 0, 1);
  attach(end_, 1, 1);
  attach(endBar_, 2, 1);
  attach(endHere_, 3, 1);
  attach(message_, 0, 2, 4, 1);
  for (Gtk::Entry* e : {&start_, &end_}) {
    e->signal_activate().connect([this] { apply(); });
    // Returning false lets the entry's own focus handling go on after the times are applied.
    e->signal_focus_out_event().connect([this](GdkEventFocus*) {
      apply();
      return false;
    });
  }
  startHere_.signal_clicked().connect([this] {
    if (startAtPlayhead) startAtPlayhead();
  });
  endHere_.signal_clicked().connect([this] {
    if (endAtPlayhead) endAtPlayhead();
  });
  show(-1, 0, 0, BeatGrid{});
}

void TimeRangeFields::show(int element, double start, double end, const BeatGrid& grid) {
  // Compared before element_ is overwritten. A different element replaces even text being typed,
  // which belonged to the previous one, and drops its message.
  const bool changed = element != element_;
  element_ = element;
  start0_ = start;
  end0_ = end;
  grid_ = grid;
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&start_, &end_, &startHere_, &endHere_})
    w->set_sensitive(element >= 0);
  if (changed) message_.set_text("");
  if (element < 0) {
    start_.set_text("");
    end_.set_text("");
    startBar_.set_text("");
    endBar_.set_text("");
    return;
  }
  if (!start_.has_focus() || changed) start_.set_text(FormatSeconds(start));
  if (!end_.has_focus() || changed) end_.set_text(std::isfinite(end) ? FormatSeconds(end) : "open");
  startBar_.set_text("bar " + grid.barsAndBeats(start));
  endBar_.set_text(std::isfinite(end) ? "bar " + grid.barsAndBeats(end) : "");
}

void TimeRangeFields::apply() {
  if (element_ < 0 || !setTiming) return;
  // Both fields are read whichever one was left, because setTiming takes the two times together.
  // If both are unreadable, the message names the start.
  const auto start = ParseTimeField(start_.get_text(), grid_, false);
  const auto end = ParseTimeField(end_.get_text(), grid_, true);
  if (!start || !end) {
    message_.set_text(!start ? "'" + start_.get_text() + "' is no time: seconds or bar 5.1"
                             : "'" + end_.get_text() + "' is no time: seconds, bar 5.1 or open");
    return;
  }
  // Enter or a loss of focus with unchanged times asks for no edit. An open end matches too, as
  // infinity equals infinity.
  if (*start == start0_ && *end == end0_) {
    message_.set_text("");
    return;
  }
  std::string error;
  if (setTiming(element_, *start, *end, error))
    message_.set_text("");
  else
    message_.set_text(error);
}

}  // namespace studio
