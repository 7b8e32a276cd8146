// The last failure message, shared by every call of the library.
#include <cstdarg>
#include <cstdio>

#include "violib/internal.h"

namespace {
char lastError[1024] = "";
}

extern "C" const char* vio_error(void) { return lastError; }

extern "C" void vio_set_error(const char* format, ...) {
  char message[sizeof lastError];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // Formatting into a copy first lets a caller pass vio_error() itself as an argument.
  std::snprintf(lastError, sizeof lastError, "%s", message);
}
