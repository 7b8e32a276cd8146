// The studio's multiple selection, Copy, Cut and Paste on the system clipboard, the demo's length,
// times at the play head and a new demo folder. See studio_window.h.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "clipboard.h"
#include "document_length.h"
#include "new_demo.h"
#include "studio_window.h"

namespace studio {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The selection
// ---------------------------------------------------------------------------

std::vector<int> StudioWindow::selection() const {
  // The lead element comes first, then the others in the order they were picked. The others are
  // kept by name because numbers shift when the document changes. A name that no longer resolves
  // is left out, and one that resolves to an element already listed is not listed twice. The
  // numbers returned hold only until the next edit.
  std::vector<int> chosen;
  if (selected_ >= 0) chosen.push_back(selected_);
  for (const std::string& name : alsoSelected_) {
    const int i = project_.text().find(name);
    if (i >= 0 && std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
  }
  return chosen;
}

void StudioWindow::showSelection() {
  std::vector<int> others = selection();
  // selection() puts the lead first, so only the front needs testing. With no lead, selected_ is
  // -1 and nothing is removed.
  if (!others.empty() && others[0] == selected_) others.erase(others.begin());
  timelineView_.picture().alsoSelected = others;
  timelineView_.queue_draw();
  const auto& rows = timelineView_.layout().rows();
  // Rows are looked up by element number, so the size is tested before indexing. The call with -1
  // stands for no element.
  if (selected_ >= 0 && size_t(selected_) < rows.size())
    timeFields_.show(selected_, rows[size_t(selected_)].start, rows[size_t(selected_)].end, grid_);
  else
    timeFields_.show(-1, 0, 0, grid_);
}

void StudioWindow::pickMore(int element, bool range) {
  const auto& elements = project_.text().elements();
  if (element < 0 || size_t(element) >= elements.size()) return;
  const std::string& name = elements[size_t(element)].name;
  // Without a lead there is nothing to add to or to start a range from, so the pick becomes an
  // ordinary mouse selection.
  if (selected_ < 0) {
    selectIndex(element, true);
    return;
  }
  if (range) {
    // The visible rows from the selected one to this one.
    const auto& visible = timelineView_.layout().visibleRows();
    const auto a = std::find(visible.begin(), visible.end(), selected_);
    const auto b = std::find(visible.begin(), visible.end(), element);
    // If either end is not among the visible rows there is no range, and the selection stays as it
    // was.
    if (a == visible.end() || b == visible.end()) return;
    alsoSelected_.clear();
    // Taking the smaller iterator first lets a range run upwards too: a lead in visible row 5 and
    // a pick in row 2 cover rows 2 to 5, both ends included. The lead is skipped because selected_
    // holds it already, and unnamed elements because alsoSelected_ can hold only names.
    for (auto it = std::min(a, b); it <= std::max(a, b); ++it)
      if (*it != selected_ && !elements[size_t(*it)].name.empty())
        alsoSelected_.push_back(elements[size_t(*it)].name);
  } else if (element == selected_) {
    // The selected one taken away: the next picked one leads.
    std::vector<std::string> rest = alsoSelected_;
    // Emptied before selectElement, which redraws the selection through refreshViews and must not
    // find the old others there. With A leading and B and C picked as well, picking A again leaves
    // B as the lead and C as the only other.
    alsoSelected_.clear();
    if (rest.empty()) {
      selectNothing();
      return;
    }
    selectElement(rest[0]);
    alsoSelected_.assign(rest.begin() + 1, rest.end());
  } else if (name.empty()) {
    setStatus("Only named elements can be picked with others");
    return;
  } else if (auto it = std::find(alsoSelected_.begin(), alsoSelected_.end(), name);
             it != alsoSelected_.end()) {
    // Picking an element that is already among the others takes it out again.
    alsoSelected_.erase(it);
  } else {
    alsoSelected_.push_back(name);
  }
  showSelection();
  const size_t n = selection().size();
  if (n > 1) setStatus(std::to_string(n) + " elements selected");
}

void StudioWindow::selectNothing() {
  alsoSelected_.clear();
  selectIndex(-1);
  showSelection();
  setStatus("");
}

// ---------------------------------------------------------------------------
// The clipboard
// ---------------------------------------------------------------------------

namespace {

// Names (or "#N") to numbers; none: `fallback`.
bool Resolve(const std::vector<std::string>& names, const std::vector<int>& fallback,
             const std::function<int(const std::string&, std::string&)>& resolve,
             std::vector<int>& out, std::string& error) {
  out.clear();
  // The fallback serves only when no names were given, so a mistyped name is an error and never
  // quietly becomes the current selection. On failure `out` may hold the names resolved so far;
  // the callers return without using it.
  if (names.empty()) out = fallback;
  for (const std::string& n : names) {
    const int i = resolve(n, error);
    if (i < 0) return false;
    out.push_back(i);
  }
  if (out.empty()) {
    error = "nothing is selected";
    return false;
  }
  return true;
}

}  // namespace

bool StudioWindow::copyElements(const std::vector<std::string>& names, std::string& error) {
  std::vector<int> chosen;
  if (!Resolve(
          names, selection(),
          [this](const std::string& n, std::string& e) { return resolve(n, e); }, chosen, error))
    return false;
  // The text goes to the system clipboard and also stays in copied_, which pasteElements uses when
  // the clipboard yields no text.
  copied_ = CopyElements(project_.text(), chosen);
  Gtk::Clipboard::get()->set_text(copied_);
  // The message counts what OutermostElements returns, which need not be as many as were chosen.
  const size_t n = OutermostElements(project_.text(), chosen).size();
  setStatus("Copied " + (n == 1 ? project_.label(chosen[0]) : std::to_string(n) + " elements"));
  return true;
}

bool StudioWindow::cutElements(const std::vector<std::string>& names, std::string& error) {
  std::vector<int> chosen;
  if (!Resolve(
          names, selection(),
          [this](const std::string& n, std::string& e) { return resolve(n, e); }, chosen, error))
    return false;
  // The text and the count are both taken before the edit, while the numbers in `chosen` still fit
  // the document.
  copied_ = CopyElements(project_.text(), chosen);
  Gtk::Clipboard::get()->set_text(copied_);
  const size_t n = OutermostElements(project_.text(), chosen).size();
  // refreshViews finds the lead again by selectedName_, or keeps the bare number when the name is
  // empty. Both are cleared before the removal, so that an old number cannot land on whichever
  // element moves into its place.
  alsoSelected_.clear();
  selectedName_.clear();
  selected_ = -1;
  if (!edit([&](std::string& e) { return project_.removeMany(chosen, e); }, error)) return false;
  setStatus("Cut " + std::to_string(n) + (n == 1 ? " element" : " elements"));
  return true;
}

bool StudioWindow::pasteElements(bool placed, const std::string& into, const std::string& after,
                                 std::string& error) {
  if (!project_.isOpen()) {
    error = "no document is open";
    return false;
  }
  // wait_for_text runs the main loop until the owner of the clipboard answers, so timers and other
  // events may be handled meanwhile. The element list and the selection are therefore read after
  // it.
  std::string clip = Gtk::Clipboard::get()->wait_for_text();
  if (clip.empty()) clip = copied_;
  if (clip.empty()) {
    error = "the clipboard is empty";
    return false;
  }
  Place place;
  const auto& elements = project_.text().elements();
  if (placed) {
    // Each assignment runs only when its name is given; an empty one leaves that field of `place`
    // at its default. resolve() takes "#N" as well as names and fills in the error.
    if (!into.empty() && (place.parent = resolve(into, error)) < 0) return false;
    if (!after.empty() && (place.after = resolve(after, error)) < 0) return false;
  } else if (selected_ >= 0 && elements[size_t(selected_)].context) {
    // A selected element with `context` set takes the paste inside it, after its last child:
    // children 4 and 6 give after = 6, no children give -1.
    const std::vector<int> kids = project_.text().children(selected_);
    place = {selected_, kids.empty() ? -1 : kids.back()};
  } else if (selected_ >= 0) {
    // Any other selected element gets the paste right behind it, under the same parent: element 3
    // with parent 1 gives {1, 3}.
    place = {elements[size_t(selected_)].parent, selected_};
  } else {
    // With nothing selected the paste goes to the end of the top level.
    const std::vector<int> top = project_.text().children(-1);
    place = {-1, top.empty() ? -1 : top.back()};
  }
  std::vector<std::string> names;
  if (!edit([&](std::string& e) { return project_.paste(clip, place, names, e); }, error))
    return false;
  // The pasted elements are the selection.
  alsoSelected_.clear();
  // The edit has renumbered the elements, so the new ones are found by the names that paste()
  // reported. selectElement refreshes the views before the others are added, hence the
  // showSelection() below.
  if (!names.empty() && !names[0].empty()) selectElement(names[0]);
  for (size_t k = 1; k < names.size(); ++k)
    if (!names[k].empty()) alsoSelected_.push_back(names[k]);
  showSelection();
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + (n.empty() ? "-" : n);
  setStatus("Pasted " + list);
  return true;
}

bool StudioWindow::deleteSelection(std::string& error) {
  const std::vector<int> chosen = selection();
  if (chosen.empty()) {
    error = "nothing is selected";
    return false;
  }
  // A single element goes the way of deleteElement, by number, so that an unnamed one can be
  // deleted too.
  if (chosen.size() == 1) return deleteElement("#" + std::to_string(chosen[0]), error);
  // The selection is forgotten before the edit for the same reason as in cutElements.
  alsoSelected_.clear();
  selectedName_.clear();
  selected_ = -1;
  if (!edit([&](std::string& e) { return project_.removeMany(chosen, e); }, error)) return false;
  setStatus("Deleted " + std::to_string(chosen.size()) + " elements");
  return true;
}

bool StudioWindow::duplicateSelection(std::string& error) {
  const std::vector<int> chosen = selection();
  std::vector<std::string> names;
  if (!edit([&](std::string& e) { return project_.duplicateMany(chosen, names, e); }, error))
    return false;
  // The copies take over the selection from the originals, so a following move or delete acts on
  // the copies.
  alsoSelected_.clear();
  if (!names.empty() && !names[0].empty()) selectElement(names[0]);
  for (size_t k = 1; k < names.size(); ++k)
    if (!names[k].empty()) alsoSelected_.push_back(names[k]);
  showSelection();
  setStatus("Duplicated " + std::to_string(names.size()) +
            (names.size() == 1 ? " element" : " elements"));
  return true;
}

void StudioWindow::timingFromTimeline(int element, double start, double end) {
  std::string error;
  const std::vector<int> chosen = selection();
  const auto& rows = timelineView_.layout().rows();
  // The whole selection moves only when the dragged bar belongs to it and is not alone in it;
  // otherwise the drag concerns that one element.
  const bool several = chosen.size() > 1 &&
                       std::find(chosen.begin(), chosen.end(), element) != chosen.end() &&
                       size_t(element) < rows.size();
  const TimelineRow* row = several ? &rows[size_t(element)] : nullptr;
  // A whole bar moved keeps its length: every selected element moves with it.
  const bool wholeBar = row && (row->end - row->start == end - start ||
                                (!std::isfinite(row->end) && !std::isfinite(end)));
  if (!wholeBar) {
    // A changed length means that one edge was dragged, and only this element gets the new times.
    setTiming("#" + std::to_string(element), start, end, error);
    return;
  }
  // A bar from 10 to 14 dropped at 12 to 16 keeps its length of 4, so the shift is 2 and every
  // selected element moves 2 s later.
  const double shift = start - row->start;
  if (edit([&](std::string& e) { return project_.shiftMany(chosen, shift, e); }, error))
    setStatus("Moved " + std::to_string(chosen.size()) + " elements by " + FormatSeconds(shift) +
              " s");
}

// ---------------------------------------------------------------------------
// Times and the length
// ---------------------------------------------------------------------------

double StudioWindow::documentLength() const { return PlayedLength(project_.text()); }

bool StudioWindow::setDocumentLength(const std::optional<double>& seconds, std::string& error) {
  // An empty optional takes the demo's own length away; the message then gives the default length
  // that is played instead.
  if (!edit([&](std::string& e) { return project_.setLength(seconds, e); }, error)) return false;
  setStatus(seconds ? "The demo ends at " + FormatSeconds(*seconds) + " s (bar " +
                          grid_.barsAndBeats(*seconds) + ")"
                    : "The demo has no length of its own: it plays " +
                          FormatSeconds(kDefaultDocumentLength) + " s");
  return true;
}

bool StudioWindow::startAtPlayhead(std::string& error) {
  const auto& rows = timelineView_.layout().rows();
  if (selected_ < 0 || size_t(selected_) >= rows.size()) {
    error = "nothing is selected";
    return false;
  }
  // Only the start moves; the end is passed on as the layout has it. Nothing here puts the two in
  // order, so a play head past the end reaches setTiming as it is.
  const TimelineRow& r = rows[size_t(selected_)];
  return setTiming("#" + std::to_string(selected_), timeline_.time(), r.end, error);
}

bool StudioWindow::endAtPlayhead(std::string& error) {
  const auto& rows = timelineView_.layout().rows();
  if (selected_ < 0 || size_t(selected_) >= rows.size()) {
    error = "nothing is selected";
    return false;
  }
  // The counterpart of startAtPlayhead: the start is kept and the end comes from the play head.
  const TimelineRow& r = rows[size_t(selected_)];
  return setTiming("#" + std::to_string(selected_), r.start, timeline_.time(), error);
}

// ---------------------------------------------------------------------------
// A new demo
// ---------------------------------------------------------------------------

bool StudioWindow::newDemo(const std::string& directory, std::string& error) {
  NewDemo demo;
  // A relative directory is taken from where the studio was started; an absolute one replaces that
  // prefix, as the path operator / does.
  demo.directory = fs::absolute(fs::path(options_.startDirectory) / directory).string();
  demo.pluginDirectory = options_.pluginDirectory;
  demo.soundtrackProgram = options_.soundtrackProgram;
  setStatus("Making " + demo.directory + "…");
  const std::string document = MakeNewDemo(demo, error);
  if (document.empty()) {
    showError(error);
    return false;
  }
  // The folder is the data directory now: its music and pictures are found there.
  const std::string folder = fs::path(document).parent_path().string();
  // options_.startDirectory is left alone, so relative names given later, as to saveFrame, still
  // count from where the studio was started.
  if (chdir(folder.c_str()) != 0) {
    error = "cannot change to " + folder;
    showError(error);
    return false;
  }
  options_.dataDirectory = folder;
  // The inspector keeps a data directory of its own, set once in buildLayout, so it has to be
  // changed along with the option.
  inspector_.dataDirectory = folder;
  if (!openDocument(document, error)) return false;
  setStatus("Made the demo " + document + "; it plays at once (Space)");
  return true;
}

}  // namespace studio
