// Helpers shared by the library's own sources; not part of the public interface.
#pragma once

#include "violib.h"

namespace vio {

// Sets the last error and returns the given failure value, so that a failure reads as one line:
//   return vio::Fail(nullptr, "%s: truncated", path);
template <typename T>
T Fail(T result, const char* format, auto... args) {
  if constexpr (sizeof...(args) == 0) {
    vio_set_error("%s", format);
  } else {
    vio_set_error(format, args...);
  }
  return result;
}

// The built-in file-system driver.
const VioFileDriver* DiskDriver();

// A pixmap of width x height with uninitialised pixels, or null (error set) when the size is out
// of range or memory runs out.
VioPixmap* NewPixmap(long width, long height, int format, int bitsPerPixel);

}  // namespace vio
