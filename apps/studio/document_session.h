// document_session.h - the studio's engine side: the plug-ins (loaded from a private copy of the
// plug-in directory, so that a rebuilt plug-in loads again as new code), the document, its time,
// drawing, saving, and the list of its elements.
//
// Loading never loses the picture: a document or plug-in set that fails to load is reported and
// the last good one stays. Every call that loads, draws or unloads needs the OpenGL context
// current.
#ifndef APPS_STUDIO_DOCUMENT_SESSION_H
#define APPS_STUDIO_DOCUMENT_SESSION_H

#include <string>
#include <vector>

#include "engine/fxengine.h"

namespace studio {

struct ElementRow {
  std::string type, name, clock;
  int depth = 0, line = 0;
  bool context = false;
  float start = 0, end = 0;
  FxeElement element{};  // type and name pointers are not kept: use the strings above
};

class DocumentSession {
 public:
  explicit DocumentSession(std::string pluginDirectory);
  ~DocumentSession();
  DocumentSession(const DocumentSession&) = delete;
  DocumentSession& operator=(const DocumentSession&) = delete;

  // Loads the plug-ins from a fresh copy of the plug-in directory and, when a document is loaded,
  // the document again with them at the same time. On failure (a plug-in that does not load, or
  // the document refused by the new plug-ins) the old plug-ins and document stay; `error` says why.
  bool loadPlugins(std::string& error);
  // Loads the document `path` (keeping the time). On failure the old document stays.
  bool loadDocument(const std::string& path, std::string& error);
  // Sends the document's edited state back into its source (the spline effects' keys) and writes
  // it to its file.
  bool save(std::string& error);
  // Unloads the document and the plug-ins.
  void unloadAll();

  FxeDocument* document() const { return document_; }
  const std::string& documentPath() const { return path_; }
  bool havePlugins() const { return plugins_ != nullptr; }

  // The time the next draw shows (the "main" clock; named clocks follow it by their tempo).
  void setTime(double seconds) { time_ = seconds; }
  double time() const { return time_; }
  // Draws the document at the set time into the current framebuffer; clears to black without one.
  // The music plays while `playing`; otherwise the stream players are stopped after the draw.
  void draw(bool playing);

  std::vector<ElementRow> elements() const;

 private:
  // A new private copy of the plug-in directory's "*.so" files. Returns its path or "".
  std::string copyPlugins(std::string& error);
  FxeDocument* load(const std::string& path, FxePluginSet* plugins, std::string& error);
  void moveClock(FxeDocument* document);

  std::string pluginDirectory_;
  std::string copyRoot_;  // /tmp/studio-plugins-XXXXXX
  int copies_ = 0;
  std::string pluginCopy_;  // the copy the loaded plug-ins came from
  FxePluginSet* plugins_ = nullptr;
  FxeDocument* document_ = nullptr;
  std::string path_;
  double time_ = 0;
};

}  // namespace studio

#endif  // APPS_STUDIO_DOCUMENT_SESSION_H
