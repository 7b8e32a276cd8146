// The project's edits of several elements at once, pasting, and the demo's length; see project.h.
#include <algorithm>

#include "clipboard.h"
#include "document_length.h"
#include "project.h"

namespace studio {

namespace {

// Apart from selections that come down to one element, which go to the single-element edit, the
// edits here share a path: syncCurve takes in pending curve changes, a helper builds the complete
// new text from text_, and commit loads and records it as one undo step. The sync must come first
// because the helpers read text_. If a helper gives no text, its error is returned and nothing is
// committed. Deleting, moving and duplicating first reduce the selection to its outermost
// elements.
std::string Count(size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

bool Project::removeMany(const std::vector<int>& elements, std::string& error) {
  syncCurve();
  const std::vector<int> roots = OutermostElements(text_, elements);
  // A single element takes the ordinary path, so its history entry is the one that remove writes.
  if (roots.size() == 1) return remove(roots[0], error);
  const auto text = RemoveElements(text_, roots, error);
  if (!text) return false;
  return commit("Delete " + Count(roots.size(), "element"), text, "", error);
}

bool Project::moveMany(const std::vector<int>& elements, Place place, std::string& error) {
  syncCurve();
  const std::vector<int> roots = OutermostElements(text_, elements);
  if (roots.size() == 1) return move(roots[0], place, error);
  const auto text = MoveElements(text_, roots, place, error);
  if (!text) return false;
  return commit("Move " + Count(roots.size(), "element"), text, "", error);
}

bool Project::shiftMany(const std::vector<int>& elements, double seconds, std::string& error) {
  syncCurve();
  const auto text = ShiftElements(text_, elements, seconds, error);
  if (!text) return false;
  return commit("Move " + Count(elements.size(), "element") + " in time", text, "", error);
}

bool Project::duplicateMany(const std::vector<int>& elements, std::vector<std::string>& names,
                            std::string& error) {
  syncCurve();
  const std::vector<int> roots = OutermostElements(text_, elements);
  // Guards the roots.back() below, which needs at least one element.
  if (roots.empty()) {
    error = "nothing is selected";
    return false;
  }
  // After the last of them, among its siblings.
  const TextElement& last = text_.elements()[size_t(roots.back())];
  // Duplicating is copying and pasting in one step, without touching the clipboard: the place is
  // right after the last root, under that root's parent.
  const auto text =
      PasteElements(text_, CopyElements(text_, roots), {last.parent, roots.back()}, names, error);
  if (!text) return false;
  return commit("Duplicate " + Count(roots.size(), "element"), text, names.empty() ? "" : names[0],
                error);
}

bool Project::paste(const std::string& clip, Place place, std::vector<std::string>& names,
                    std::string& error) {
  syncCurve();
  // Fills `names` before the commit, which uses them for the count in the label and selects the
  // first pasted element.
  const auto text = PasteElements(text_, clip, place, names, error);
  if (!text) return false;
  return commit("Paste " + Count(names.size(), "element"), text, names.empty() ? "" : names[0],
                error);
}

bool Project::setLength(const std::optional<double>& seconds, std::string& error) {
  syncCurve();
  const auto text = SetDocumentLength(text_, seconds, error);
  if (!text) return false;
  return commit(
      seconds ? "Set the length to " + FormatSeconds(*seconds) + " s" : "Remove the length", text,
      "", error);
}

}  // namespace studio
