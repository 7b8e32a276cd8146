// project.h - the document the studio edits: its text, where it comes from, the running
// document that shows it, and the history of edits.
//
// The text is the authority: every edit changes it (document_text.h) and the running document
// follows, in place where the engine can (a runtime input's value, an element's times) and by
// loading the new text otherwise. An edit the engine would refuse (a type where it does not fit,
// a name used twice, a link between outputs and inputs of other types, a value that does not fit
// its type, a formula that does not parse) is refused with the engine's message before anything
// changes. Every edit can be undone and made again.
//
// Curves edited in the spline editor change the running effect; the project takes them into the
// text, as one undoable edit, whenever it syncs the curve it watches: before any other edit,
// before saving, and when the window asks (after a drag ends).
#ifndef APPS_STUDIO_PROJECT_H
#define APPS_STUDIO_PROJECT_H

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document_location.h"
#include "document_session.h"
#include "document_text.h"
#include "edit_history.h"
#include "key_track.h"

namespace studio {

class Project {
 public:
  explicit Project(DocumentSession& session) : session_(session) {}

  // Called before the project loads a text into the engine, which replaces every effect: a view
  // that works on an effect (the spline editor) lets go of it.
  std::function<void()> beforeReload;

  // Reads and loads the document; the history starts empty. On failure nothing changes.
  bool open(const DocumentLocation& location, std::string& error);
  // Reads the file again (changed on disk): an undoable edit "Reload from disk" that counts as
  // saved. A text that does not load leaves everything as it was.
  bool reloadFromDisk(std::string& error);
  // Loads the same text again because a file it names changed on disk (a shader, a scene). Not
  // an edit: nothing to undo. On failure the last good document stays; `error` says why.
  bool reloadFiles(std::string& error);
  // The files the document's resource inputs name (shader files, scene files, ...), each once, as
  // its text writes them; the engine reads them from the data directory or its archive.
  std::vector<std::string> resourceFiles() const;

  bool isOpen() const { return !location_.empty() && session_.document(); }
  const DocumentLocation& location() const { return location_; }
  const DocumentText& text() const { return text_; }
  bool modified() const { return !history_.atSaved(); }
  const EditHistory& history() const { return history_; }
  // Counts the loads of the text into the engine: views that hold element numbers or effect
  // handles refresh when it changes.
  uint64_t generation() const { return generation_; }

  // ---- Edits. Each returns false with the reason and changes nothing, or is recorded. ----
  // Elements are numbered as in text().elements().
  bool setValue(int element, const std::string& property, const std::string& value,
                std::string& error);
  bool setLink(int element, const std::string& property, const std::string& source,
               std::string& error);
  bool resetInput(int element, const std::string& property, std::string& error);
  // Times in seconds of the "main" clock (an element on another clock is converted by its
  // declared tempo); an infinite end means open.
  bool setTiming(int element, double start, double end, std::string& error);
  bool rename(int element, const std::string& name, std::string& error);
  bool remove(int element, std::string& error);
  bool add(const std::string& type, const std::string& name, Place place, std::string& error);
  bool move(int element, Place place, std::string& error);
  bool duplicate(int element, const std::string& name, std::string& error);
  bool undo(std::string& error);
  bool redo(std::string& error);

  // ---- Several elements at once, the clipboard and the length (project_structure.cpp) ----
  // Each is one edit. Elements nested in another chosen one go with it.
  bool removeMany(const std::vector<int>& elements, std::string& error);
  bool moveMany(const std::vector<int>& elements, Place place, std::string& error);
  // Starts and ends later by `seconds` of the main clock (earlier for a negative shift).
  bool shiftMany(const std::vector<int>& elements, double seconds, std::string& error);
  // Copies of the elements right after the last of them, with unused names.
  bool duplicateMany(const std::vector<int>& elements, std::vector<std::string>& names,
                     std::string& error);
  // Element text (clipboard.h) inserted at `place`; `names` gets the pasted top-level names.
  bool paste(const std::string& clip, Place place, std::vector<std::string>& names,
             std::string& error);
  // The demo's length on the root (document_length.h); nothing removes it.
  bool setLength(const std::optional<double>& seconds, std::string& error);
  // ---- Keys (project_keys.cpp): inputs animated by curve elements (key_track.h) ----
  // The curve element that animates an input: the spline of the input's kind its value is
  // linked to; -1 when the input is not keyed.
  int keyCurveOf(int element, const std::string& property) const;
  // The curve's key times are seconds of its own time: main-clock `seconds` on it.
  double curveTimeAt(int curve, double seconds) const;
  double secondsOfCurveTime(int curve, double curveTime) const;
  // Keys `value` (the input's value text) at main-clock `seconds`: the key there changes, or a
  // key is added. The first key makes a curve element of the input's kind, named after the
  // element and the input, placed right before the element (so that it is read in the same
  // frame), and links the input to it. `result` says what was done ("made spline 'ball_width',
  // key at 2 s"). One undoable edit.
  bool keyInput(int element, const std::string& property, const std::string& value, double seconds,
                std::string& result, std::string& error);
  // Removes the key at `seconds`. The last key goes with its curve (when nothing else reads it):
  // the input keeps that key's value.
  bool unkeyInput(int element, const std::string& property, double seconds, std::string& result,
                  std::string& error);
  // Replaces the keys of a curve element (key times as written): the time line's drags, deletes
  // and pastes. One undoable edit named `label`.
  bool setCurveKeys(int curve, const std::vector<CurveKey>& keys, const std::string& label,
                    std::string& error);
  // The keys of several curves replaced as one undoable edit; nothing changes when one is
  // refused.
  bool setCurveKeys(const std::vector<CurveEdit>& edits, const std::string& label,
                    std::string& error);

  // ---- Curves edited in the spline editor ----
  // Watches the curve of `element` (-1: none) from now on.
  void watchCurve(int element);
  // Takes a changed curve into the text as an edit. Returns true when it did.
  bool syncCurve();

  // ---- Saving ----
  // Writes the text to `path` ("": the document's own file; a read-only document needs a path).
  // A new path becomes the document's file. Returns false with the reason.
  bool save(const std::string& path, std::string& error);
  // The selection that the last undo or redo restored ("" for none).
  const std::string& restoredSelection() const { return restoredSelection_; }

  // The effective value text of an input as the document says it: the set value, the declared
  // default, or "".
  std::string valueText(int element, const std::string& property) const;
  const TypeInfo* typeOf(int element) const;
  // The name of the element for labels: "oval 'ball'".
  std::string label(int element) const;

 private:
  // Loads `text` into the engine and makes it the project's text. False with the engine's message.
  bool adopt(const std::string& text, std::string& error);
  // A structural edit: checked, loaded, recorded.
  bool commit(const std::string& label, const std::optional<std::string>& text,
              const std::string& selected, std::string& error);
  // Takes `after` as the text and records the change; the running document already shows it.
  bool record(const std::string& label, const std::string& before, const std::string& after,
              LiveChange live, const std::string& selected, std::string& error);
  bool replay(const HistoryEntry& entry, bool forward, std::string& error);
  bool checkFormula(int element, const std::string& property, const std::string& value,
                    std::string& error) const;

  DocumentSession& session_;
  DocumentLocation location_;
  DocumentText text_;
  EditHistory history_;
  uint64_t generation_ = 0;
  int curveElement_ = -1;
  std::map<std::string, std::string> curveBaseline_;  // property -> text as last taken
  std::string restoredSelection_;
};

}  // namespace studio

#endif  // APPS_STUDIO_PROJECT_H
