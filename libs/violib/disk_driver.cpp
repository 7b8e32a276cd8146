// The built-in file-system driver "disk": serves the ordinary files that lie outside the archive.
//
// A path is used as given, relative to the working directory (or to the directory set by init's
// "-d DIR"), with "\" read as "/" so that paths written for the archive work here too. Only
// regular files open (a FIFO, a directory or a device fails as "not a regular file", without
// blocking); a file is read straight from the disk, not held in memory.
// DriverFile: word 0 the file descriptor, word 4 the position, word 5 the size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "internal.h"

namespace {

std::string baseDirectory;  // "" = working directory
VioSeekState seekState{};   // an announced seek, shared by all files of the driver

int32_t DiskInit(char** args) {
  baseDirectory.clear();
  for (int i = 0; args && args[i]; ++i) {
    if (std::strncmp(args[i], "-d", 2) == 0 && args[i + 1]) baseDirectory = args[++i];
  }
  return 1;
}

int32_t DiskReady() { return 1; }

VioDriverFile* DiskOpen(const char* path, const char* mode) {
  std::string name = path;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!baseDirectory.empty() && name.front() != '/') name = baseDirectory + "/" + name;
  // The type is checked before the open: opening a FIFO for reading would block until a writer
  // came. O_NONBLOCK covers a path swapped in between; the descriptor is checked again.
  struct stat info;
  if (stat(name.c_str(), &info) != 0) return nullptr;  // not here: another driver may have it
  if (!S_ISREG(info.st_mode)) return vio::Fail<VioDriverFile*>(nullptr, "not a regular file");
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return vio::Fail<VioDriverFile*>(nullptr, "not a regular file");
  }
  if (info.st_size > INT32_MAX) {
    ::close(fd);
    return vio::Fail<VioDriverFile*>(nullptr, "larger than 2 GiB");
  }
  auto* file = static_cast<VioDriverFile*>(vio_alloc(sizeof(VioDriverFile)));
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  std::memset(file, 0, sizeof *file);
  file->handle = fd;
  file->size = static_cast<int32_t>(info.st_size);
  return file;
}

int32_t DiskClose(VioDriverFile* file) {
  if (!file || file->handle < 0) return 0;
  ::close(file->handle);
  file->handle = -1;
  return 1;
}

int32_t DiskRead(VioDriverFile* file, void* dst, int32_t count) {
  if (!file || file->handle < 0) return -1;
  if (file->position >= file->size) return 0;
  count = std::min(count, file->size - file->position);
  if (count <= 0) return 0;
  ssize_t got;
  do {
    got = ::pread(file->handle, dst, static_cast<size_t>(count), file->position);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  file->position += static_cast<int32_t>(got);
  return static_cast<int32_t>(got);
}

int32_t DiskWrite(VioDriverFile*, const void*, int32_t) { return -1; }

int32_t DiskControl(VioDriverFile* file, int32_t codeOrValue, void*) {
  if (!file || file->handle < 0) return -1;
  return vio_driver_control(&seekState, file, codeOrValue);
}

const char* DiskDescribe() { return "ordinary files"; }

const VioFileDriver disk = {
    "disk",
    "disk driver: ordinary files",
    0,
    DiskInit,
    DiskReady,
    DiskOpen,
    DiskClose,
    DiskRead,
    DiskWrite,
    DiskControl,
    DiskDescribe,
};

}  // namespace

const VioFileDriver* vio::DiskDriver() { return &disk; }
