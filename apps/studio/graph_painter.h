// graph_painter.h - drawing the Graph page (graph_layout.h) with Cairo: context frames, element
// boxes, arrows from outputs to inputs; a late link (its source after its reader: the previous
// frame's value) red and dashed, with "previous frame" by it. Only what lies in the clip is drawn.
#ifndef APPS_STUDIO_GRAPH_PAINTER_H
#define APPS_STUDIO_GRAPH_PAINTER_H

#include <cairo.h>

#include "graph_layout.h"

namespace studio {

// Draws `layout` into `cr` (origin: the layout's); `selected` is an element number or -1.
void PaintGraph(cairo_t* cr, const GraphLayout& layout, int selected);

}  // namespace studio

#endif  // APPS_STUDIO_GRAPH_PAINTER_H
