#include "file_gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sceneconv {

namespace {

// The path with links and ".." resolved; empty with `why` when it does not resolve.
std::string Resolved(const std::string& path, std::string& why) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) {
    why = path + ": " + (errno == ENOENT ? "no such file" : std::strerror(errno));
    return {};
  }
  std::string out = real;
  std::free(real);
  return out;
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Opens a resolved path after checking it is a regular file of at most `limit` bytes. `shown` is
// the path as the caller named it, for messages. -> descriptor or -1; `refused` tells a refusal
// from a failure to open.
int OpenRegular(const std::string& real, const std::string& shown, uint64_t limit, uint64_t* size,
                std::string& why, bool& refused) {
  refused = false;
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    why = shown + ": " + std::strerror(errno);
    return -1;
  }
  // Checked before opening: opening a FIFO would wait for a writer, and a device may act on open.
  if (!S_ISREG(st.st_mode)) {
    why = shown + ": not a regular file (" + KindOf(st.st_mode) + ")";
    refused = true;
    return -1;
  }
  const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    why = shown + ": " + std::strerror(errno);
    return -1;
  }
  // The file may have been swapped between the check and the open: check what was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = shown + ": not a regular file";
    refused = true;
    return -1;
  }
  if (uint64_t(st.st_size) > limit) {
    ::close(fd);
    why = shown + ": " + std::to_string(uint64_t(st.st_size)) + " bytes, more than the " +
          std::to_string(limit) + " such a file may have";
    refused = true;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *size = uint64_t(st.st_size);
  return fd;
}

}  // namespace

bool FileGate::allow(const std::string& folder) {
  std::string why;
  std::string real = Resolved(folder.empty() ? "." : folder, why);
  if (real.empty()) return false;
  if (real.back() != '/') real += '/';
  folders_.push_back(real);
  return true;
}

int FileGate::open(const std::string& path, uint64_t limit, uint64_t* size,
                   std::string& why) const {
  const std::string real = Resolved(path, why);
  if (real.empty()) return -1;
  bool inside = false;
  for (const std::string& folder : folders_) inside |= real.compare(0, folder.size(), folder) == 0;
  if (!inside) {
    why = path + ": outside the model's folder";
    if (!folders_.empty()) why += " " + folders_.front().substr(0, folders_.front().size() - 1);
    if (real != path) why += " (it is " + real + ")";
    why += "; name its folder with --allow DIR to read it";
    if (recording_) remember(real, why);
    return -1;
  }
  bool refused = false;
  const int fd = OpenRegular(real, path, limit, size, why, refused);
  if (refused && recording_) remember(real, why);
  return fd;
}

void FileGate::remember(const std::string& real, const std::string& refusal) const {
  if (refused_.insert(real).second) refusals_.push_back(refusal);  // once per file, however named
}

bool FileGate::read(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                    std::string& why) const {
  uint64_t size = 0;
  const int fd = open(path, limit, &size, why);
  return fd >= 0 && ReadWhole(fd, path, size, bytes, why);
}

int OpenNamedFile(const std::string& path, uint64_t limit, uint64_t* size, std::string& why) {
  const std::string real = Resolved(path, why);
  if (real.empty()) return -1;
  bool refused = false;
  return OpenRegular(real, path, limit, size, why, refused);
}

bool ReadNamedFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                   std::string& why) {
  uint64_t size = 0;
  const int fd = OpenNamedFile(path, limit, &size, why);
  return fd >= 0 && ReadWhole(fd, path, size, bytes, why);
}

bool ReadWhole(int fd, const std::string& path, uint64_t size, std::vector<uint8_t>& bytes,
               std::string& why) {
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    why = path + ": out of memory for its " + std::to_string(size) + " bytes";
    return false;
  }
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = path + ": " +
            (n < 0 ? std::strerror(errno) : "the file became shorter while it was read");
      ::close(fd);
      return false;
    }
    done += uint64_t(n);
  }
  ::close(fd);
  return true;
}

}  // namespace sceneconv
