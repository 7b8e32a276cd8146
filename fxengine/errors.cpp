// The last failure text of the engine. Calls come from one thread.
#include <string>

#include "fxengine/engine.h"

#define FXE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string lastError;
}  // namespace

void fxe::setError(std::string text) { lastError = std::move(text); }

FXE_EXPORT const char* fxe_last_error(void) { return lastError.c_str(); }
