#include "plugin_library.h"

#include <dlfcn.h>

namespace fxtest {

std::string pluginDirectory() { return FX_PLUGIN_DIR; }

PluginLibrary::PluginLibrary(const std::string& name) : QfxExports{} {
  std::string path = pluginDirectory() + "/" + name + ".so";
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    error_ = path + ": " + (e ? e : "cannot load");
    return;
  }
  qfxBindExports(*this, [this](const char* exportName) { return symbol(exportName); });
}

PluginLibrary::~PluginLibrary() {
  if (handle_) dlclose(handle_);
}

void* PluginLibrary::symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

PluginLibrary& mainfx() {
  static PluginLibrary library("mainfx");
  return library;
}
PluginLibrary& morefx() {
  static PluginLibrary library("morefx");
  return library;
}
PluginLibrary& extrafx() {
  static PluginLibrary library("extrafx");
  return library;
}

}  // namespace fxtest
