// The exports of one plug-in linked statically into the web program. The plug-in's target
// renames every qfx* export, FxPluginFactory and fxDefinitionDocument with its name as a prefix
// (plugins/web/CMakeLists.txt), so that several plug-ins live in one program; this file compiles
// the kit's exports under those names and adds the lookup the engine binds them through
// (vintra/fxengine_static.h), under the name FX_STATIC_LOOKUP.
#include "sdk/frame/exports.cpp"

#include <cstring>

FX_EXPORT void* FX_STATIC_LOOKUP(const char* name) {
  struct Entry {
    const char* name;
    void* address;
  };
  // The names as the engine asks for them: the macros rename the functions, not the strings.
  const Entry entries[] = {
      {"qfxGetInfo", reinterpret_cast<void*>(&qfxGetInfo)},
      {"qfxCreate", reinterpret_cast<void*>(&qfxCreate)},
      {"qfxInit", reinterpret_cast<void*>(&qfxInit)},
      {"qfxProperty", reinterpret_cast<void*>(&qfxProperty)},
      {"qfxRender", reinterpret_cast<void*>(&qfxRender)},
      {"qfxStart", reinterpret_cast<void*>(&qfxStart)},
      {"qfxStop", reinterpret_cast<void*>(&qfxStop)},
      {"qfxDispose", reinterpret_cast<void*>(&qfxDispose)},
      {"qfxMessage", reinterpret_cast<void*>(&qfxMessage)},
      {"qfxPostRender", reinterpret_cast<void*>(&qfxPostRender)},
      {"qfxStateReach", reinterpret_cast<void*>(&qfxStateReach)},
      {"qfxInterfaceVersion", reinterpret_cast<void*>(&qfxInterfaceVersion)},
  };
  for (const Entry& e : entries)
    if (name && std::strcmp(e.name, name) == 0) return e.address;
  return nullptr;  // the editor exports: the web build has no editors
}
