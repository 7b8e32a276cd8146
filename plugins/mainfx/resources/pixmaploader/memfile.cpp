// The "memfile" driver. Format: a file is the current block's bytes as they
// are; its size is the block's byte count. Nothing is copied: every open
// file points into the block, which outlives the files (a loader opens,
// reads and closes them between setting and clearing the block).
#include "memfile.h"

namespace mainfx::memfile {

namespace {

const uint8_t* gBytes = nullptr;
int32_t gSize = 0;
int32_t gPendingSeek = 0;  // the code of an announced seek, 0 for none

int32_t Init(char**) { return 1; }
int32_t Ready() { return 1; }

VioDriverFile* Open(const char*, const char*) {
  if (!gBytes) return nullptr;
  auto* file = static_cast<VioDriverFile*>(vio_alloc(sizeof(VioDriverFile)));
  if (!file) return nullptr;
  *file = VioDriverFile{};
  file->bytes = const_cast<uint8_t*>(gBytes);  // read only: write refuses
  file->position = 0;
  file->size = gSize;
  return file;
}

int32_t Close(VioDriverFile*) { return 1; }

int32_t Read(VioDriverFile* file, void* destination, int32_t count) {
  if (!file || !file->bytes) return -1;
  const int32_t left = file->size - file->position;
  if (count > left) count = left;
  if (count <= 0) return 0;
  vio_copy(destination, file->bytes + file->position, size_t(count));
  file->position += count;
  return count;
}

int32_t Write(VioDriverFile*, const void*, int32_t) { return -1; }

int32_t ClampPosition(int64_t position, int32_t size) {
  if (position < 0) return 0;
  if (position > size) return size;
  return int32_t(position);
}

int32_t Control(VioDriverFile* file, int32_t codeOrValue, void* extra) {
  if (!file) return -1;
  if (gPendingSeek) {
    int64_t base = 0;
    if (gPendingSeek == VIO_CONTROL_SEEK_CUR) base = file->position;
    if (gPendingSeek == VIO_CONTROL_SEEK_END) base = file->size;
    file->position = ClampPosition(base + codeOrValue, file->size);
    gPendingSeek = 0;
    return 0;
  }
  switch (codeOrValue) {
    case VIO_CONTROL_AT_END: return file->position >= file->size ? 1 : 0;
    case VIO_CONTROL_TELL: return file->position;
    case VIO_CONTROL_SIZE: return file->size;
    case VIO_CONTROL_SEEK_TO: gPendingSeek = codeOrValue; return 1;
    case VIO_CONTROL_SEEK_SET:
    case VIO_CONTROL_SEEK_CUR:
    case VIO_CONTROL_SEEK_END: gPendingSeek = codeOrValue; return 0;
    case VIO_CONTROL_SET_BYTES: file->bytes = static_cast<uint8_t*>(extra); return 0;
    case VIO_CONTROL_SET_SIZE:
      if (extra) {
        const int32_t size = *static_cast<const int32_t*>(extra);
        file->size = size < 0 ? 0 : size;
        file->position = ClampPosition(file->position, file->size);
      }
      return 0;
    default: return 0;
  }
}

const char* Describe() { return "..."; }

const VioFileDriver kDriver = {"memfile", "Memfile VIO driver / v 0.1 / Marbo",
                               0,         Init,
                               Ready,     Open,
                               Close,     Read,
                               Write,     Control,
                               Describe};

}  // namespace

const VioFileDriver* Driver() { return &kDriver; }

namespace {
// The record lives in this library: when the library is unloaded (a host loading rebuilt
// plug-ins), the file library must not keep it.
struct Unregister {
  ~Unregister() { vio_unregister_driver(&kDriver); }
} unregisterAtUnload;
}  // namespace

bool EnsureMounted() {
  vio_prepare_select();
  if (vio_find_driver("memfile")) return true;
  return vio_register_driver(&kDriver) && vio_mount("memfile", 1000);
}

void SetBlock(const uint8_t* bytes, int32_t size) {
  gBytes = bytes;
  gSize = size < 0 ? 0 : size;
  gPendingSeek = 0;
}

void ClearBlock() {
  gBytes = nullptr;
  gSize = 0;
  gPendingSeek = 0;
}

}  // namespace mainfx::memfile
