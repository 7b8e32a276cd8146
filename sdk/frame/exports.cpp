// The ten qfx* exports every plug-in carries. They forward to the effect's
// virtual operations and keep exceptions from crossing the boundary. The
// factory table and the definition document are the plug-in's own.
#include "vintra/debug.h"
#include "vintra/effectbase.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

extern const char fxDefinitionDocument[];

namespace {
fx::EffectBase* Self(QfxEffect* effect) { return reinterpret_cast<fx::EffectBase*>(effect); }
}  // namespace

FX_EXPORT const char* qfxGetInfo(void) { return fxDefinitionDocument; }

FX_EXPORT QfxEffect* qfxCreate(const char* type) {
  return reinterpret_cast<QfxEffect*>(fx::CreateFromFactory(FxPluginFactory(), type));
}

FX_EXPORT int32_t qfxInit(QfxEffect* effect, FxHostServices* host) {
  fx::DebugPrint("mainfxDLL: about to call init\n");
  try {
    return Self(effect)->init(host);
  } catch (...) {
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
  try {
    return Self(effect)->render(time, unused);
  } catch (...) {
    return 0;
  }
}

FX_EXPORT int32_t qfxStart(QfxEffect* effect) {
  try {
    Self(effect)->start();
  } catch (...) {
  }
  return 0;
}

FX_EXPORT int32_t qfxStop(QfxEffect* effect) {
  try {
    Self(effect)->stop();
  } catch (...) {
  }
  return 0;
}

FX_EXPORT void qfxDispose(QfxEffect* effect) { delete Self(effect); }

FX_EXPORT int32_t qfxMessage(QfxEffect* effect, int32_t code, int32_t parameter) {
  try {
    Self(effect)->message(code, parameter);
  } catch (...) {
  }
  return 0;
}

FX_EXPORT int32_t qfxPostRender(QfxEffect* effect) {
  try {
    Self(effect)->postRender();
  } catch (...) {
  }
  return 0;
}
