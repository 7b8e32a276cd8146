/*
 * Opens a plug-in from the build's plug-in directory and looks up its exports by name, with one
 * shared instance per known plug-in, loaded on first use.
 */
#include "plugin_library.h"

#include <dlfcn.h>

namespace fxtest {

std::string PluginDirectory() { return FX_PLUGIN_DIR; }

PluginLibrary::PluginLibrary(const std::string& name) : QfxExports{} {
  std::string path = PluginDirectory() + "/" + name + ".so";
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    error_ = path + ": " + (e ? e : "cannot load");
    return;
  }
  // Binding goes through symbol(), which needs handle_ already set; after a failed load the
  // exports keep their zeroed values.
  qfxBindExports(*this, [this](const char* exportName) { return symbol(exportName); });
}

PluginLibrary::~PluginLibrary() {
  if (handle_) dlclose(handle_);
}

void* PluginLibrary::symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

PluginLibrary& Mainfx() {
  static PluginLibrary library("mainfx");
  return library;
}
PluginLibrary& Morefx() {
  static PluginLibrary library("morefx");
  return library;
}
PluginLibrary& Extrafx() {
  static PluginLibrary library("extrafx");
  return library;
}
PluginLibrary& Shaderfx() {
  static PluginLibrary library("shaderfx");
  return library;
}

}  // namespace fxtest
