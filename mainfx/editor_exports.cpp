// The curve-editor exports of the main plug-in.
#include "framework/qfx.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

// No editor window is built into this plug-in yet, so no type opens one.
FX_EXPORT QedEditor* qedCreate(void* hostWindow, const char* type, QfxEffect* effect) {
  return nullptr;
}

FX_EXPORT int32_t qedDispose(QedEditor* editor) { return 1; }

FX_EXPORT int32_t qedMessage(int32_t, int32_t, int32_t) { return 0; }
