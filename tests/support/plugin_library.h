// plugin_library.h - loads a real effect plug-in for tests and binds its exports.
#ifndef TESTS_SUPPORT_PLUGIN_LIBRARY_H
#define TESTS_SUPPORT_PLUGIN_LIBRARY_H

#include <string>

#include "vintra/qfx.h"

namespace fxtest {

// The directory the build puts the plug-ins in (build/bin/effects).
std::string PluginDirectory();

// dlopens <PluginDirectory()>/<name>.so and binds every export by name into
// the QfxExports fields; exports the library lacks stay null. The library is
// closed on destruction.
class PluginLibrary : public QfxExports {
 public:
  explicit PluginLibrary(const std::string& name);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // The address of any exported symbol, or null.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The plug-ins are loaded once per test program and kept for its lifetime.
PluginLibrary& Mainfx();
PluginLibrary& Morefx();
PluginLibrary& Extrafx();
PluginLibrary& Shaderfx();

}  // namespace fxtest
#endif
