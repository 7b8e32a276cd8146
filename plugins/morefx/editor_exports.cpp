// This pack has no editor, but exports the editor names so that a host that
// asks for them finds them. qedMessage is the very same routine as qedCreate.
#include "vintra/qfx.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

FX_EXPORT QedEditor* qedCreate(void* hostWindow, const char* type, QfxEffect* effect) {
  return nullptr;
}

FX_EXPORT int32_t qedDispose(QedEditor* editor) { return 1; }

// One function behind both names: called as qedMessage it returns 0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattribute-alias"
extern "C" int32_t qedMessage(int32_t, int32_t, int32_t)
    __attribute__((alias("qedCreate"), visibility("default")));
#pragma GCC diagnostic pop
