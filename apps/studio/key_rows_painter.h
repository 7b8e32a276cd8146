// key_rows_painter.h - drawing the key rows under the time line's bars (key_rows.h): a thin
// row for each keyed input with a diamond for each key, the selected ones highlighted and moved
// by a drag in progress, and the input's name in the label column.
#ifndef APPS_STUDIO_KEY_ROWS_PAINTER_H
#define APPS_STUDIO_KEY_ROWS_PAINTER_H

#include <cairo.h>

#include "timeline_painter.h"

namespace studio {

// Draw the key rows of the visible rows first..last-1 (p.keys must be set). The marks are drawn
// in the bar area, the labels in the label column; `cr` is clipped by the caller.
void PaintKeyMarks(cairo_t* cr, const TimelinePicture& p, int first, int last);
void PaintKeyRowLabels(cairo_t* cr, const TimelinePicture& p, int first, int last);

// Half the width of a key mark, in pixels; a click this near a mark picks it.
constexpr double kKeyMarkRadius = 4.5;

}  // namespace studio

#endif  // APPS_STUDIO_KEY_ROWS_PAINTER_H
