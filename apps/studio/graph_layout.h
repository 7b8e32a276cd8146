// graph_layout.h - the Graph page's picture of a document: every element a box, in document
// order, grouped by the context it is in, and every link an arrow from the output that gives the
// value to the input that reads it. The engine runs the elements in document order, so a link
// whose source comes after its reader gives the value of the previous frame ("late"); such links
// are drawn apart (graph_painter) and the inspector offers to move the source before the reader.
//
//   +- document ---------+  +- openglrender 'screen' --+
//   | [spline 'pulse']---+--+->[text 'title']          |
//   +--------------------+  |  [oval 'ball']<- - - - -+-- a late link
//                           +--------------------------+
//
// Each top-level element with what is nested in it is a column (top-level effects outside any
// context share the first column); nested contexts indent their children. Plain geometry, no
// drawing and no GTK: the page and the benchmark use it.
#ifndef APPS_STUDIO_GRAPH_LAYOUT_H
#define APPS_STUDIO_GRAPH_LAYOUT_H

#include <string>
#include <vector>

#include "document_text.h"

namespace studio {

struct GraphBox {
  int element = -1;
  double x = 0, y = 0, width = 0, height = 0;
  std::string label;  // "oval 'ball'"
  bool context = false;
  double bottom() const { return y + height; }
};

struct GraphLink {
  int source = -1, reader = -1;  // element numbers
  std::string output, input;
  bool late = false;  // the source comes after its reader: the previous frame's value
};

// A context's frame around its column (or the document's top-level effects).
struct GraphGroup {
  int element = -1;  // the context, or -1 for the document's top level
  double x = 0, y = 0, width = 0, height = 0;
  std::string label;
};

class GraphLayout {
 public:
  static constexpr double kBoxWidth = 170, kBoxHeight = 22, kGap = 6, kIndent = 14;
  static constexpr double kColumnGap = 60, kMargin = 16, kTitle = 20;

  // Lays out every element of `text`. Links to names that are not elements are left out.
  void build(const DocumentText& text);

  const std::vector<GraphBox>& boxes() const { return boxes_; }  // by element number
  const std::vector<GraphLink>& links() const { return links_; }
  const std::vector<GraphGroup>& groups() const { return groups_; }
  double width() const { return width_; }
  double height() const { return height_; }
  // The element whose box holds the point, or -1.
  int elementAt(double x, double y) const;
  // The late links that `element` reads.
  std::vector<GraphLink> lateLinksOf(int element) const;

 private:
  std::vector<GraphBox> boxes_;
  std::vector<GraphLink> links_;
  std::vector<GraphGroup> groups_;
  double width_ = 0, height_ = 0;
};

}  // namespace studio

#endif  // APPS_STUDIO_GRAPH_LAYOUT_H
