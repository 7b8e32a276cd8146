// The control protocol and in-memory reads that every file driver shares.
//
// An announced seek belongs to the driver, not to a file: the offset arrives in the next control
// call on any of the driver's files. The state therefore lives in the driver's VioSeekState.
#include <algorithm>
#include <cstring>

#include "violib.h"

extern "C" int32_t vio_driver_control(VioSeekState* seek, VioDriverFile* file,
                                      int32_t codeOrValue) {
  if (!seek || !file) return -1;
  if (seek->pending) {
    int64_t target = codeOrValue;
    if (seek->pending == VIO_CONTROL_SEEK_CUR) target += file->position;
    if (seek->pending == VIO_CONTROL_SEEK_END) target += file->size;
    file->position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, std::max(file->size, 0)));
    seek->pending = 0;
    return 0;
  }
  switch (codeOrValue) {
    case VIO_CONTROL_AT_END: return file->position >= file->size ? 1 : 0;
    case VIO_CONTROL_TELL: return file->position;
    case VIO_CONTROL_SIZE: return file->size;
    case VIO_CONTROL_SEEK_TO: seek->pending = codeOrValue; return 1;
    case VIO_CONTROL_SEEK_SET:
    case VIO_CONTROL_SEEK_CUR:
    case VIO_CONTROL_SEEK_END: seek->pending = codeOrValue; return 0;
    default: return 0;
  }
}

extern "C" int32_t vio_memory_read(VioDriverFile* file, void* dst, int32_t count) {
  if (!file || !file->bytes || !dst || count <= 0 || file->position < 0) return 0;
  if (file->position >= file->size) return 0;
  count = std::min(count, file->size - file->position);
  std::memmove(dst, file->bytes + file->position, static_cast<size_t>(count));
  file->position += count;
  return count;
}

extern "C" int32_t vio_memory_control(VioSeekState* seek, VioDriverFile* file, int32_t codeOrValue,
                                      void* extra) {
  if (!seek || !file) return -1;
  if (!seek->pending && codeOrValue == VIO_CONTROL_SET_BYTES) {
    file->bytes = static_cast<uint8_t*>(extra);
    return 0;
  }
  if (!seek->pending && codeOrValue == VIO_CONTROL_SET_SIZE) {
    if (!extra) return -1;
    int32_t size;
    std::memcpy(&size, extra, sizeof size);
    file->size = std::max(size, 0);
    file->position = std::clamp(file->position, 0, file->size);
    return 0;
  }
  return vio_driver_control(seek, file, codeOrValue);
}
