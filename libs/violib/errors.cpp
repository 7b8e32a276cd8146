// The last failure message, shared by every call of the library. It is one line: control
// characters and bytes that are not UTF-8 in it are escaped.
#include <cstdarg>
#include <cstdio>

#include "internal.h"
#include "printable.h"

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
  // Formatting into a copy first lets a caller pass vio_error() itself as an argument. Paths and
  // names in a message come from outside: their control bytes are escaped (vio::printable).
  std::snprintf(lastError, sizeof lastError, "%s", vio::Printable(message, sizeof message).c_str());
}
