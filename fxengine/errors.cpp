// The last failure text of the engine. Calls come from one thread.
#include <string>

#include "fxengine/engine.h"
#include "violib/printable.h"

#define FXE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string lastError;
}  // namespace

// One line: control characters and bytes that are not UTF-8, which can only have come from
// outside text quoted in the message, are escaped.
void fxe::setError(std::string text) { lastError = vio::printable(text, text.size()); }

FXE_EXPORT const char* fxe_last_error(void) { return lastError.c_str(); }
