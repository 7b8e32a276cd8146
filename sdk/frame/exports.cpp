// The qfx* exports every plug-in carries: the ten of the interface, which forward to the effect's
// virtual operations, keep exceptions from crossing the boundary and name the effect's host
// record for the time of the call (vintra/engine_notes.h), and qfxInterfaceVersion. The factory
// table and the definition document are the plug-in's own.
#include <sys/resource.h>

#include <cstdio>
#include <new>

#include "vintra/debug.h"
#include "vintra/definitions.h"
#include "vintra/effectbase.h"
#include "vintra/engine_notes.h"
#include "vintra/version.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
fx::EffectBase* Self(QfxEffect* effect) { return reinterpret_cast<fx::EffectBase*>(effect); }

// Memory ran out during an init: say how much address space the process holds and may hold, as
// the failed request's own size is not known here. Written without allocating.
void NoteOutOfMemory() {
  char text[200];
  unsigned long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const unsigned long long used = pages * 4096ull >> 20;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    std::snprintf(text, sizeof text,
                  "out of memory (%llu MiB of address space in use, the limit is %llu MiB)", used,
                  static_cast<unsigned long long>(limit.rlim_cur >> 20));
  else
    std::snprintf(text, sizeof text, "out of memory (%llu MiB of address space in use)", used);
  fx::NoteInitFailure(text);
}
}  // namespace

FX_EXPORT uint32_t qfxInterfaceVersion(void) { return VINTRA_PLUGIN_INTERFACE_VERSION; }

FX_EXPORT const char* qfxGetInfo(void) { return fxDefinitionDocument; }

FX_EXPORT QfxEffect* qfxCreate(const char* type) {
  return reinterpret_cast<QfxEffect*>(fx::CreateFromFactory(FxPluginFactory(), type));
}

FX_EXPORT int32_t qfxInit(QfxEffect* effect, FxHostServices* host) {
  fx::DebugPrint("mainfxDLL: about to call init\n");
  fx::HostScope scope(host);
  try {
    // Stored before init, so that the later calls name the host even for an effect whose own
    // init does not store it.
    Self(effect)->host = host;
    return Self(effect)->init(host);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory();
    return 0;
  } catch (...) {
    fx::NoteInitFailure("an unexpected error");
    return 0;
  }
}

FX_EXPORT int32_t qfxProperty(QfxEffect* effect, int32_t kind, uint32_t index, void* record) {
  try {
    Self(effect)->bind(kind, index, record);
    return 1;
  } catch (...) {
    return 0;
  }
}

FX_EXPORT int32_t qfxRender(QfxEffect* effect, float time, int32_t unused) {
  fx::HostScope scope(Self(effect)->host);
  try {
    return Self(effect)->render(time, unused);
  } catch (...) {
    return 0;
  }
}

FX_EXPORT int32_t qfxStart(QfxEffect* effect) {
  fx::HostScope scope(Self(effect)->host);
  try {
    Self(effect)->start();
  } catch (...) {
  }
  return 0;
}

FX_EXPORT int32_t qfxStop(QfxEffect* effect) {
  fx::HostScope scope(Self(effect)->host);
  try {
    Self(effect)->stop();
  } catch (...) {
  }
  return 0;
}

FX_EXPORT void qfxDispose(QfxEffect* effect) { delete Self(effect); }

FX_EXPORT int32_t qfxMessage(QfxEffect* effect, int32_t code, int32_t parameter) {
  fx::HostScope scope(Self(effect)->host);
  try {
    Self(effect)->message(code, parameter);
  } catch (...) {
  }
  return 0;
}

FX_EXPORT int32_t qfxStateReach(QfxEffect* effect, FxStateReach* reach) {
  if (!effect || !reach) return 0;
  fx::HostScope scope(Self(effect)->host);
  try {
    return Self(effect)->stateReach(reach) ? 1 : 0;
  } catch (...) {
  }
  return 0;
}

FX_EXPORT int32_t qfxPostRender(QfxEffect* effect) {
  fx::HostScope scope(Self(effect)->host);
  try {
    Self(effect)->postRender();
  } catch (...) {
  }
  return 0;
}
