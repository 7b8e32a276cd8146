// timeline_painter.h - drawing the studio's time line with Cairo (the widget draws with it on
// the screen; the benchmark into an image).
#ifndef APPS_STUDIO_TIMELINE_PAINTER_H
#define APPS_STUDIO_TIMELINE_PAINTER_H

#include <cairo.h>

#include <string>
#include <vector>

#include "beat_grid.h"
#include "key_rows.h"
#include "timeline_layout.h"
#include "waveform.h"

namespace studio {

struct TimelinePicture {
  const TimelineLayout* layout = nullptr;
  const BeatGrid* grid = nullptr;
  const std::vector<WaveformPeaks>* waves = nullptr;  // may be null or empty
  std::string waveNote;  // shown in the waveform strip when there is nothing to draw
  double playhead = 0;
  bool looping = false;
  double loopStart = 0, loopEnd = 0;
  int selected = -1;              // element
  std::vector<int> alsoSelected;  // the other elements of a multiple selection
  // A bar being dragged is drawn where the drag puts it.
  int dragElement = -1;
  double dragStart = 0, dragEnd = 0;
  // The key rows under the bars (may be null), and the shift of the selected marks while they
  // are dragged.
  const KeyRows* keys = nullptr;
  double keyShift = 0;
};

// Draws the whole time line into `cr`, whose origin is the widget's top left corner and whose
// size is the layout's. Only the rows in view are drawn.
void PaintTimeline(cairo_t* cr, const TimelinePicture& picture);

// The step between labelled ticks on the seconds ruler at `pixelsPerSecond`: the smallest of
// 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300 seconds that leaves `minimumPixels` between
// labels.
double RulerStep(double pixelsPerSecond, double minimumPixels);

// "1:05", "0:12.5", "12.25": the ruler's text for a time, by the step's precision.
std::string RulerLabel(double seconds, double step);

}  // namespace studio

#endif  // APPS_STUDIO_TIMELINE_PAINTER_H
