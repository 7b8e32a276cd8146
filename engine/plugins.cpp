// Plug-in sets: every "*.so" of one or more directories opened, its exports
// bound by name and its definition document read into the set's catalogue.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine_internal.h"
#include "vintra/fxengine_static.h"
#include "libs/loadable/loadable_length.h"

namespace fxe {
namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A plug-in built for another major version of the interface is refused; one without
// qfxInterfaceVersion was built for 1.0. A later minor version is taken: such a plug-in checks
// the host-services entries it needs for null.
bool CheckInterfaceVersion(const Library& lib, std::string& error) {
  const uint32_t built =
      lib.interfaceVersion ? lib.interfaceVersion() : VINTRA_PLUGIN_INTERFACE_PACK(1, 0);
  if (VINTRA_PLUGIN_INTERFACE_MAJOR_OF(built) == VINTRA_PLUGIN_INTERFACE_MAJOR) return true;
  error = lib.path + ": built for plug-in interface " +
          std::to_string(VINTRA_PLUGIN_INTERFACE_MAJOR_OF(built)) + ".x, this engine speaks " +
          std::to_string(VINTRA_PLUGIN_INTERFACE_MAJOR) + "." +
          std::to_string(VINTRA_PLUGIN_INTERFACE_MINOR);
  return false;
}

// The plug-ins linked into the program (FX_STATIC_PLUGINS builds).
const FxeStaticPlugin* gStaticPlugins = nullptr;
int gStaticPluginCount = 0;

#ifdef FX_STATIC_PLUGINS
bool OpenLibrary(Library& lib, std::string& error) {
  for (int i = 0; i < gStaticPluginCount; ++i) {
    if (lib.file != gStaticPlugins[i].file) continue;
    const FxeExportLookup lookup = gStaticPlugins[i].lookup;
    if (const char* missing = qfxBindExports(lib, lookup)) {
      error = lib.path + ": lacks the export '" + std::string(missing) + "'";
      return false;
    }
    return CheckInterfaceVersion(lib, error);
  }
  error = lib.path + ": is not linked into this program";
  return false;
}
#else
bool OpenLibrary(Library& lib, std::string& error) {
  // The loader maps a cut file without complaint and the process dies (SIGBUS) on the first
  // page past its end: the length its headers declare is checked first.
  const std::string cut = loadable::TruncationReason(lib.path);
  if (!cut.empty()) {
    error = lib.path + ": does not load: " + cut;
    return false;
  }
  dlerror();
  lib.handle = dlopen(lib.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* why = dlerror();
    error = lib.path + ": does not load: " + (why ? why : "unknown reason");
    return false;
  }
  const char* missing =
      qfxBindExports(lib, [&lib](const char* name) { return dlsym(lib.handle, name); });
  if (missing) {
    error = lib.path + ": lacks the export '" + std::string(missing) + "'";
    return false;
  }
  return CheckInterfaceVersion(lib, error);
}
#endif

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

namespace fxe {
namespace {

// The "*.so" files of one directory, sorted so that the order does not depend on the file
// system. False with the reason in `error` when the directory cannot be read.
bool ListLibraries(const std::string& directory, std::vector<std::string>& files,
                   std::string& error) {
#ifdef FX_STATIC_PLUGINS
  (void)directory;
  (void)error;
  for (int i = 0; i < gStaticPluginCount; ++i) files.push_back(gStaticPlugins[i].file);
  return true;
#endif
  DIR* dir = opendir(directory.c_str());
  if (!dir) {
    error = directory + ": " + std::strerror(errno);
    return false;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 3 && EndsWith(name, ".so")) files.push_back(name);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  return true;
}

}  // namespace
}  // namespace fxe

FXE_EXPORT void fxe_register_static_plugins(const FxeStaticPlugin* plugins, int count) {
  fxe::gStaticPlugins = plugins;
  fxe::gStaticPluginCount = plugins && count > 0 ? count : 0;
}

FXE_EXPORT FxePluginSet* fxe_load_plugin_dirs(const char* const* directories, int count) {
  if (!directories || count < 1) {
    fxe::SetError("fxe_load_plugins: no directory given");
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    if (!directories[i]) {
      fxe::SetError("fxe_load_plugins: no directory given");
      return nullptr;
    }
  }
  auto set = std::make_unique<FxePluginSet>();
  std::vector<std::string> names;
  std::vector<std::string> supplied;  // file names an earlier directory already loaded
  for (int d = 0; d < count; ++d) {
    std::vector<std::string> files;
    std::string error;
    if (!fxe::ListLibraries(directories[d], files, error)) {
      fxe::CloseLibraries(set.get());
      fxe::SetError(error);
      return nullptr;
    }
    std::string base = directories[d];
    if (!base.empty() && base.back() != '/') base += '/';
    for (const std::string& file : files) {
      // As on a search path: the first directory that has a file name supplies it.
      if (std::find(supplied.begin(), supplied.end(), file) != supplied.end()) continue;
      Library lib;
      lib.file = file;
      lib.path = base + file;
#ifndef FX_STATIC_PLUGINS
      struct stat info;
      if (stat(lib.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
#endif
      supplied.push_back(file);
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
  }
  return set.release();
}

FXE_EXPORT FxePluginSet* fxe_load_plugins(const char* directory) {
  if (!directory) {
    fxe::SetError("fxe_load_plugins: no directory given");
    return nullptr;
  }
  return fxe_load_plugin_dirs(&directory, 1);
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
