// The Graph page's geometry; see graph_layout.h.
#include "graph_layout.h"

#include <algorithm>
#include <unordered_map>

namespace studio {

// Boxes share their index with the document's elements, which elementAt() and the links rely on.
// Everything is rebuilt from the text, so nothing carries over from an earlier layout.
void GraphLayout::build(const DocumentText& text) {
  const auto& elements = text.elements();
  boxes_.assign(elements.size(), GraphBox{});
  links_.clear();
  groups_.clear();
  width_ = height_ = 0;

  // Columns: the document's top-level effects first, then each top-level context.
  double x = kMargin;
  // Stacks the members' boxes from top to bottom under a title, widens the group to its furthest
  // box, then moves x on for the next column.
  const auto column = [&](int group, const std::vector<int>& members) {
    GraphGroup g;
    g.element = group;
    g.x = x;
    g.y = kMargin;
    g.label = group < 0 ? "document" : elements[size_t(group)].label();
    double y = g.y + kTitle;
    double right = x + kBoxWidth + 2 * kGap;
    for (int i : members) {
      const TextElement& e = elements[size_t(i)];
      // Depth counts from the group's context, so its direct children are indented by one step and
      // their children by two; loose effects are not indented.
      const int depth = group < 0 ? 0 : e.depth - elements[size_t(group)].depth;
      GraphBox& b = boxes_[size_t(i)];
      b.element = i;
      b.x = x + kGap + depth * kIndent;
      b.y = y;
      b.width = kBoxWidth;
      b.height = kBoxHeight;
      b.label = e.label();
      b.context = e.context;
      y += kBoxHeight + kGap;
      right = std::max(right, b.x + b.width + kGap);
    }
    g.width = right - x;
    g.height = y - g.y;
    groups_.push_back(g);
    x = right + kColumnGap;
    width_ = std::max(width_, right + kMargin);
    height_ = std::max(height_, g.y + g.height + kMargin);
  };
  std::vector<int> loose;
  for (int i : text.children(-1))
    if (!elements[size_t(i)].context) loose.push_back(i);
  if (!loose.empty()) column(-1, loose);
  for (int i : text.children(-1)) {
    if (!elements[size_t(i)].context) continue;
    std::vector<int> members;
    // Elements nested at any depth follow their context up to subtreeEnd, so inner contexts become
    // ordinary boxes in this column.
    for (int j = i + 1; j < elements[size_t(i)].subtreeEnd; ++j) members.push_back(j);
    column(i, members);
    // The context's own box is its group's title bar.
    GraphBox& b = boxes_[size_t(i)];
    // The group that column() has just added; members leave out the context itself, so its box is
    // still blank here.
    const GraphGroup& g = groups_.back();
    b = GraphBox{i, g.x, g.y, g.width, kTitle, elements[size_t(i)].label(), true};
  }

  std::unordered_map<std::string, int> byName;
  for (size_t i = 0; i < elements.size(); ++i)
    if (!elements[i].name.empty()) byName.emplace(elements[i].name, int(i));
  for (size_t i = 0; i < elements.size(); ++i) {
    for (const TextSet& s : elements[i].sets) {
      if (!s.source) continue;
      // Splits at the last dot: "ball.value" is output "value" of "ball", and a name may hold dots
      // itself. Sources without a dot or with an unknown name get no link.
      const size_t dot = s.source->rfind('.');
      if (dot == std::string::npos) continue;
      const auto it = byName.find(s.source->substr(0, dot));
      if (it == byName.end()) continue;
      GraphLink l;
      l.source = it->second;
      l.reader = int(i);
      l.output = s.source->substr(dot + 1);
      l.input = s.property;
      // The source stands after its reader in document order: element 2 reading from element 5 is
      // late, from element 1 it is not, nor from itself.
      l.late = l.source > l.reader;
      links_.push_back(std::move(l));
    }
  }
}

int GraphLayout::elementAt(double x, double y) const {
  // Boxes inside a context lie over its title bar's column: the smallest box that holds it.
  int found = -1;
  for (const GraphBox& b : boxes_) {
    // Left and top edges belong to a box, right and bottom ones do not, so touching boxes never
    // both match. Unfilled boxes have a negative element.
    if (b.element < 0 || x < b.x || x >= b.x + b.width || y < b.y || y >= b.bottom()) continue;
    if (found < 0 ||
        b.width * b.height < boxes_[size_t(found)].width * boxes_[size_t(found)].height)
      found = b.element;
  }
  return found;
}

// Matches the reading end only; late links that start at this element are not included.
std::vector<GraphLink> GraphLayout::lateLinksOf(int element) const {
  std::vector<GraphLink> out;
  for (const GraphLink& l : links_)
    if (l.late && l.reader == element) out.push_back(l);
  return out;
}

}  // namespace studio
