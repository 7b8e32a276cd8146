// Drawing the time line; see timeline_painter.h.
//
// Sections:
//   1. Ruler: loop band, seconds, bars and beats
//   2. Waveform
//   3. Rows: grid lines, bars, labels
//   4. Loop region and play head
#include "timeline_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "key_rows_painter.h"

namespace studio {

namespace {

// Draws the time line with cairo, taking positions from the TimelineLayout that also answers hits,
// so what is seen and what is grabbed agree. PaintTimeline checks the layout and grid pointers
// once for the section painters, then runs them from back to front: rows, ruler, waveform,
// overlays. Each later layer covers what the earlier ones left in its area, and the corner above
// the labels comes last. RulerStep chooses how far apart the second labels stand, and RulerLabel
// writes them to suit that step.
struct Colour {
  double r, g, b, a = 1;
};

void Use(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

constexpr Colour kBackground{0.16, 0.17, 0.19};
constexpr Colour kHeader{0.22, 0.23, 0.26};
constexpr Colour kLabels{0.19, 0.20, 0.23};
constexpr Colour kText{0.86, 0.87, 0.89};
constexpr Colour kDimText{0.60, 0.62, 0.66};
constexpr Colour kRowStripe{1, 1, 1, 0.025};
constexpr Colour kBarLine{1, 1, 1, 0.16};
constexpr Colour kBeatLine{1, 1, 1, 0.06};
constexpr Colour kEffectBar{0.30, 0.52, 0.78};
constexpr Colour kContextBar{0.48, 0.40, 0.70};
constexpr Colour kSelectedBar{0.95, 0.66, 0.24};
constexpr Colour kSelectedRow{0.95, 0.66, 0.24, 0.14};
constexpr Colour kWave{0.45, 0.78, 0.55};
constexpr Colour kLoop{0.95, 0.85, 0.30, 0.16};
// This is the band's colour; its height is TimelineLayout::kLoopBand, which is why the code below
// writes that one in full.
constexpr Colour kLoopBand{0.95, 0.85, 0.30, 0.75};
constexpr Colour kPlayhead{0.95, 0.30, 0.28};
constexpr Colour kLengthMarker{0.78, 0.42, 0.95};  // the document's end

void Text(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// ---------------------------------------------------------------------------
// 1. Ruler
// ---------------------------------------------------------------------------

void PaintRuler(cairo_t* cr, const TimelinePicture& p) {
  const TimelineLayout& l = *p.layout;
  const double left = TimelineLayout::kLabelWidth, right = l.width();
  Use(cr, kHeader);
  cairo_rectangle(cr, left, 0, right - left, TimelineLayout::kRulerHeight);
  cairo_fill(cr);

  // Seconds: ticks every tenth of a step, labels every step.
  const double step = RulerStep(l.pixelsPerSecond(), 64);
  // Steps that are multiples of 5 are split in 5, a step of 2 in 4, and the rest in 10: a 10
  // second step gets a tick every 2 seconds.
  const double minor = step / (step >= 1 && std::fmod(step, 5) == 0   ? 5
                               : step >= 1 && std::fmod(step, 2) == 0 ? 4
                                                                      : 10);
  const double secondsTop = TimelineLayout::kLoopBand, secondsBottom = secondsTop + 16;
  Use(cr, kDimText);
  cairo_set_line_width(cr, 1);
  // Starting on a multiple of the tick spacing ties the ticks to time, so they move with the view
  // as it scrolls.
  const double t0 = std::floor(l.viewStart() / minor) * minor;
  for (double t = t0; t <= l.viewEnd(); t += minor) {
    // The half pixel centres a 1 pixel line on a pixel column, which keeps it sharp.
    const double x = std::round(l.xOf(t)) + 0.5;
    if (x < left) continue;
    // t is a running sum, so it is compared with a tolerance: adding 0.1 repeatedly does not meet
    // whole numbers exactly.
    const bool major = std::fabs(t / step - std::round(t / step)) < 1e-6;
    cairo_move_to(cr, x, secondsBottom - (major ? 8 : 3));
    cairo_line_to(cr, x, secondsBottom);
  }
  cairo_stroke(cr);
  Use(cr, kText);
  for (double t = std::floor(l.viewStart() / step) * step; t <= l.viewEnd(); t += step) {
    const double x = l.xOf(t);
    if (x < left) continue;
    Text(cr, x + 3, secondsBottom - 6, RulerLabel(t, step));
  }

  // Bars and beats: a line per bar with its number, beat ticks where they have room.
  const BeatGrid& g = *p.grid;
  const double beatPixels = g.beatSeconds() * l.pixelsPerSecond();
  const double barPixels = beatPixels * g.beatsPerBar;
  // Bars that are close together get fewer numbers: at 10 pixels a bar this doubles to 4, which
  // labels bars 1, 5 and 9.
  int barEvery = 1;
  while (barPixels * barEvery < 36) barEvery *= 2;
  const double barsTop = secondsBottom, barsBottom = TimelineLayout::kRulerHeight;
  const long firstBeat = long(std::floor(g.beatAt(l.viewStart())));
  const long lastBeat = long(std::ceil(g.beatAt(l.viewEnd())));
  for (long beat = firstBeat; beat <= lastBeat; ++beat) {
    const double x = std::round(l.xOf(g.timeOfBeat(double(beat)))) + 0.5;
    if (x < left) continue;
    // Integer division rounds towards 0, so beats before the first bar need rounding down by hand:
    // with 4 beats a bar, beat -1 gives -(4 / 4) = bar -1, not bar 0.
    const long bar =
        beat >= 0 ? beat / g.beatsPerBar : -((-beat + g.beatsPerBar - 1) / g.beatsPerBar);
    const bool barStart = beat == bar * g.beatsPerBar;
    if (!barStart && beatPixels < 6) continue;
    Use(cr, barStart ? kText : kDimText);
    cairo_move_to(cr, x, barStart ? barsTop + 2 : barsBottom - 4);
    cairo_line_to(cr, x, barsBottom);
    cairo_stroke(cr);
    if (barStart && (bar % barEvery) == 0) Text(cr, x + 3, barsBottom - 3, std::to_string(bar + 1));
  }

  // The loop band.
  if (p.loopEnd > p.loopStart) {
    const double xs = std::max(left, l.xOf(p.loopStart)), xe = std::min(right, l.xOf(p.loopEnd));
    if (xe > xs) {
      Colour c = kLoopBand;
      // A loop range that is switched off stays visible here, only fainter; PaintOverlays leaves
      // its shading out.
      if (!p.looping) c.a = 0.3;
      Use(cr, c);
      cairo_rectangle(cr, xs, 1, xe - xs, TimelineLayout::kLoopBand - 2);
      cairo_fill(cr);
    }
  }
}

// ---------------------------------------------------------------------------
// 2. Waveform
// ---------------------------------------------------------------------------

void PaintWaveform(cairo_t* cr, const TimelinePicture& p) {
  const TimelineLayout& l = *p.layout;
  const double left = TimelineLayout::kLabelWidth, top = TimelineLayout::kRulerHeight;
  const double height = TimelineLayout::kWaveHeight;
  Use(cr, Colour{0.12, 0.13, 0.15});
  cairo_rectangle(cr, left, top, l.width() - left, height);
  cairo_fill(cr);
  const double middle = top + height / 2, half = height / 2 - 2;
  bool drew = false;
  if (p.waves) {
    Use(cr, kWave);
    cairo_set_line_width(cr, 1);
    const double perPixel = 1.0 / l.pixelsPerSecond();
    for (const WaveformPeaks& w : *p.waves) {
      if (w.low.empty()) continue;
      for (int column = 0; column < l.barAreaWidth(); ++column) {
        // The column's time counted from w.start; the column covers the time up to the next pixel.
        const double t = l.viewStart() + column * perPixel - w.start;
        float low, high;
        if (!PeaksBetween(w, t, t + perPixel, low, high)) continue;
        const double x = left + column + 0.5;
        // The extra half pixel at both ends leaves a 1 pixel mark where low and high are both 0.
        cairo_move_to(cr, x, middle - high * half - 0.5);
        cairo_line_to(cr, x, middle - low * half + 0.5);
        drew = true;
      }
      cairo_stroke(cr);
    }
  }
  if (!drew && !p.waveNote.empty()) {
    Use(cr, kDimText);
    Text(cr, left + 8, middle + 4, p.waveNote);
  }
}

// ---------------------------------------------------------------------------
// 3. Rows
// ---------------------------------------------------------------------------

bool Selected(const TimelinePicture& p, int element) {
  return element == p.selected ||
         std::find(p.alsoSelected.begin(), p.alsoSelected.end(), element) != p.alsoSelected.end();
}

void PaintRows(cairo_t* cr, const TimelinePicture& p) {
  const TimelineLayout& l = *p.layout;
  const double left = TimelineLayout::kLabelWidth, right = l.width();
  const double top = TimelineLayout::kHeaderHeight;
  cairo_save(cr);
  cairo_rectangle(cr, 0, top, right, l.height() - top);
  cairo_clip(cr);

  const auto& visible = l.visibleRows();
  const int first = std::max(0, l.rowAt(l.scrollY()));
  // A view that reaches below the last row gets -1 from rowAt, which stands for all remaining
  // rows; otherwise the row found is included by adding 1.
  int last = l.rowAt(l.scrollY() + l.height() - top);
  last = last < 0 ? int(visible.size()) : last + 1;

  // Stripes and the selected row.
  for (int v = first; v < last; ++v) {
    const double y = l.rowTop(v);
    const TimelineRow& r = l.rows()[size_t(visible[size_t(v)])];
    if (Selected(p, r.element))
      Use(cr, kSelectedRow);
    else if (v % 2)
      Use(cr, kRowStripe);
    else
      continue;
    cairo_rectangle(cr, 0, y, right, l.rowHeight(v));
    cairo_fill(cr);
  }

  // The beat grid behind the bars: bar lines always, beats where they have room.
  const BeatGrid& g = *p.grid;
  const double beatPixels = g.beatSeconds() * l.pixelsPerSecond();
  const long firstBeat = long(std::floor(g.beatAt(l.viewStart())));
  const long lastBeat = long(std::ceil(g.beatAt(l.viewEnd())));
  const double gridBottom = std::min<double>(l.height(), top + l.contentHeight() - l.scrollY());
  // Bars narrower than 4 pixels get no lines at all, since they would run together.
  if (beatPixels * g.beatsPerBar >= 4) {
    cairo_set_line_width(cr, 1);
    for (long beat = firstBeat; beat <= lastBeat; ++beat) {
      // Adding the bar length before the second remainder handles negative beats: with 4 a bar, -3
      // becomes 1 and -4 becomes 0, a bar start.
      const bool barStart = ((beat % g.beatsPerBar) + g.beatsPerBar) % g.beatsPerBar == 0;
      if (!barStart && beatPixels < 8) continue;
      const double x = std::round(l.xOf(g.timeOfBeat(double(beat)))) + 0.5;
      if (x < left) continue;
      Use(cr, barStart ? kBarLine : kBeatLine);
      cairo_move_to(cr, x, top);
      cairo_line_to(cr, x, gridBottom);
      cairo_stroke(cr);
    }
  }

  // Bars.
  for (int v = first; v < last; ++v) {
    const TimelineRow& r = l.rows()[size_t(visible[size_t(v)])];
    double s = r.start, e = r.end;
    // A drag is shown from the picture's values while the row keeps its old ones, so rows inside a
    // dragged context keep their old limits here.
    if (r.element == p.dragElement) s = p.dragStart, e = p.dragEnd;
    // Within the enclosing contexts' span: the element runs only while they do.
    s = std::max(s, r.limitStart);
    e = std::min(e, r.limitEnd);
    if (!(e > s)) continue;
    const bool open = !std::isfinite(e);
    // A bar cut off by the view is drawn 2 pixels past the edge, which puts its grip under the
    // label column or outside the clip, so no false end shows.
    const double xs = std::max(left - 2, l.xOf(s));
    const double xe = open ? right + 2 : std::min(right + 2, l.xOf(e));
    if (xe < left || xs > right) continue;
    const double y = l.rowTop(v) + 3, h = TimelineLayout::kRowHeight - 6;
    Colour c = Selected(p, r.element) ? kSelectedBar : r.context ? kContextBar : kEffectBar;
    if (open) {
      // An open end fades out towards the right edge.
      cairo_pattern_t* fade = cairo_pattern_create_linear(xs, 0, right, 0);
      cairo_pattern_add_color_stop_rgba(fade, 0, c.r, c.g, c.b, 0.85);
      cairo_pattern_add_color_stop_rgba(fade, 1, c.r, c.g, c.b, 0.25);
      cairo_set_source(cr, fade);
      cairo_rectangle(cr, xs, y, xe - xs, h);
      cairo_fill(cr);
      // The context holds its own reference from cairo_set_source, so this releases only ours.
      cairo_pattern_destroy(fade);
    } else {
      c.a = 0.85;
      Use(cr, c);
      cairo_rectangle(cr, xs, y, std::max(2.0, xe - xs), h);
      cairo_fill(cr);
    }
    if (r.otherClock) {
      // Elements on another clock are hatched.
      Use(cr, Colour{0, 0, 0, 0.25});
      // The diagonals rise from the bar's bottom to its top and are cut by hand at both sides,
      // keeping their slope. With h at 12, a line from x = xs - 6 starts at the left edge 6 pixels
      // above the bottom. Starting at xs - h lets the hatching reach the top left corner.
      for (double x = xs - h; x < xe; x += 6) {
        cairo_move_to(cr, std::max(xs, x), y + h - std::max(0.0, xs - x));
        cairo_line_to(cr, std::min(xe, x + h), y + std::max(0.0, x + h - xe));
      }
      cairo_stroke(cr);
    }
    // The start and end grips.
    Use(cr, Colour{1, 1, 1, 0.55});
    cairo_rectangle(cr, xs, y, 2, h);
    if (!open) cairo_rectangle(cr, xe - 2, y, 2, h);
    cairo_fill(cr);
    // Left out when the bar begins within the last 10 pixels, where there is no room for the
    // handle beside the start grip.
    if (open && xs < right - TimelineLayout::kOpenEndGrab) {
      // The open end's handle at the view's right edge: drag it in to give the element an end.
      const double hx = right - TimelineLayout::kOpenEndGrab + 1;
      Use(cr, Colour{1, 1, 1, 0.8});
      cairo_rectangle(cr, hx, y, TimelineLayout::kOpenEndGrab - 2, h);
      cairo_fill(cr);
      Use(cr, Colour{c.r, c.g, c.b, 1});
      cairo_move_to(cr, hx + 6, y + 2);
      cairo_line_to(cr, hx + 2, y + h / 2);
      cairo_line_to(cr, hx + 6, y + h - 2);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  // Painted before the label column, so that anything reaching left of the bar area is covered by
  // it.
  if (p.keys) PaintKeyMarks(cr, p, first, last);
  cairo_restore(cr);

  // Labels over their own column.
  Use(cr, kLabels);
  cairo_rectangle(cr, 0, top, left, l.height() - top);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_rectangle(cr, 0, top, left - 4, l.height() - top);
  cairo_clip(cr);
  for (int v = first; v < last; ++v) {
    const TimelineRow& r = l.rows()[size_t(visible[size_t(v)])];
    const double y = l.rowTop(v);
    // The column's fill has covered the tint drawn earlier, so this side paints it again.
    if (Selected(p, r.element)) {
      Use(cr, kSelectedRow);
      cairo_rectangle(cr, 0, y, left, l.rowHeight(v));
      cairo_fill(cr);
    }
    // Same indent as expanderX in hit, whose 12 pixel target holds the arrow; change both
    // together.
    const double x = 4 + r.depth * 12;
    if (r.hasChildren) {
      Use(cr, kDimText);
      const double cy = y + TimelineLayout::kRowHeight / 2.0;
      if (l.collapsed(r.element)) {
        cairo_move_to(cr, x + 3, cy - 4);
        cairo_line_to(cr, x + 8, cy);
        cairo_line_to(cr, x + 3, cy + 4);
      } else {
        cairo_move_to(cr, x + 1, cy - 2);
        cairo_line_to(cr, x + 9, cy - 2);
        cairo_line_to(cr, x + 5, cy + 3);
      }
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    Use(cr, r.context ? kText : kDimText);
    Text(cr, x + 14, y + TimelineLayout::kRowHeight - 5, r.label);
  }
  if (p.keys) PaintKeyRowLabels(cr, p, first, last);
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// 4. Loop region and play head
// ---------------------------------------------------------------------------

void PaintOverlays(cairo_t* cr, const TimelinePicture& p) {
  const TimelineLayout& l = *p.layout;
  const double left = TimelineLayout::kLabelWidth;
  if (p.looping && p.loopEnd > p.loopStart) {
    const double xs = std::max(left, l.xOf(p.loopStart)),
                 xe = std::min<double>(l.width(), l.xOf(p.loopEnd));
    if (xe > xs) {
      Use(cr, kLoop);
      cairo_rectangle(cr, xs, TimelineLayout::kLoopBand, xe - xs, l.height());
      cairo_fill(cr);
    }
  }
  // The document's end: a line over the rows and a flag in the ruler, dragged to change it.
  const double endX = std::round(l.xOf(l.documentLength())) + 0.5;
  if (l.documentLength() > 0 && endX >= left && endX <= l.width()) {
    Use(cr, kLengthMarker);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, endX, TimelineLayout::kLoopBand);
    cairo_line_to(cr, endX, l.height());
    cairo_stroke(cr);
    const std::string label = "end " + FormatSeconds(l.documentLength()) + " s";
    cairo_text_extents_t extents;
    // Measures with the font PaintTimeline selected, so the flag fits its text.
    cairo_text_extents(cr, label.c_str(), &extents);
    const double w = extents.x_advance + 8;
    // The flag moves to the left of the line when the right has no room: in a width of 800, a line
    // at 770.5 with w at 60 puts it at 710.5.
    const double fx = endX + w + 2 > l.width() ? endX - w : endX;
    cairo_rectangle(cr, fx, TimelineLayout::kRulerHeight, w, 14);
    cairo_fill(cr);
    Use(cr, Colour{1, 1, 1, 1});
    Text(cr, fx + 4, TimelineLayout::kRulerHeight + 11, label);
  }
  const double x = std::round(l.xOf(p.playhead)) + 0.5;
  if (x >= left && x <= l.width()) {
    Use(cr, kPlayhead);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x, l.height());
    cairo_stroke(cr);
    cairo_move_to(cr, x - 5, 0);
    cairo_line_to(cr, x + 5, 0);
    cairo_line_to(cr, x, 7);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // The corner above the labels: the time and where it falls in bars and beats.
  Use(cr, kHeader);
  // Painted after the play head and the flag because both can reach left of the bar area.
  cairo_rectangle(cr, 0, 0, left, TimelineLayout::kHeaderHeight);
  cairo_fill(cr);
  Use(cr, kText);
  char time[64];
  std::snprintf(time, sizeof time, "%.2f s", p.playhead);
  Text(cr, 8, 18, time);
  Use(cr, kDimText);
  Text(cr, 8, 34,
       "bar " + p.grid->barsAndBeats(p.playhead) + "  (" + FormatSeconds(p.grid->tempo) + " bpm)");
}

}  // namespace

double RulerStep(double pixelsPerSecond, double minimumPixels) {
  static const double kSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
  // The steps rise, so the first one wide enough is the smallest: at 8 pixels a second with 64
  // wanted, 5 gives 40 and 10 gives 80, so 10 is chosen.
  for (double s : kSteps)
    if (s * pixelsPerSecond >= minimumPixels) return s;
  return kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
}

std::string RulerLabel(double seconds, double step) {
  char text[32];
  // The small addition keeps a time just under a whole second, such as 2.9999999999, from being
  // labelled 2.
  const long whole = long(std::floor(seconds + 1e-9));
  if (step >= 1 && seconds >= 60) {
    // From one minute on the label is minutes and seconds: 75 reads 1:15. With steps under 1 it
    // stays in seconds, as 75.5.
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else if (step >= 1) {
    std::snprintf(text, sizeof text, "%ld", whole);
  } else {
    std::snprintf(text, sizeof text, "%.1f", seconds);
  }
  return text;
}

void PaintTimeline(cairo_t* cr, const TimelinePicture& p) {
  if (!p.layout || !p.grid) return;
  // Saving the context returns the font, colour and line width to the caller unchanged.
  cairo_save(cr);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  Use(cr, kBackground);
  cairo_paint(cr);
  PaintRows(cr, p);
  PaintRuler(cr, p);
  PaintWaveform(cr, p);
  PaintOverlays(cr, p);
  cairo_restore(cr);
}

}  // namespace studio
