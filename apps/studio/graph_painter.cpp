// Drawing the Graph page; see graph_painter.h.
#include "graph_painter.h"

#include <algorithm>

namespace studio {

namespace {

// Paints a laid-out graph in three passes, each over the one before: group frames, then boxes,
// then arrows, so that links stay visible where they cross boxes. The clip extents are read once
// at the start, and Meets tests the bounding rectangle of each shape against them, touching edges
// included, so a partial redraw skips the rest. The passes share one Cairo state: a shape that
// changes the dash, the clip or the line width puts it back before the next.
bool Meets(double x0, double y0, double x1, double y1, double cx0, double cy0, double cx1,
           double cy1) {
  return std::max(x0, x1) >= cx0 && std::min(x0, x1) <= cx1 && std::max(y0, y1) >= cy0 &&
         std::min(y0, y1) <= cy1;
}

void Text(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

void PaintGraph(cairo_t* cr, const GraphLayout& layout, int selected) {
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  cairo_set_source_rgb(cr, 0.97, 0.97, 0.96);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_set_line_width(cr, 1);

  for (const GraphGroup& g : layout.groups()) {
    if (!Meets(g.x, g.y, g.x + g.width, g.y + g.height, cx0, cy0, cx1, cy1)) continue;
    // The half unit puts the one-unit outline on pixel centres, so it stays sharp at normal scale.
    cairo_rectangle(cr, g.x + 0.5, g.y + 0.5, g.width, g.height);
    cairo_set_source_rgb(cr, 0.90, 0.92, 0.95);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.6, 0.7);
    cairo_stroke(cr);
    if (g.element == selected) {
      cairo_rectangle(cr, g.x + 0.5, g.y + 0.5, g.width, GraphLayout::kTitle);
      cairo_set_source_rgb(cr, 0.75, 0.83, 0.95);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.15, 0.2, 0.3);
    Text(cr, g.x + 6, g.y + 14, g.label);
  }

  for (const GraphBox& b : layout.boxes()) {
    if (b.element < 0 ||
        (b.context && b.height == GraphLayout::kTitle && b.width > GraphLayout::kBoxWidth))
      continue;  // a top-level context: its group's title
    if (!Meets(b.x, b.y, b.x + b.width, b.bottom(), cx0, cy0, cx1, cy1)) continue;
    cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.width, b.height);
    if (b.element == selected)
      cairo_set_source_rgb(cr, 0.75, 0.83, 0.95);
    else if (b.context)
      cairo_set_source_rgb(cr, 0.93, 0.93, 0.88);
    else
      cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.4, 0.45, 0.5);
    cairo_stroke(cr);
    cairo_save(cr);
    // A label longer than its box is cut 2 units before the right edge; the save and restore keep
    // this clip from the boxes that follow.
    cairo_rectangle(cr, b.x, b.y, b.width - 2, b.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    Text(cr, b.x + 5, b.y + 15, b.label);
    cairo_restore(cr);
  }

  // Arrows: into the reader's left side; a source in the same column bends round its right.
  const auto& boxes = layout.boxes();
  for (const GraphLink& l : layout.links()) {
    const GraphBox& s = boxes[size_t(l.source)];
    const GraphBox& r = boxes[size_t(l.reader)];
    const double sy = s.y + s.height / 2, ry = r.y + r.height / 2;
    const double sx = s.x + s.width;
    // The bend is half the gap but at least 40: a gap of 60 gives 40, a gap of 200 gives 100.
    double rx = r.x, bend = std::max(40.0, (rx - sx) / 2);
    if (rx < sx + 20) {
      // Same column (or to the left): out of the source's right side, into the reader's right.
      rx = r.x + r.width;
      bend = 24 + std::min(80.0, std::abs(ry - sy) / 6);
    }
    // The rectangle is widened by the bend on the right because a looping curve bulges out past
    // both of its ends.
    if (!Meets(std::min(sx, rx), std::min(sy, ry), std::max(sx, rx) + bend, std::max(sy, ry), cx0,
               cy0, cx1, cy1))
      continue;
    const bool intoRight = rx != r.x;
    cairo_move_to(cr, sx, sy);
    cairo_curve_to(cr, sx + bend, sy, intoRight ? rx + bend : rx - bend, ry, rx, ry);
    if (l.late) {
      const double dash[] = {5, 3};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_set_source_rgb(cr, 0.75, 0.11, 0.16);
      cairo_set_line_width(cr, 2);
    } else {
      cairo_set_source_rgb(cr, 0.2, 0.35, 0.6);
      cairo_set_line_width(cr, 1.2);
    }
    cairo_stroke(cr);
    // A link that is not late sets a colour and a width but no dash, so the dash must not be left
    // on.
    cairo_set_dash(cr, nullptr, 0, 0);
    // The head, pointing into the reader.
    const double d = intoRight ? 1 : -1;
    // The tip touches the reader's edge and the base lies 7 units out, on the side the curve comes
    // from.
    cairo_move_to(cr, rx, ry);
    cairo_line_to(cr, rx + d * 7, ry - 4);
    cairo_line_to(cr, rx + d * 7, ry + 4);
    cairo_close_path(cr);
    cairo_fill(cr);
    if (l.late)
      Text(cr, (intoRight ? rx + bend * 0.75 : (sx + rx) / 2) + 2, (sy + ry) / 2, "previous frame");
    cairo_set_line_width(cr, 1);
  }
}

}  // namespace studio
