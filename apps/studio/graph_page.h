// graph_page.h - the Graph page beside the time line and the curve page: the document's
// elements as boxes in document order grouped by context, links as arrows from output to input
// (graph_layout.h, graph_painter.h). Late links (their source comes after the reader, so it
// reads the previous frame's value) are red and dashed. A click selects an element; "Move source
// before" moves the selected element's late sources right before it.
#ifndef APPS_STUDIO_GRAPH_PAGE_H
#define APPS_STUDIO_GRAPH_PAGE_H

#include <gtkmm.h>

#include <functional>

#include "graph_layout.h"

namespace studio {

class GraphPage : public Gtk::Box {
 public:
  GraphPage();

  std::function<void(int element)> onSelect;
  // Moves the sources of `reader`'s late links before it; false with the reason.
  std::function<bool(int reader, std::string& error)> onMoveSourceBefore;

  // The document to show (laid out again) and the selected element.
  void setDocument(const DocumentText& text);
  void setSelected(int element);

  const GraphLayout& layout() const { return layout_; }
  Gtk::DrawingArea& area() { return area_; }
  Gtk::Button& moveButton() { return move_; }

 private:
  void updateBar();

  GraphLayout layout_;
  std::string shownText_;
  int selected_ = -1;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label note_;
  Gtk::Button move_{"Move source before"};
  Gtk::ScrolledWindow scroll_;
  Gtk::DrawingArea area_;
};

}  // namespace studio

#endif  // APPS_STUDIO_GRAPH_PAGE_H
