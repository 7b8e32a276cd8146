// The studio's selection: elements by name or number, the selected one shown in every view, and
// the curve editor of a selected spline effect, hosted on the Curve page, whose edits become
// edits of the document.
#include "studio_window.h"

#include <cstdlib>

namespace studio {

namespace {

bool EditableType(const std::string& type) {
  for (const char* t : {"spline", "vectorspline", "rgbaspline"})
    if (type == t) return true;
  return false;
}

}  // namespace

int StudioWindow::resolve(const std::string& element, std::string& error) const {
  if (!project_.isOpen()) {
    error = "no document is open";
    return -1;
  }
  const auto& elements = project_.text().elements();
  if (!element.empty() && element[0] == '#') {
    char* end = nullptr;
    const long n = std::strtol(element.c_str() + 1, &end, 10);
    if (end && !*end && element.size() > 1 && n >= 0 && n < long(elements.size())) return int(n);
    error = "no element number " + element.substr(1);
    return -1;
  }
  const int i = project_.text().find(element);
  if (i < 0) error = "no element named '" + element + "'";
  return i;
}

void StudioWindow::selectIndex(int element, bool byClick) {
  const auto& elements = project_.text().elements();
  if (element >= int(elements.size())) element = -1;
  syncCurve();
  const bool changed = element != selected_;
  selected_ = element;
  selectedName_ = element >= 0 ? elements[size_t(element)].name : "";
  if (element >= 0) timelineView_.revealElement(element);
  refreshViews();
  curvePageOnRelease_ = false;
  if (element >= 0) {
    const bool spline = EditableType(elements[size_t(element)].type);
    // A spline newly selected brings its curve to the front. Picked with the mouse in the time
    // line, it does so when the button lets go, so that a drag of its bar is not cut short.
    if (spline && editor_ && changed) {
      if (byClick)
        curvePageOnRelease_ = true;
      else
        showPage(kCurvePage);
    }
    setStatus(spline && editor_ ? "Editing " + elements[size_t(element)].label() +
                                      ": its curve is on the Curve page"
                                : elements[size_t(element)].label() + ", line " +
                                      std::to_string(elements[size_t(element)].line));
  }
}

bool StudioWindow::selectElement(const std::string& name) {
  std::string error;
  const int i = resolve(name, error);
  if (i < 0) return false;
  selectIndex(i);
  return true;
}

// The curve editor works on an effect of the loaded document: open on the selected spline, and
// again on the new effect after a reload.
void StudioWindow::editorFollowsSelection() {
  const auto& elements = project_.text().elements();
  const bool spline = selected_ >= 0 && EditableType(elements[size_t(selected_)].type);
  if (project_.generation() != shownGeneration_ || editedElement_ != selected_ ||
      (spline && !editor_)) {
    shownGeneration_ = project_.generation();
    if (!(editor_ && editedElement_ == selected_)) openEditor();
  }
}

void StudioWindow::closeEditor(bool quietly) {
  if (editor_ && editorDispose_) editorDispose_(editor_);
  editor_ = nullptr;
  editorDispose_ = nullptr;
  editedElement_ = -1;
  project_.watchCurve(-1);
  if (!quietly && editorHost_.get_children().empty())
    editorHost_.pack_start(editorPlaceholder_, true, true);
}

void StudioWindow::openEditor() {
  closeEditor();
  const auto& elements = project_.text().elements();
  if (selected_ < 0 || selected_ >= int(elements.size()) || !session_.document()) return;
  const TextElement& e = elements[size_t(selected_)];
  if (!EditableType(e.type)) return;
  FxeElement element{};
  if (!fxe_element(session_.document(), selected_, &element) || !element.editorCreate ||
      !element.editorDispose)
    return;
  editorHost_.remove(editorPlaceholder_);
  editor_ = element.editorCreate(editorHost_.gobj(), e.type.c_str(), element.effect);
  if (!editor_) {
    editorHost_.pack_start(editorPlaceholder_, true, true);
    setStatus("The editor did not open on " + e.label());
    return;
  }
  editorDispose_ = element.editorDispose;
  editedElement_ = selected_;
  project_.watchCurve(selected_);
  tellEditorBeats();
}

void StudioWindow::syncCurve() {
  if (!editor_ || !session_.document()) return;
  if (project_.syncCurve()) {
    // The running curve is the edit already; only the views follow.
    updateTitle();
    showHistory();
    inspector_.show(project_, selected_);
  }
}

}  // namespace studio
