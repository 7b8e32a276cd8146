// Plug-in sets: every "*.so" of a directory opened, its exports bound by
// name and its definition document read into the set's catalogue.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine.h"

#define FXE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fxe {
namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool OpenLibrary(Library& lib, std::string& error) {
  dlerror();
  lib.handle = dlopen(lib.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* why = dlerror();
    error = lib.path + ": does not load: " + (why ? why : "unknown reason");
    return false;
  }
  const char* missing =
      qfxBindExports(lib, [&lib](const char* name) { return dlsym(lib.handle, name); });
  if (missing) error = lib.path + ": lacks the export '" + std::string(missing) + "'";
  return missing == nullptr;
}

void CloseLibraries(FxePluginSet* set) {
  for (Library& lib : set->libraries) {
    if (lib.handle) dlclose(lib.handle);
    lib.handle = nullptr;
  }
}

}  // namespace

void ReleasePluginSet(FxePluginSet* set) {
  CloseLibraries(set);
  delete set;
}

}  // namespace fxe

using fxe::Library;

FXE_EXPORT FxePluginSet* fxe_load_plugins(const char* directory) {
  if (!directory) {
    fxe::SetError("fxe_load_plugins: no directory given");
    return nullptr;
  }
  DIR* dir = opendir(directory);
  if (!dir) {
    fxe::SetError(std::string(directory) + ": " + std::strerror(errno));
    return nullptr;
  }
  std::vector<std::string> files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 3 && fxe::EndsWith(name, ".so")) files.push_back(name);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());  // a stable order, whatever the file system's

  auto set = std::make_unique<FxePluginSet>();
  set->directory = directory;
  std::string base = directory;
  if (!base.empty() && base.back() != '/') base += '/';
  std::vector<std::string> names;
  for (const std::string& file : files) {
    Library lib;
    lib.file = file;
    lib.path = base + file;
    struct stat info;
    if (stat(lib.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::string error;
    const bool opened = fxe::OpenLibrary(lib, error);
    set->libraries.push_back(lib);  // closed with the set, also on failure
    names.push_back(lib.path);
    if (!opened) {
      fxe::CloseLibraries(set.get());
      fxe::SetError(error);
      return nullptr;
    }
    const char* text = lib.getInfo();
    if (!text) {
      fxe::CloseLibraries(set.get());
      fxe::SetError(lib.path + ": has no definition document");
      return nullptr;
    }
    const int index = static_cast<int>(set->libraries.size()) - 1;
    if (!fxe::ReadDefinitions(text, index, set->catalogue, error, names)) {
      fxe::CloseLibraries(set.get());
      fxe::SetError(lib.path + ": definition document: " + error);
      return nullptr;
    }
  }
  return set.release();
}

FXE_EXPORT void fxe_unload_plugins(FxePluginSet* plugins) {
  if (!plugins) return;
  // Closing a library under living effects would leave their code unmapped:
  // the set goes when its last document does.
  if (plugins->documents > 0) {
    plugins->released = true;
    return;
  }
  fxe::ReleasePluginSet(plugins);
}
