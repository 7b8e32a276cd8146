// The Graph page; see graph_page.h.
#include "graph_page.h"

#include "graph_painter.h"

namespace studio {

// Keeps one laid-out graph and one selected element number, and the draw handler paints from these
// two. setDocument and setSelected take in new state: each stores it, refreshes the note and the
// button through updateBar and queues a redraw. A click is only reported through onSelect; the
// highlight moves when setSelected is called with the new element.
GraphPage::GraphPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2) {
  note_.set_xalign(0);
  note_.set_ellipsize(Pango::ELLIPSIZE_END);
  move_.set_tooltip_text(
      "Move the elements this one reads late right before it, so that it reads their value of "
      "the same frame");
  move_.set_sensitive(false);
  bar_.set_border_width(2);
  bar_.pack_start(note_, true, true);
  bar_.pack_end(move_, false, false);
  pack_start(bar_, false, false);
  area_.add_events(Gdk::BUTTON_PRESS_MASK);
  area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    PaintGraph(cr->cobj(), layout_, selected_);
    return true;
  });
  area_.signal_button_press_event().connect([this](GdkEventButton* ev) {
    if (ev->button != 1) return false;
    const int element = layout_.elementAt(ev->x, ev->y);
    if (element >= 0 && onSelect) onSelect(element);
    return true;
  });
  move_.signal_clicked().connect([this] {
    std::string error;
    if (onMoveSourceBefore && selected_ >= 0 && !onMoveSourceBefore(selected_, error))
      note_.set_text(error);
  });
  scroll_.add(area_);
  pack_start(scroll_, true, true);
  updateBar();
}

void GraphPage::setDocument(const DocumentText& text) {
  // The whole text is compared, so a repeated call costs no new layout. The test on the boxes lets
  // an empty first text through, because shownText_ starts out empty as well.
  if (text.text() == shownText_ && !layout_.boxes().empty()) return;  // laid out already
  shownText_ = text.text();
  layout_.build(text);
  area_.set_size_request(int(layout_.width()), int(layout_.height()));
  updateBar();
  area_.queue_draw();
}

void GraphPage::setSelected(int element) {
  if (element == selected_) return;
  selected_ = element;
  updateBar();
  area_.queue_draw();
}

void GraphPage::updateBar() {
  int late = 0;
  for (const GraphLink& l : layout_.links()) late += l.late;
  const std::vector<GraphLink> mine = layout_.lateLinksOf(selected_);
  move_.set_sensitive(!mine.empty());
  if (!mine.empty()) {
    // A source number is used directly as an index, which holds because the boxes are kept by
    // element number. With several late links only the first one is named in the note.
    const GraphBox& source = layout_.boxes()[size_t(mine.front().source)];
    note_.set_text(mine.front().input + " reads " + source.label + " of the previous frame");
  } else {
    note_.set_text(late == 0 ? "Every link reads its value of the same frame."
                             : std::to_string(late) + (late == 1 ? " link reads" : " links read") +
                                   " the previous frame's value (red, dashed).");
  }
}

}  // namespace studio
