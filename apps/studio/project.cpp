// The document the studio edits; see project.h.
#include "project.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "libs/formula/formula.h"
#include "value_checks.h"

namespace studio {

namespace {

// Keeps two forms of one document in step: the text with its parsed elements, and the running
// document in the session. An edit first computes the whole new text and then either changes one
// input or the timing in the running document, or loads the new text through commit. Both ways end
// in record, which stores the text difference for undo and adopts the new text. A curve can also
// change inside the running document, so edits, undo, redo and saving call syncCurve first to
// bring such changes into the text. Loading makes new effects, so beforeReload runs before it and
// the watched curve is forgotten after it.
double Parsed(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// watchCurve and syncCurve compare just these inputs; a change to another input of a running curve
// is not carried into the text.
constexpr const char* kCurveInputs[] = {"data", "type", "loop"};

}  // namespace

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

bool Project::open(const DocumentLocation& location, std::string& error) {
  std::string text;
  if (!ReadDocumentText(location, text, error)) return false;
  DocumentText read;
  if (!read.read(text, error)) {
    error = location.engineName() + ":" + error.substr(5);  // "line N: ..." -> "NAME:N: ..."
    return false;
  }
  // The text has parsed by now, so a file with broken markup leaves the running document
  // untouched. The members below change only once the session has loaded the new text.
  if (beforeReload) beforeReload();
  if (!session_.loadText(location.engineName(), text, error)) return false;
  location_ = location;
  text_ = std::move(read);
  history_.clear();
  curveElement_ = -1;
  curveBaseline_.clear();
  ++generation_;
  return true;
}

// Loads the file again when its text differs from the text held here. The reload becomes a history
// entry, so it can be undone like an edit.
bool Project::reloadFromDisk(std::string& error) {
  std::string text;
  if (!ReadDocumentText(location_, text, error)) return false;
  if (text == text_.text()) return true;
  DocumentText read;
  if (!read.read(text, error)) {
    error = location_.engineName() + ":" + error.substr(5);
    return false;
  }
  if (beforeReload) beforeReload();
  if (!session_.loadText(location_.engineName(), text, error)) return false;
  HistoryEntry entry;
  entry.label = "Reload from disk";
  // The difference needs the old text, so it is taken before `text_` is replaced below.
  entry.change = Difference(text_.text(), text);
  history_.push(std::move(entry));
  // The text now equals the file, so this point in the history counts as saved.
  history_.markSaved();
  text_ = std::move(read);
  curveElement_ = -1;
  ++generation_;
  return true;
}

// Collects the values set on inputs of type "resource", in document order and each name once: two
// elements that use the same file give one entry. Elements of unknown type, linked inputs without
// a value and empty values are passed over.
std::vector<std::string> Project::resourceFiles() const {
  std::vector<std::string> files;
  for (const TextElement& element : text_.elements()) {
    const TypeInfo* info = session_.type(element.type);
    if (!info) continue;
    for (const TextSet& set : element.sets) {
      const PropertyInfo* p = info->input(set.property);
      if (!p || p->type != "resource" || !set.value || set.value->empty()) continue;
      if (std::find(files.begin(), files.end(), *set.value) == files.end())
        files.push_back(*set.value);
    }
  }
  return files;
}

// Loads the unchanged text again, so that the effects are made anew. No history entry is needed,
// as the text stays the same.
bool Project::reloadFiles(std::string& error) {
  if (beforeReload) beforeReload();
  if (!session_.loadText(location_.engineName(), text_.text(), error)) return false;
  curveElement_ = -1;
  ++generation_;
  return true;
}

// ---------------------------------------------------------------------------
// Facts
// ---------------------------------------------------------------------------

const TypeInfo* Project::typeOf(int element) const {
  // A null result stands for a bad index as well as for a type the session does not know; callers
  // must check it.
  if (element < 0 || size_t(element) >= text_.elements().size()) return nullptr;
  return session_.type(text_.elements()[size_t(element)].type);
}

// Accepts any index, so that error messages can be built before the index is known to be valid.
std::string Project::label(int element) const {
  if (element < 0 || size_t(element) >= text_.elements().size())
    return "element " + std::to_string(element);
  return text_.elements()[size_t(element)].label();
}

// What the document sets comes before the type's default. A linked input has a set without a value
// and gives "", not the default.
std::string Project::valueText(int element, const std::string& property) const {
  if (element < 0 || size_t(element) >= text_.elements().size()) return "";
  if (const TextSet* set = text_.elements()[size_t(element)].set(property))
    return set->value.value_or("");
  if (const TypeInfo* type = typeOf(element))
    if (const PropertyInfo* p = type->input(property)) return p->defaultText.value_or("");
  return "";
}

// Tests the syntax only; the result of the evaluation is thrown away. Inputs that are not formulas
// pass, and so do unknown types and properties, which this check does not judge.
bool Project::checkFormula(int element, const std::string& property, const std::string& value,
                           std::string& error) const {
  const TypeInfo* type = typeOf(element);
  const PropertyInfo* p = type ? type->input(property) : nullptr;
  if (!p || !p->formula()) return true;
  // Compiled with no names known, so nothing is drawn from the random generator.
  float ignored = 0;
  formula::Failure failure;
  // Running out of memory says nothing about the formula, so it does not count as a parse error.
  if (formula::TryEvaluateExpression(value.c_str(), nullptr, &ignored, &failure) ||
      failure.status == formula::Status::kOutOfMemory)
    return true;
  error = label(element) + ": property '" + property + "': formula '" + value +
          "' does not parse: " + failure.message;
  return false;
}

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------

bool Project::adopt(const std::string& text, std::string& error) {
  // Parses into a separate object, so `text_` keeps its old content when the new text does not
  // read.
  DocumentText read;
  if (!read.read(text, error)) return false;
  text_ = std::move(read);
  return true;
}

// Makes the history entry for a change the running document already has. `live` tells replay how
// to repeat or reverse it there.
bool Project::record(const std::string& label, const std::string& before, const std::string& after,
                     LiveChange live, const std::string& selected, std::string& error) {
  HistoryEntry entry;
  entry.label = label;
  entry.change = Difference(before, after);
  entry.live = std::move(live);
  entry.selected = selected;
  // The entry is filled before this call because callers pass names that live in the elements of
  // `text_`, which adopt replaces. It is pushed only afterwards, so a text that does not parse
  // leaves no entry.
  if (!adopt(after, error)) return false;
  history_.push(std::move(entry));
  return true;
}

// The way for edits that need a full load. An empty `text` means that the editing function refused
// and an unchanged text succeeds without a history entry.
bool Project::commit(const std::string& label, const std::optional<std::string>& text,
                     const std::string& selected, std::string& error) {
  if (!text) return false;
  if (*text == text_.text()) return true;
  // Checked before beforeReload runs, so a rejected text does not disturb the running document.
  if (!session_.check(*text, error)) return false;
  if (beforeReload) beforeReload();
  if (!session_.loadText(location_.engineName(), *text, error)) return false;
  const std::string before = text_.text();
  if (!record(label, before, *text, LiveChange{}, selected, error)) return false;
  curveElement_ = -1;  // the effects are new: the window watches the curve again
  ++generation_;
  return true;
}

// ---------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------

bool Project::setValue(int element, const std::string& property, const std::string& value,
                       std::string& error) {
  // Comes first because the edit is computed from `text_`: a curve change not yet in the text
  // would be lost when the new text is loaded.
  syncCurve();
  if (!checkFormula(element, property, value, error)) return false;
  const std::optional<std::string> text = SetValue(text_, element, property, value, error);
  if (!text) return false;
  if (*text == text_.text()) return true;
  const TypeInfo* type = typeOf(element);
  const PropertyInfo* p = type ? type->input(property) : nullptr;
  const TextSet* set = text_.elements()[size_t(element)].set(property);
  const std::string label = "Set " + property + " of " + this->label(element);
  const std::string& name = text_.elements()[size_t(element)].name;
  // Only an input of the "runtime" section that is not linked can change in place. A linked one
  // needs the load, since its link has to go from the running document too.
  if (p && p->section == "runtime" && !(set && set->source)) {
    // In place: the effect reads it at its next render.
    LiveChange live;
    // Both values are kept, so undo and redo can set the input without loading the document.
    live.kind = LiveChange::kValue;
    live.element = element;
    live.property = property;
    live.valueBefore = session_.inputText(element, property).value_or("");
    live.valueAfter = value;
    // For a file name, undo returns to the value in the document text rather than the one the
    // session reports.
    if (p->fileName()) live.valueBefore = valueText(element, property);
    if (!session_.setInput(element, property, value, error)) return false;
    return record(label, text_.text(), *text, std::move(live), name, error);
  }
  return commit(label, text, name, error);
}

// A link takes the commit path even for runtime inputs, so undoing it loads the text again.
bool Project::setLink(int element, const std::string& property, const std::string& source,
                      std::string& error) {
  syncCurve();
  const auto text = SetLink(text_, element, property, source, error);
  if (!text) return false;
  return commit("Link " + property + " of " + label(element) + " to " + source, text,
                text_.elements()[size_t(element)].name, error);
}

bool Project::resetInput(int element, const std::string& property, std::string& error) {
  syncCurve();
  const auto text = ClearSet(text_, element, property, error);
  if (!text) return false;
  return commit("Reset " + property + " of " + label(element), text,
                text_.elements()[size_t(element)].name, error);
}

// Takes times on the main clock and writes them on the element's own: on a clock of tempo 2, a
// start of 4 s is written as 8. An infinite `end` means no end. The running document is changed in
// place, without a load.
bool Project::setTiming(int element, double start, double end, std::string& error) {
  syncCurve();
  if (element < 0 || size_t(element) >= text_.elements().size()) {
    error = "no element number " + std::to_string(element);
    return false;
  }
  const TextElement& e = text_.elements()[size_t(element)];
  // Stays 1 for the main clock, for a clock name that is not found and for a tempo that is not
  // positive.
  double tempo = 1;
  if (e.clock && *e.clock != "main")
    for (const TextClock& c : text_.clocks())
      if (c.name == *e.clock && c.tempo > 0) tempo = c.tempo;
  // Written as !(end > start), the test also refuses equal times and an end of minus infinity.
  if (!std::isfinite(start) || std::isnan(end) || !(end > start)) {
    error = label(element) + ": the end must come after the start";
    return false;
  }
  if (!CheckWritableTiming(label(element) + ": ", start * tempo, end * tempo, error)) return false;
  // The times as they will read in the text, on the element's own clock.
  const std::string startText = FormatSeconds(start * tempo);
  const std::optional<std::string> endText =
      std::isfinite(end) ? std::optional<std::string>(FormatSeconds(end * tempo)) : std::nullopt;
  std::optional<std::string> text = text_.text();
  // An element without a start attribute that still starts at 0 gets none, which keeps the text
  // free of needless changes.
  if (e.start || Parsed(startText) != 0)
    text = SetAttribute(text_, element, "start", startText, error);
  if (!text) return false;
  // The first change may have shifted the text, so it is parsed again before the end attribute is
  // placed.
  DocumentText step;
  if (!step.read(*text, error)) return false;
  text = SetAttribute(step, element, "end", endText, error);
  if (!text) return false;
  if (*text == text_.text()) return true;
  LiveChange live;
  live.kind = LiveChange::kTiming;
  live.element = element;
  FxeElement now{};
  // The times before the move are taken from the running document, so undo gives it back exactly
  // what it had.
  if (!fxe_element(session_.document(), element, &now)) {
    error = label(element) + ": not in the running document";
    return false;
  }
  live.startBefore = now.start;
  live.endBefore = now.end;
  // Read back from the written text, so the running document gets the rounded times that a later
  // load would read.
  live.startAfter = float(Parsed(startText));
  live.endAfter = endText ? float(Parsed(*endText)) : std::numeric_limits<float>::infinity();
  if (!session_.setTiming(element, live.startAfter, live.endAfter, error)) return false;
  return record("Move " + label(element) + " in time", text_.text(), *text, std::move(live), e.name,
                error);
}

// The new name is also the one stored for the selection, since the old one no longer exists in the
// new text.
bool Project::rename(int element, const std::string& name, std::string& error) {
  syncCurve();
  const std::string old = label(element);
  const auto text = Rename(text_, element, name, error);
  if (!text) return false;
  return commit("Rename " + old + " to '" + name + "'", text, name, error);
}

// Stores an empty selection, as the element is gone.
bool Project::remove(int element, std::string& error) {
  syncCurve();
  const auto text = Remove(text_, element, error);
  if (!text) return false;
  return commit("Delete " + label(element), text, "", error);
}

bool Project::add(const std::string& type, const std::string& name, Place place,
                  std::string& error) {
  syncCurve();
  const TypeInfo* t = session_.type(type);
  // An unknown type has no type information and is written as an element that is not a context.
  const auto text = Insert(text_, NewElementText(t && t->context, type, name), place, error);
  if (!text) return false;
  // With a name the label reads like "Add text 'title'", without one like "Add text".
  return commit("Add " + (name.empty() ? type : type + " '" + name + "'"), text, name, error);
}

// The selection is stored by name because the element's index can change with the move.
bool Project::move(int element, Place place, std::string& error) {
  syncCurve();
  const auto text = Move(text_, element, place, error);
  if (!text) return false;
  return commit("Move " + label(element), text, text_.elements()[size_t(element)].name, error);
}

bool Project::duplicate(int element, const std::string& name, std::string& error) {
  syncCurve();
  const auto text = Duplicate(text_, element, name, error);
  if (!text) return false;
  return commit("Duplicate " + label(element), text, name, error);
}

// ---------------------------------------------------------------------------
// Undo and redo
// ---------------------------------------------------------------------------

bool Project::replay(const HistoryEntry& entry, bool forward, std::string& error) {
  std::string text = text_.text();
  // The stored difference fits only the text it was made from, or the text it led to when going
  // back.
  if (!ApplyChange(text, entry.change, forward)) {
    error = "the history does not fit the text any more";
    return false;
  }
  const LiveChange& live = entry.live;
  switch (live.kind) {
    case LiveChange::kValue:
      // Setting a value or the timing keeps the effects alive, so the watched curve and the
      // generation stay as they are; only the load below resets them.
      if (!session_.setInput(live.element, live.property,
                             forward ? live.valueAfter : live.valueBefore, error))
        return false;
      break;
    case LiveChange::kTiming:
      if (!session_.setTiming(live.element, forward ? live.startAfter : live.startBefore,
                              forward ? live.endAfter : live.endBefore, error))
        return false;
      break;
    case LiveChange::kReload:
      if (beforeReload) beforeReload();
      if (!session_.loadText(location_.engineName(), text, error)) return false;
      curveElement_ = -1;
      ++generation_;
      break;
  }
  restoredSelection_ = entry.selected;
  return adopt(text, error);
}

// A pending curve change is recorded first and so becomes the newest entry, the one that this call
// takes back.
bool Project::undo(std::string& error) {
  syncCurve();
  const HistoryEntry* entry = history_.undo();
  if (!entry) {
    error = "nothing to undo";
    return false;
  }
  if (!replay(*entry, false, error)) {
    // history_.undo() has already moved the position; stepping forward again keeps the history in
    // line with the text that did not change.
    history_.redo();
    return false;
  }
  return true;
}

// Mirrors undo: when the replay fails, the position in the history is moved back again.
bool Project::redo(std::string& error) {
  syncCurve();
  const HistoryEntry* entry = history_.redo();
  if (!entry) {
    error = "nothing to redo";
    return false;
  }
  if (!replay(*entry, true, error)) {
    history_.undo();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Curves
// ---------------------------------------------------------------------------

void Project::watchCurve(int element) {
  curveElement_ = element;
  curveBaseline_.clear();
  if (element < 0 || !session_.document()) return;
  // Brings the state of the running curve into its inputs, so that the texts read below are
  // current.
  session_.writeBack(element);
  for (const char* p : kCurveInputs)
    if (auto text = session_.inputText(element, p)) curveBaseline_[p] = *text;
}

// Moves changes made in the running curve into the text as one history entry. Returns true only
// when something was recorded; callers that merely need the text up to date ignore the result.
bool Project::syncCurve() {
  if (curveElement_ < 0 || !session_.document() || size_t(curveElement_) >= text_.elements().size())
    return false;
  session_.writeBack(curveElement_);
  std::string error;
  std::string text = text_.text();
  bool changed = false;
  for (const char* p : kCurveInputs) {
    const auto now = session_.inputText(curveElement_, p);
    if (!now || curveBaseline_[p] == *now) continue;
    DocumentText current;
    // Each input is set in the text that the previous one produced: when both "data" and "loop"
    // changed, the second pass parses the result of the first, and one entry covers both.
    if (!current.read(text, error)) return false;
    const auto next = SetValue(current, curveElement_, p, *now, error);
    if (!next) return false;
    text = *next;
    curveBaseline_[p] = *now;
    changed = true;
  }
  if (!changed) return false;
  // The running curve already is the edit; undoing or redoing it loads the text.
  return record("Edit the curve of " + label(curveElement_), text_.text(), text, LiveChange{},
                text_.elements()[size_t(curveElement_)].name, error);
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

bool Project::save(const std::string& path, std::string& error) {
  // Without this, a curve change not yet in the text would be missing from the file.
  syncCurve();
  // A document from the archive has no path of its own, so it can be saved only under a given one.
  const std::string target = path.empty() ? location_.path : path;
  if (target.empty()) {
    error = location_.displayName() + " comes from the archive: give a file to save it to";
    return false;
  }
  if (!session_.save(target, text_.text(), error)) return false;
  if (target != location_.path) {
    // Messages and later saves name the new file.
    location_ = DocumentLocation{target, ""};
    std::string ignored;
    if (beforeReload) beforeReload();
    // Loads under the new name so the session uses it as well. The file is already written, so a
    // failed load does not make the save fail.
    if (session_.loadText(target, text_.text(), ignored)) {
      curveElement_ = -1;
      ++generation_;
    }
  }
  history_.markSaved();
  return true;
}

}  // namespace studio
