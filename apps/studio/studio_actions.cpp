// The studio's actions, as the menus, the keys, --run and the tests call them: open, seek,
// select, edits of values, links and structure, timing, undo and redo, save, export and the beat
// grid. Each refused one returns false with the reason, which the window shows too.
#include "studio_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace studio {

namespace fs = std::filesystem;

// Every change to the document goes through here as `action`: it needs a realized picture and
// loaded plug-ins, runs with the picture's context current and the session at the play head, and
// returns false with the reason in `error`. Names are resolved to element indexes before the call.
// A success empties the status line before returning, so a caller sets its own message only
// afterwards. Export, seeking, selecting and the beat grid do not change the document and stay
// outside.
bool StudioWindow::edit(const std::function<bool(std::string&)>& action, std::string& error) {
  if (!picture_.get_realized() || !session_.havePlugins()) {
    error = "the studio is not ready: no plug-ins are loaded";
    showError(error);
    return false;
  }
  picture_.make_current();
  session_.setTime(timeline_.time());
  error.clear();
  const bool ok = action(error);
  if (!ok) {
    setStatus("Refused: " + error);
    showError(error);
  } else {
    // A success clears what an earlier failure said; the action names itself after this.
    clearError();
    setStatus("");
  }
  // Runs after a refusal too, and before the caller continues, so the views see whatever selection
  // the caller had set by then.
  refreshViews();
  return ok;
}

// The path is looked up outside edit(), so a document that is not found is reported before the
// open one is touched. Unsaved edits are not asked about here; openFromMenu() does that before it
// calls this.
bool StudioWindow::openDocument(const std::string& path, std::string& error) {
  DocumentLocation location;
  if (!LocateDocument(path, options_.startDirectory, location, error)) {
    showError(error);
    return false;
  }
  if (!edit([&](std::string& e) { return project_.open(location, e); }, error)) return false;
  afterLoad("Opened " + location.displayName());
  return true;
}

bool StudioWindow::seek(double seconds, std::string& error) {
  // isfinite() has to be asked as well, because NaN passes the test for below 0. Zero is accepted,
  // and there is no upper limit here.
  if (!std::isfinite(seconds) || seconds < 0) {
    error = "'" + std::to_string(seconds) + "' is not a time in seconds";
    return false;
  }
  scrubTo(seconds);
  return true;
}

bool StudioWindow::select(const std::string& element, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  selectIndex(i);
  return true;
}

bool StudioWindow::setValue(const std::string& element, const std::string& property,
                            const std::string& value, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const bool ok =
      edit([&](std::string& e) { return project_.setValue(i, property, value, e); }, error);
  // The label is read with the index from before the edit, which holds because setting a value
  // does not reorder elements.
  if (ok) setStatus("Set " + property + " of " + project_.label(i));
  return ok;
}

bool StudioWindow::setLink(const std::string& element, const std::string& property,
                           const std::string& source, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  return edit([&](std::string& e) { return project_.setLink(i, property, source, e); }, error);
}

bool StudioWindow::resetInput(const std::string& element, const std::string& property,
                              std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  return edit([&](std::string& e) { return project_.resetInput(i, property, e); }, error);
}

// An empty `into` or `after` leaves that half of the Place at its default. Both are resolved
// before the edit, so an unknown name fails with the document unchanged.
bool StudioWindow::addElement(const std::string& type, const std::string& name,
                              const std::string& into, const std::string& after,
                              std::string& error) {
  Place place;
  if (!into.empty()) {
    place.parent = resolve(into, error);
    if (place.parent < 0) return false;
  }
  if (!after.empty()) {
    place.after = resolve(after, error);
    if (place.after < 0) return false;
  }
  if (!edit([&](std::string& e) { return project_.add(type, name, place, e); }, error))
    return false;
  // An element added without a name cannot be looked up by name, so the selection is not moved to
  // it.
  if (!name.empty()) selectElement(name);
  setStatus("Added " + (name.empty() ? type : type + " '" + name + "'"));
  return true;
}

bool StudioWindow::deleteElement(const std::string& element, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  // Copied before the removal, because afterwards index i names another element or none.
  const std::string label = project_.label(i);
  // Cleared before the edit, because edit() refreshes the views before it returns and they would
  // otherwise use the index of the removed element.
  if (i == selected_) selectedName_.clear(), selected_ = -1;
  if (!edit([&](std::string& e) { return project_.remove(i, e); }, error)) return false;
  setStatus("Deleted " + label);
  return true;
}

// A move by one place is expressed as "after which sibling", with -1 for none, which is the first
// place. With siblings 3, 5, 8, 9, moving 8 up finds at = 2 and goes after siblings[0] = 3, so the
// order becomes 3, 8, 5, 9. Moving 5 up finds at = 1 and gives -1. Moving 5 down goes after 8. Any
// direction that is not negative counts as down.
bool StudioWindow::moveElement(const std::string& element, int direction, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const TextElement& e = project_.text().elements()[size_t(i)];
  const std::vector<int> siblings = project_.text().children(e.parent);
  const auto at = std::find(siblings.begin(), siblings.end(), i) - siblings.begin();
  // Copies the parent, so the reference `e` into the element list is no longer used once the move
  // changes that list.
  Place place{e.parent, -1};
  if (direction < 0) {
    if (at == 0) {
      error = project_.label(i) + " is the first in its place already";
      return false;
    }
    place.after = at >= 2 ? siblings[size_t(at - 2)] : -1;
  } else {
    if (size_t(at) + 1 >= siblings.size()) {
      error = project_.label(i) + " is the last in its place already";
      return false;
    }
    place.after = siblings[size_t(at + 1)];
  }
  return edit([&](std::string& err) { return project_.move(i, place, err); }, error);
}

bool StudioWindow::moveElementTo(const std::string& element, const std::string& into,
                                 const std::string& after, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  Place place;
  if (!into.empty() && (place.parent = resolve(into, error)) < 0) return false;
  if (!after.empty() && (place.after = resolve(after, error)) < 0) return false;
  return edit([&](std::string& e) { return project_.move(i, place, e); }, error);
}

bool StudioWindow::renameElement(const std::string& element, const std::string& name,
                                 std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  if (!edit([&](std::string& e) { return project_.rename(i, name, e); }, error)) return false;
  // The selection is kept by name as well as by index, so the stored name has to follow the
  // rename.
  if (i == selected_) selectedName_ = name;
  // The refresh inside edit() still ran with the old selected name; this one runs with the new
  // one.
  refreshViews();
  return true;
}

bool StudioWindow::duplicateElement(const std::string& element, const std::string& name,
                                    std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  if (!edit([&](std::string& e) { return project_.duplicate(i, name, e); }, error)) return false;
  selectElement(name);
  return true;
}

// An `end` that is not finite means no end and is reported as "open". The range itself is left to
// the project to accept or refuse.
bool StudioWindow::setTiming(const std::string& element, double start, double end,
                             std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const bool ok = edit([&](std::string& e) { return project_.setTiming(i, start, end, e); }, error);
  if (ok)
    setStatus(project_.label(i) + " from " + FormatSeconds(start) + " s" +
              (std::isfinite(end) ? " to " + FormatSeconds(end) + " s" : ", open") + " (bar " +
              grid_.barsAndBeats(start) + ")");
  return ok;
}

bool StudioWindow::undo(std::string& error) {
  if (!edit([this](std::string& e) { return project_.undo(e); }, error)) return false;
  // Read only after the undo has succeeded; an empty name leaves the selection as it is.
  if (!project_.restoredSelection().empty()) selectElement(project_.restoredSelection());
  setStatus("Undone");
  return true;
}

bool StudioWindow::redo(std::string& error) {
  if (!edit([this](std::string& e) { return project_.redo(e); }, error)) return false;
  if (!project_.restoredSelection().empty()) selectElement(project_.restoredSelection());
  setStatus("Redone");
  return true;
}

// An empty path saves to the document's own file. A relative path is taken from the start
// directory, so "../a.qap" with /home/demo gives /home/a.qap, while an absolute path replaces the
// start directory altogether.
bool StudioWindow::save(const std::string& path, std::string& error) {
  std::string target = path;
  if (!target.empty())
    target = fs::absolute(fs::path(options_.startDirectory) / target).lexically_normal().string();
  // Has to be worked out before the save, since the project takes over the new path and the two
  // would then compare equal.
  const bool newFile = !target.empty() && target != project_.location().path;
  if (!edit([&](std::string& e) { return project_.save(target, e); }, error)) return false;
  if (documentWatch_ && !newFile)
    documentWatch_->rebase();  // our own write is not an outside change
  if (newFile) {
    // The watch gets its own copy of the new path, so it keeps looking at that file whatever the
    // project's location becomes later.
    documentWatch_ =
        std::make_unique<ChangeWatch>([p = project_.location().path] { return FileSignature(p); });
    writeBeatGrid();
  }
  // The file now holds this document, so what was remembered and shown about a difference on disk
  // no longer applies.
  keepMineUntilChange_ = false;
  diskBar_.hide();
  setStatus("Saved " + project_.location().path);
  return true;
}

// Returns as soon as the job has started. The outcome arrives later through onFinished, which
// leaves it in exportOk_ and exportResult_.
bool StudioWindow::startExport(const ExportSettings& settings, std::string& error) {
  if (!project_.isOpen()) {
    error = "no document is open";
    return false;
  }
  // Comes before the document's text is handed to the job, just as openFromMenu() calls it before
  // asking whether there are edits.
  syncCurve();
  if (options_.playerProgram.empty()) {
    error = "no player program to make the video with";
    return false;
  }
  ExportSettings s = settings;
  s.file = fs::absolute(fs::path(options_.startDirectory) / s.file).lexically_normal().string();
  // Stored under the display name, the key exportFromMenu() looks up, and before the start, so
  // settings are remembered even if the job does not start.
  exportSettings_[project_.location().displayName()] = s;  // the dialog offers them next time
  exportJob_.onProgress = [this](double progress, double left) {
    exportProgress_.set_fraction(progress);
    char text[96];
    // A negative `left` means there is no estimate. Progress 0.4 with 12 seconds left reads "40 %
    // — 12 s left", and without an estimate "40 %".
    if (left >= 0)
      std::snprintf(text, sizeof text, "%.0f %% — %.0f s left", progress * 100, left);
    else
      std::snprintf(text, sizeof text, "%.0f %%", progress * 100);
    exportProgress_.set_text(text);
  };
  // A cancelled export is told from a failed one by the exact text "cancelled"; with any other
  // wording it would be shown as an error.
  exportJob_.onFinished = [this](bool ok, const std::string& message) {
    exportBar_.hide();
    exportOk_ = ok;
    exportResult_ = message;
    if (ok)
      setStatus("Exported the video " + message);
    else if (message == "cancelled")
      setStatus("Export cancelled");
    else
      showError("Export failed: " + message);
  };
  // Reset before the start, so the result of an earlier export cannot be taken for this one's.
  exportOk_ = false;
  exportResult_.clear();
  if (!exportJob_.start(options_.playerProgram, options_.dataDirectory, options_.pluginDirectory,
                        project_.text().text(), s, error)) {
    showError("Export failed: " + error);
    return false;
  }
  exportProgress_.set_fraction(0);
  exportProgress_.set_text("Exporting " + fs::path(s.file).filename().string() + "…");
  exportBar_.show_all();
  setStatus("Exporting " + s.file + " in the background");
  return true;
}

bool StudioWindow::setBeatGrid(double tempo, double offset, std::string& error) {
  // The finite test catches NaN, which would pass both limits. Tempos of exactly 1 and 1000 are
  // allowed, and the offset may be negative.
  if (!std::isfinite(tempo) || tempo < 1 || tempo > 1000 || !std::isfinite(offset)) {
    error = "the tempo is 1 to 1000 beats a minute and the offset a number of seconds";
    return false;
  }
  grid_.tempo = tempo;
  grid_.offset = offset;
  // set_value() emits the spin buttons' change signal at once, so the flag is up while the code
  // itself fills them in and must be lowered again before returning.
  filling_ = true;
  tempoSpin_.set_value(tempo);
  offsetSpin_.set_value(offset);
  filling_ = false;
  writeBeatGrid();
  timelineView_.queue_draw();
  tellEditorBeats();
  return true;
}

}  // namespace studio
