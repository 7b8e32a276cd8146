// debug.h - the debug channel: text meant for a developer at a debugger, not
// for someone watching the demo.
//
// Lines written here go to standard error only while the environment variable
// FX_DEBUG is set to anything but "" or "0" (the player's --verbose sets it to
// "1"); otherwise they are dropped. Diagnostics that users are meant to see
// (the documented standard-output lines, errors) do not go through here.
// The variable is read at every call, so a host may set it at any time.
#ifndef VINTRA_DEBUG_H
#define VINTRA_DEBUG_H

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace fx {

// True while FX_DEBUG is set to anything but "" or "0".
inline bool DebugEnabled() {
  const char* value = std::getenv("FX_DEBUG");
  return value && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
}

// Writes printf-style text to standard error while DebugEnabled(); otherwise
// nothing. The caller ends its lines with '\n'.
inline void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void DebugPrint(const char* format, ...) {
  if (!DebugEnabled()) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

}  // namespace fx
#endif  // VINTRA_DEBUG_H
