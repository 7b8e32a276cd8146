// Drawing the time line's key rows; see key_rows_painter.h.
#include "key_rows_painter.h"

#include <cmath>

namespace studio {

// `first` and `last` index the layout's visible rows, not the elements; the element number is
// looked up for each.
void PaintKeyMarks(cairo_t* cr, const TimelinePicture& p, int first, int last) {
  const TimelineLayout& l = *p.layout;
  const KeyRows& keys = *p.keys;
  const double left = TimelineLayout::kLabelWidth, right = l.width();
  const double h = TimelineLayout::kKeyRowHeight;
  const auto& visible = l.visibleRows();
  cairo_set_line_width(cr, 1);
  for (int v = first; v < last; ++v) {
    const int element = visible[size_t(v)];
    const int count = l.keyRowsOf(element);
    const int firstRow = keys.firstOf(element);
    if (count == 0 || firstRow < 0) continue;
    for (int j = 0; j < count && firstRow + j < int(keys.rows().size()); ++j) {
      const int index = firstRow + j;
      const KeyRow& row = keys.rows()[size_t(index)];
      // The count comes from the layout and the rows from KeyRows. Where the two differ, this
      // stops before another element's keys are drawn here.
      if (row.element != element) break;
      const double y = l.keyRowTop(v, j), mid = y + h / 2;
      // The row's line.
      cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
      // A line one pixel wide is sharp when centred on a half pixel: a middle of 20.3 is drawn at
      // 20.5 and fills one pixel row.
      cairo_move_to(cr, left, std::round(mid) + 0.5);
      cairo_line_to(cr, right, std::round(mid) + 0.5);
      cairo_stroke(cr);
      // Unselected marks in one path, then the selected ones over them.
      for (int pass = 0; pass < 2; ++pass) {
        bool any = false;
        for (size_t k = 0; k < row.keys.size(); ++k) {
          const bool sel = !keys.selection().empty() && keys.selected({index, int(k)});
          if (sel != (pass == 1)) continue;
          // keyShift moves the selected marks in the picture alone; the row's keys keep their
          // times.
          const double x = l.xOf(row.secondsOf(k) + (sel ? p.keyShift : 0));
          // The margin of one radius keeps marks that are partly inside the bar area.
          if (x < left - kKeyMarkRadius || x > right + kKeyMarkRadius) continue;
          const double r = kKeyMarkRadius;
          cairo_move_to(cr, x, mid - r);
          cairo_line_to(cr, x + r, mid);
          cairo_line_to(cr, x, mid + r);
          cairo_line_to(cr, x - r, mid);
          cairo_close_path(cr);
          any = true;
        }
        if (!any) continue;
        if (pass == 0)
          cairo_set_source_rgb(cr, 0.78, 0.80, 0.84);
        else
          cairo_set_source_rgb(cr, 0.98, 0.70, 0.26);
        // Filling also clears the path, so the second pass starts with an empty one.
        cairo_fill(cr);
      }
    }
  }
}

void PaintKeyRowLabels(cairo_t* cr, const TimelinePicture& p, int first, int last) {
  const TimelineLayout& l = *p.layout;
  const KeyRows& keys = *p.keys;
  const auto& visible = l.visibleRows();
  // Saved so that the font size and colour set here do not reach the caller's later drawing.
  cairo_save(cr);
  cairo_set_font_size(cr, 9);
  cairo_set_source_rgb(cr, 0.66, 0.68, 0.72);
  for (int v = first; v < last; ++v) {
    const int element = visible[size_t(v)];
    const int count = l.keyRowsOf(element);
    const int firstRow = keys.firstOf(element);
    if (count == 0 || firstRow < 0) continue;
    // Indented by the element's depth: 30 pixels at depth 0, 54 at depth 2.
    const double x = 4 + (l.rows()[size_t(element)].depth + 1) * 12 + 14;
    for (int j = 0; j < count && firstRow + j < int(keys.rows().size()); ++j) {
      const KeyRow& row = keys.rows()[size_t(firstRow + j)];
      if (row.element != element) break;
      // Cairo places text by its baseline, here 3 pixels above the bottom of the key row.
      cairo_move_to(cr, x, l.keyRowTop(v, j) + TimelineLayout::kKeyRowHeight - 3);
      cairo_show_text(cr, ("◆ " + row.input).c_str());
    }
  }
  cairo_restore(cr);
}

}  // namespace studio
