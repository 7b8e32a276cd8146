// The studio's engine side; see document_session.h.
#include "document_session.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/sound/sound.h"

namespace studio {

// ---------------------------------------------------------------------------
// Property and type facts
// ---------------------------------------------------------------------------

namespace {
// A case-sensitive search for part of a text. The wording of a plug-in's property descriptions
// therefore decides which properties count as formulas or as multi-line.
bool Mentions(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}
}  // namespace

bool PropertyInfo::formula() const { return type == "string" && Mentions(description, "formula"); }

bool PropertyInfo::multiLine() const {
  if (type != "string") return false;
  for (const char* word :
       {"formula", "script", "key", "text", "commands", "description", "grammar", "table"})
    if (Mentions(description, word)) return true;
  return name == "data" || name == "script" || name == "text";
}

bool PropertyInfo::fileName() const { return type == "image" || type == "resource"; }

bool PropertyInfo::linkOnly() const {
  static const char* const kPointerTypes[] = {"geom",         "float-grid", "float-array",
                                              "vector-array", "rgba-array", "trivertexarray",
                                              "viopixmap"};
  for (const char* t : kPointerTypes)
    if (type == t) return true;
  return false;
}

std::vector<std::string> PropertyInfo::enumNames() const {
  std::vector<std::string> names;
  // The prefix test comes first and guarantees a non-empty string, which back() requires.
  if (type.rfind("enum(", 0) != 0 || type.back() != ')') return names;
  // 5 is the length of "enum(", and 6 adds the closing bracket: "enum(add,blend)" has 15
  // characters, of which the 9 of "add,blend" remain.
  std::string inner = type.substr(5, type.size() - 6);
  size_t p = 0;
  // The "<=" lets an empty name after a trailing comma through: "enum(a,)" gives "a" and "".
  // Spaces around the commas stay part of the names.
  while (p <= inner.size()) {
    const size_t comma = inner.find(',', p);
    names.push_back(inner.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
    if (comma == std::string::npos) break;
    p = comma + 1;
  }
  return names;
}

// The result points into `inputs` and is good only as long as that vector is unchanged; a new
// catalogue from readCatalogue replaces it.
const PropertyInfo* TypeInfo::input(const std::string& n) const {
  for (const PropertyInfo& p : inputs)
    if (p.name == n) return &p;
  return nullptr;
}

const PropertyInfo* TypeInfo::output(const std::string& n) const {
  for (const PropertyInfo& p : outputs)
    if (p.name == n) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

DocumentSession::DocumentSession(std::string pluginDirectory)
    : pluginDirectory_(std::move(pluginDirectory)) {
  // The plug-ins load from private copies, where their run path does not reach the project's
  // shared libraries; the studio links those itself (the file library, the engine, the sound
  // layer), so that they are in the process already. This call keeps the sound layer linked.
  (void)fxs_version();
  // A typo in the document must not end the studio: the two faults that end the player are
  // load errors here.
  fxe_set_fault_mode(FXE_FAULTS_REPORTED);
  // Effects that show the music read the sound layer's latest mix.
  fxe_set_sound_tap(
      [](float* samples, int frames, void*) { return int(fxs_recent_mix(samples, frames)); },
      nullptr);
}

DocumentSession::~DocumentSession() { unloadAll(); }

// The order matters: the document was built with the plug-in set and the set was loaded from the
// private copy, so each goes before what it rests on.
void DocumentSession::unloadAll() {
  fxe_unload_document(document_);
  document_ = nullptr;
  fxe_unload_plugins(plugins_);
  plugins_ = nullptr;
  copies_.discard(pluginCopy_);
  pluginCopy_.clear();
}

// The session's time_ is the reference and the document's main clock follows it; a clock that
// already agrees is left alone.
void DocumentSession::moveClock(FxeDocument* document) {
  if (fxe_clock_seconds(document, "main") != time_) fxe_set_clock_time(document, "main", time_);
}

FxeDocument* DocumentSession::load(const std::string& name, const std::string& text,
                                   FxePluginSet* plugins, std::string& error) {
  FxeDocument* d = fxe_load_document_text(name.c_str(), text.data(), text.size(), plugins);
  if (!d) {
    error = fxe_last_error();
    return nullptr;
  }
  // A new document starts at the session's time, so a reload in the middle of the demo goes on
  // from the same moment. The caller owns the result and has to unload it.
  moveClock(d);
  return d;
}

void DocumentSession::readCatalogue() {
  types_.clear();
  const int n = fxe_type_count(plugins_);
  for (int i = 0; i < n; ++i) {
    FxeTypeInfo t;
    if (!fxe_type_info(plugins_, i, &t)) continue;
    TypeInfo info{t.name, t.library, t.description, t.compatible, t.provides, t.context != 0,
                  {},     {}};
    // One index runs over both kinds, inputs first: with 3 inputs and 2 outputs, 0 to 2 are inputs
    // and 3 to 4 are outputs.
    for (int k = 0; k < t.inputs + t.outputs; ++k) {
      FxePropertyInfo p;
      if (!fxe_type_property(plugins_, i, k, &p)) continue;
      PropertyInfo prop{p.name, p.section, p.type, p.description, std::nullopt, p.number};
      if (p.defaultText) prop.defaultText = p.defaultText;
      (k < t.inputs ? info.inputs : info.outputs).push_back(std::move(prop));
    }
    types_.push_back(std::move(info));
  }
  // type() searches this list by halves and depends on the order by name.
  std::sort(types_.begin(), types_.end(),
            [](const TypeInfo& a, const TypeInfo& b) { return a.name < b.name; });
}

// The new plug-ins, and the open document loaded again with them, are complete before anything old
// is released. Each failure discards only the new parts, so a broken build leaves the running
// document and its plug-ins in place.
bool DocumentSession::loadPlugins(std::string& error) {
  const std::string copy = copies_.copy(pluginDirectory_, error);
  if (copy.empty()) return false;
  FxePluginSet* plugins = fxe_load_plugins(copy.c_str());
  if (!plugins) {
    // Name the author's files, not the private copies.
    error = fxe_last_error();
    for (size_t at; (at = error.find(copy)) != std::string::npos;)
      error.replace(at, copy.size(), pluginDirectory_);
    copies_.discard(copy);
    return false;
  }
  FxeDocument* d = nullptr;
  // The document is rebuilt from the text kept in text_, because the loaded one is tied to the old
  // set. If that text does not load with the new plug-ins, the whole exchange is called off.
  if (document_) {
    d = load(name_, text_, plugins, error);
    if (!d) {
      fxe_unload_plugins(plugins);
      copies_.discard(copy);
      return false;
    }
  }
  // Same order as in unloadAll: document, then set, then files. The members are switched only
  // after this, and readCatalogue needs plugins_ to be the new set already.
  fxe_unload_document(document_);
  fxe_unload_plugins(plugins_);
  copies_.discard(pluginCopy_);
  plugins_ = plugins;
  pluginCopy_ = copy;
  document_ = d;
  readCatalogue();
  return true;
}

bool DocumentSession::loadText(const std::string& name, const std::string& text,
                               std::string& error) {
  if (!plugins_) {
    error = "no plug-ins loaded";
    return false;
  }
  // The old document is given up only once the new one has loaded, so a text with an error leaves
  // the last good picture running. name_ and text_ change together with it.
  FxeDocument* d = load(name, text, plugins_, error);
  if (!d) return false;
  fxe_unload_document(document_);
  document_ = d;
  name_ = name;
  text_ = text;
  return true;
}

bool DocumentSession::check(const std::string& text, std::string& error) const {
  if (!plugins_) {
    error = "no plug-ins loaded";
    return false;
  }
  // The text is judged against the loaded plug-ins without replacing the running document;
  // messages carry the name of the document loaded last.
  if (fxe_check_document_text(name_.c_str(), text.data(), text.size(), plugins_)) return true;
  error = fxe_last_error();
  return false;
}

bool DocumentSession::save(const std::string& path, const std::string& text, std::string& error) {
  if (!document_) {
    error = "no document to save";
    return false;
  }
  // Every curve in its written form first: Save's own write-back then changes nothing, and the
  // file gets the studio's text, where only what the author changed differs.
  fxe_write_back(document_, -1);
  // If the engine refuses the text, the second call is not made and nothing is written to `path`.
  if (!fxe_set_document_source(document_, text.data(), text.size()) ||
      !fxe_save_document(document_, path.c_str())) {
    error = fxe_last_error();
    return false;
  }
  // Updated only after a successful write. This is the text loadPlugins loads again, so it has to
  // follow what was saved.
  text_ = text;
  return true;
}

// ---------------------------------------------------------------------------
// The running document
// ---------------------------------------------------------------------------

bool DocumentSession::setInput(int element, const std::string& property, const std::string& text,
                               std::string& error) {
  if (fxe_set_input_text(document_, element, property.c_str(), text.c_str())) return true;
  error = fxe_last_error();
  return false;
}

bool DocumentSession::setTiming(int element, float start, float end, std::string& error) {
  if (fxe_set_element_timing(document_, element, start, end)) return true;
  error = fxe_last_error();
  return false;
}

std::optional<std::string> DocumentSession::inputText(int element,
                                                      const std::string& property) const {
  const char* text = fxe_input_text(document_, element, property.c_str());
  // Null from the engine becomes "nothing", which keeps it apart from an input whose text is
  // empty.
  if (!text) return std::nullopt;
  return std::string(text);
}

void DocumentSession::writeBack(int element) { fxe_write_back(document_, element); }

std::string DocumentSession::fault() const { return fxe_document_fault(document_); }

const TypeInfo* DocumentSession::type(const std::string& name) const {
  const auto it =
      std::lower_bound(types_.begin(), types_.end(), name,
                       [](const TypeInfo& t, const std::string& n) { return t.name < n; });
  // lower_bound gives the first name not below the wanted one, which may be a different name,
  // hence the comparison. The pointer goes stale when the catalogue is read again.
  return it != types_.end() && it->name == name ? &*it : nullptr;
}

void DocumentSession::draw(bool playing) {
  // Without a document the frame is still cleared to black, so that no earlier picture stays on
  // the screen.
  if (!document_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  // The clock is moved before the draw, so the frame shows the session's time.
  moveClock(document_);
  fxe_draw(document_);
  // Paused: a stream player that this draw started falls silent again at once, and starts in
  // step with the picture at the first draw after Play.
  if (!playing) fxe_stop_streams(document_);
}

std::vector<ElementRow> DocumentSession::elements() const {
  std::vector<ElementRow> rows;
  const int n = fxe_element_count(document_);
  for (int i = 0; i < n; ++i) {
    ElementRow r;
    // The row's index is the element number used by setInput, setTiming and inputText. Stopping at
    // a failure, rather than skipping the element, keeps the two in step.
    if (!fxe_element(document_, i, &r.element)) break;
    r.type = r.element.type;
    r.name = r.element.name;
    r.clock = r.element.clock;
    r.depth = r.element.depth;
    r.line = r.element.line;
    r.context = r.element.context != 0;
    r.start = r.element.start;
    r.end = r.element.end;
    // These pointers belong to the engine's document, while a row may outlive it. Their texts were
    // copied into the row above, and clearing them prevents later use through `element`.
    r.element.type = r.element.name = nullptr;
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace studio
