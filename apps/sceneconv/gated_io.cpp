/*
 * Lets Assimp read files only as a FileGate permits. Exists and Open both go through openFile,
 * which applies one rule to the model file itself and another to the files it names. An opened
 * descriptor passes to a DescriptorStream, which serves reads and seeks from its own position and
 * closes the descriptor when Close deletes the stream. Open collects the reasons for its failures.
 */
#include "gated_io.h"

#include <assimp/IOStream.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace sceneconv {

namespace {

// A read-only stream over an open descriptor, read with pread at its own position.
class DescriptorStream final : public Assimp::IOStream {
 public:
  DescriptorStream(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~DescriptorStream() override { ::close(fd_); }

  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || count == 0 || position_ >= size_) return 0;
    // Three 4-byte items of a 10-byte file ask for 12 bytes; a count above 10 / 4 + 1 = 3 is taken
    // as the whole file without multiplying.
    const uint64_t wanted =
        count > size_ / size + 1 ? size_ : uint64_t(size) * count;  // no overflow
    const uint64_t bytes = std::min<uint64_t>(wanted, size_ - position_);
    uint64_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < bytes) {
      const ssize_t n = ::pread(fd_, out + done, size_t(bytes - done), off_t(position_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += uint64_t(n);
    }
    position_ += done;
    // Only whole items count, though the position moves by bytes: 10 bytes read as 4-byte items
    // return 2 and leave the position at 10.
    return size_t(done / size);
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    int64_t to = 0;
    switch (origin) {
      case aiOrigin_SET: to = int64_t(offset); break;
      case aiOrigin_CUR: to = int64_t(position_) + int64_t(offset); break;
      case aiOrigin_END: to = int64_t(size_) + int64_t(offset); break;  // offset is negative here
      default: return aiReturn_FAILURE;
    }
    // The end itself is a valid position; Read returns 0 there.
    if (to < 0 || uint64_t(to) > size_) return aiReturn_FAILURE;
    position_ = uint64_t(to);
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return size_t(position_); }
  size_t FileSize() const override { return size_t(size_); }
  void Flush() override {}

 private:
  int fd_;
  uint64_t size_;
  uint64_t position_ = 0;
};

}  // namespace

int GatedIOSystem::openFile(const char* path, uint64_t* size, std::string& why) const {
  if (!path) return -1;
  // Compared as text, so another spelling of the input's path goes through the gate.
  if (input_ == path) return OpenNamedFile(path, kMaxModelFileBytes, size, why);
  return gate_.open(path, kMaxModelFileBytes, size, why);
}

bool GatedIOSystem::Exists(const char* path) const {
  uint64_t size = 0;
  std::string why;
  gate_.setRecording(false);  // formats ask about folders and neighbours that are never read
  // Opening the file for real makes the answer follow the same rules as Open, so a folder counts
  // as missing.
  const int fd = openFile(path, &size, why);
  gate_.setRecording(true);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

Assimp::IOStream* GatedIOSystem::Open(const char* path, const char* mode) {
  if (mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')))
    return nullptr;
  uint64_t size = 0;
  std::string why;
  const int fd = openFile(path, &size, why);
  if (fd < 0) {
    if (failures_.size() < 20 &&
        std::find(failures_.begin(), failures_.end(), why) == failures_.end())
      failures_.push_back(why);
    return nullptr;
  }
  return new DescriptorStream(fd, size);
}

void GatedIOSystem::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace sceneconv
