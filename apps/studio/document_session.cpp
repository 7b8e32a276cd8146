// The studio's engine side; see document_session.h.
#include "document_session.h"

#include "platform/sound/sound.h"

#include <GL/gl.h>
#include <stdlib.h>

#include <filesystem>

namespace studio {

namespace fs = std::filesystem;

DocumentSession::DocumentSession(std::string pluginDirectory) : pluginDirectory_(std::move(pluginDirectory)) {
  // The plug-ins load from private copies, where their run path does not reach the project's
  // shared libraries; the studio links those itself (the file library, the engine, the sound
  // layer), so that they are in the process already. This call keeps the sound layer linked.
  (void)fxs_version();
}

DocumentSession::~DocumentSession() {
  unloadAll();
  std::error_code ec;
  if (!copyRoot_.empty()) fs::remove_all(copyRoot_, ec);
}

void DocumentSession::unloadAll() {
  fxe_unload_document(document_);
  document_ = nullptr;
  fxe_unload_plugins(plugins_);
  plugins_ = nullptr;
}

std::string DocumentSession::copyPlugins(std::string& error) {
  std::error_code ec;
  if (copyRoot_.empty()) {
    std::string pattern = (fs::temp_directory_path(ec) / "studio-plugins-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      error = "can't make a directory for the plug-ins: " + pattern;
      return "";
    }
    copyRoot_ = pattern;
  }
  const fs::path copy = fs::path(copyRoot_) / std::to_string(++copies_);
  fs::create_directories(copy, ec);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(pluginDirectory_, ec)) {
    if (entry.path().extension() != ".so") continue;
    fs::copy_file(entry.path(), copy / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = "can't copy the plug-in " + entry.path().string() + ": " + ec.message();
      fs::remove_all(copy, ec);
      return "";
    }
    ++count;
  }
  if (ec || count == 0) {
    error = "no plug-ins in " + pluginDirectory_ + (ec ? ": " + ec.message() : "");
    fs::remove_all(copy, ec);
    return "";
  }
  return copy.string();
}

void DocumentSession::moveClock(FxeDocument* document) {
  if (fxe_clock_seconds(document, "main") != time_) fxe_set_clock_time(document, "main", time_);
}

FxeDocument* DocumentSession::load(const std::string& path, FxePluginSet* plugins, std::string& error) {
  FxeDocument* d = fxe_load_document(path.c_str(), plugins);
  if (!d) {
    error = fxe_last_error();
    return nullptr;
  }
  moveClock(d);
  return d;
}

bool DocumentSession::loadPlugins(std::string& error) {
  const std::string copy = copyPlugins(error);
  if (copy.empty()) return false;
  std::error_code ec;
  FxePluginSet* plugins = fxe_load_plugins(copy.c_str());
  if (!plugins) {
    // Name the author's files, not the private copies.
    error = fxe_last_error();
    for (size_t at; (at = error.find(copy)) != std::string::npos;) error.replace(at, copy.size(), pluginDirectory_);
    fs::remove_all(copy, ec);
    return false;
  }
  FxeDocument* d = nullptr;
  if (document_) {
    d = load(path_, plugins, error);
    if (!d) {
      fxe_unload_plugins(plugins);
      fs::remove_all(copy, ec);
      return false;
    }
  }
  fxe_unload_document(document_);
  fxe_unload_plugins(plugins_);
  if (!pluginCopy_.empty()) fs::remove_all(pluginCopy_, ec);
  plugins_ = plugins;
  pluginCopy_ = copy;
  document_ = d;
  return true;
}

bool DocumentSession::loadDocument(const std::string& path, std::string& error) {
  if (!plugins_) {
    error = "no plug-ins loaded";
    return false;
  }
  FxeDocument* d = load(path, plugins_, error);
  if (!d) return false;
  fxe_unload_document(document_);
  document_ = d;
  path_ = path;
  return true;
}

bool DocumentSession::save(std::string& error) {
  if (!document_) {
    error = "no document to save";
    return false;
  }
  if (!fxe_save_document(document_, nullptr)) {
    error = fxe_last_error();
    return false;
  }
  return true;
}

void DocumentSession::draw(bool playing) {
  if (!document_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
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
    if (!fxe_element(document_, i, &r.element)) break;
    r.type = r.element.type;
    r.name = r.element.name;
    r.clock = r.element.clock;
    r.depth = r.element.depth;
    r.line = r.element.line;
    r.context = r.element.context != 0;
    r.start = r.element.start;
    r.end = r.element.end;
    r.element.type = r.element.name = nullptr;
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace studio
