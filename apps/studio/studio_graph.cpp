// The Graph page in the window: a click selects, "Move source before" reorders; see
// graph_page.h.
#include <algorithm>

#include "studio_window.h"

namespace studio {

void StudioWindow::connectGraph() {
  graphPage_.onSelect = [this](int element) {
    selectIndex(element, true);
    curvePageOnRelease_ = false;  // the graph stays in front
  };
  graphPage_.onMoveSourceBefore = [this](int reader, std::string& error) {
    return moveSourceBefore("#" + std::to_string(reader), error);
  };
  inspector_.moveSourceBefore = graphPage_.onMoveSourceBefore;
}

bool StudioWindow::moveSourceBefore(const std::string& reader, std::string& error) {
  int r = resolve(reader, error);
  if (r < 0) return false;
  const std::string readerName = project_.text().elements()[size_t(r)].name;
  GraphLayout layout;
  layout.build(project_.text());
  std::vector<GraphLink> late = layout.lateLinksOf(r);
  if (late.empty()) {
    error = project_.label(r) + " reads no element that comes after it";
    return false;
  }
  // One source at a time (each move renumbers): the first source in document order first, so
  // that they keep their order before the reader.
  std::vector<std::string> sources;
  for (const GraphLink& l : late) {
    const std::string& name = project_.text().elements()[size_t(l.source)].name;
    if (std::find(sources.begin(), sources.end(), name) == sources.end()) sources.push_back(name);
  }
  std::string moved;
  for (const std::string& name : sources) {
    const DocumentText& text = project_.text();
    const int s = text.find(name);
    r = readerName.empty() ? r : text.find(readerName);
    const TextElement& e = text.elements()[size_t(r)];
    const std::vector<int> siblings = text.children(e.parent);
    const auto at = std::find(siblings.begin(), siblings.end(), r);
    const Place place{e.parent, at == siblings.begin() ? -1 : *(at - 1)};
    if (!edit([&](std::string& err) { return project_.move(s, place, err); }, error)) return false;
    moved += (moved.empty() ? "" : ", ") + name;
  }
  setStatus("Moved " + moved + " before " + (readerName.empty() ? reader : readerName));
  return true;
}

}  // namespace studio
