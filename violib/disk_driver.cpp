// The built-in file-system driver "disk": serves the ordinary files that lie outside the archive.
//
// A path is used as given, relative to the working directory (or to the directory set by init's
// "-d DIR"), with "\" read as "/" so that paths written for the archive work here too. Only
// regular files open; a file is read straight from the disk, not held in memory.
// DriverFile: word 0 the file descriptor, word 4 the position, word 5 the size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "violib/internal.h"

namespace {

std::string baseDirectory;  // "" = working directory
VioSeekState seekState{};   // an announced seek, shared by all files of the driver

int32_t diskInit(char** args) {
  baseDirectory.clear();
  for (int i = 0; args && args[i]; ++i) {
    if (std::strncmp(args[i], "-d", 2) == 0 && args[i + 1]) baseDirectory = args[++i];
  }
  return 1;
}

int32_t diskReady() { return 1; }

VioDriverFile* diskOpen(const char* path, const char* mode) {
  std::string name = path;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!baseDirectory.empty() && name.front() != '/') name = baseDirectory + "/" + name;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;  // not found here: not an error, another driver may have it
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  if (info.st_size > INT32_MAX) {
    ::close(fd);
    return vio::fail<VioDriverFile*>(nullptr, "larger than 2 GiB");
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

int32_t diskClose(VioDriverFile* file) {
  if (!file || file->handle < 0) return 0;
  ::close(file->handle);
  file->handle = -1;
  return 1;
}

int32_t diskRead(VioDriverFile* file, void* dst, int32_t count) {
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

int32_t diskWrite(VioDriverFile*, const void*, int32_t) { return -1; }

int32_t diskControl(VioDriverFile* file, int32_t codeOrValue, void*) {
  if (!file || file->handle < 0) return -1;
  return vio_driver_control(&seekState, file, codeOrValue);
}

const char* diskDescribe() { return "ordinary files"; }

const VioFileDriver disk = {
    "disk", "disk driver: ordinary files", 0, diskInit, diskReady, diskOpen,
    diskClose, diskRead, diskWrite, diskControl, diskDescribe,
};

}  // namespace

const VioFileDriver* vio::diskDriver() { return &disk; }
