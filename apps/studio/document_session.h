// document_session.h - the studio's engine side: the plug-ins (loaded from private copies, so
// that a rebuilt plug-in loads again as new code), the document loaded from the studio's text,
// its time, drawing, the catalogue of types, and the engine calls that edits and saving need.
//
// Loading never loses the picture: a document or plug-in set that fails to load is reported and
// the last good one stays. Faults that would end the player (a formula that does not parse, an
// unknown scene chunk) are load errors here (fxe_set_fault_mode). Every call that loads, draws
// or unloads needs the OpenGL context current.
#ifndef APPS_STUDIO_DOCUMENT_SESSION_H
#define APPS_STUDIO_DOCUMENT_SESSION_H

#include <optional>
#include <string>
#include <vector>

#include "vintra/fxengine.h"
#include "plugin_copies.h"

namespace studio {

struct ElementRow {
  std::string type, name, clock;
  int depth = 0, line = 0;
  bool context = false;
  float start = 0, end = 0;
  FxeElement element{};  // type and name pointers are not kept: use the strings above
};

struct PropertyInfo {
  std::string name, section, type, description;  // type as declared: "float", "enum(a,b)", ...
  std::optional<std::string> defaultText;
  int number = 0;
  bool formula() const;    // a text the formula language reads
  bool multiLine() const;  // a formula, script or key text: edited in several lines
  bool fileName() const;   // image and resource values: file names
  bool linkOnly() const;   // pointer values (geom, grids, arrays): only links
  std::vector<std::string> enumNames() const;  // of an enum type
};

struct TypeInfo {
  std::string name, library, description, compatible, provides;
  bool context = false;
  std::vector<PropertyInfo> inputs, outputs;
  const PropertyInfo* input(const std::string& name) const;
  const PropertyInfo* output(const std::string& name) const;
};

class DocumentSession {
 public:
  explicit DocumentSession(std::string pluginDirectory);
  ~DocumentSession();
  DocumentSession(const DocumentSession&) = delete;
  DocumentSession& operator=(const DocumentSession&) = delete;

  // Loads the plug-ins from a fresh copy of the plug-in directory and, when a document is loaded,
  // the document again from its text with them, at the same time. On failure (a plug-in that does
  // not load, or the document refused by the new plug-ins) the old plug-ins and document stay;
  // `error` says why.
  bool loadPlugins(std::string& error);
  // Loads a document from `text`, named `name` in messages (keeping the time). On failure the old
  // document stays.
  bool loadText(const std::string& name, const std::string& text, std::string& error);
  // Checks a text as a load would, without loading it.
  bool check(const std::string& text, std::string& error) const;
  // Writes `text` to `path` through the engine's Save, with the curves of every effect written
  // back first so that Save finds nothing more to change: the file holds `text` exactly.
  bool save(const std::string& path, const std::string& text, std::string& error);
  // Unloads the document and the plug-ins.
  void unloadAll();

  FxeDocument* document() const { return document_; }
  const std::string& documentName() const { return name_; }
  const std::string& documentText() const { return text_; }
  bool havePlugins() const { return plugins_ != nullptr; }
  const std::string& pluginDirectory() const { return pluginDirectory_; }

  // The engine's calls on the running document (false with the engine's message).
  bool setInput(int element, const std::string& property, const std::string& text,
                std::string& error);
  bool setTiming(int element, float start, float end, std::string& error);
  // The input's current value as text (after fxe_write_back for curves); nothing for an unknown
  // one.
  std::optional<std::string> inputText(int element, const std::string& property) const;
  void writeBack(int element);
  // The first fault met while drawing ("" for none): the element is switched off.
  std::string fault() const;

  // The types of the loaded plug-ins, by name; null for an unknown name.
  const TypeInfo* type(const std::string& name) const;
  const std::vector<TypeInfo>& types() const { return types_; }

  // The time the next draw shows (the "main" clock; named clocks follow it by their tempo).
  void setTime(double seconds) { time_ = seconds; }
  double time() const { return time_; }
  // Draws the document at the set time into the current framebuffer; clears to black without one.
  // The music plays while `playing`; otherwise the stream players are stopped after the draw.
  void draw(bool playing);

  std::vector<ElementRow> elements() const;

 private:
  FxeDocument* load(const std::string& name, const std::string& text, FxePluginSet* plugins,
                    std::string& error);
  void moveClock(FxeDocument* document);
  void readCatalogue();

  std::string pluginDirectory_;
  PluginCopies copies_;
  std::string pluginCopy_;  // the copy the loaded plug-ins came from
  FxePluginSet* plugins_ = nullptr;
  FxeDocument* document_ = nullptr;
  std::string name_, text_;  // of the loaded document
  std::vector<TypeInfo> types_;
  double time_ = 0;
};

}  // namespace studio

#endif  // APPS_STUDIO_DOCUMENT_SESSION_H
