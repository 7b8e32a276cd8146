// WAV, AIFF, Ogg Vorbis, FLAC and the other containers of libsndfile, read from memory through
// libsndfile's virtual I/O.
//
// A WAV file is a RIFF chunk list: "fmt " gives the sample format, rate and channel count,
// "data" the samples. libsndfile reads 8-bit unsigned, 16/24/32-bit integer, float and the
// compressed WAV codecs it knows, and gives every one as floats of full scale 1. A header that
// promises more samples than the file holds plays what is there. A seek at or past the frames the
// header gives returns at once.
#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "decoder.h"

namespace fxsound {

namespace {

struct MemoryCursor {
  const uint8_t* bytes;
  sf_count_t size;
  sf_count_t position;
};

sf_count_t Length(void* user) { return static_cast<MemoryCursor*>(user)->size; }

sf_count_t SeekTo(sf_count_t offset, int whence, void* user) {
  auto* c = static_cast<MemoryCursor*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? c->position : c->size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  const sf_count_t to = base + offset;
  if (to < 0 || to > c->size) return -1;
  c->position = to;
  return to;
}

sf_count_t ReadBytes(void* dst, sf_count_t count, void* user) {
  auto* c = static_cast<MemoryCursor*>(user);
  const sf_count_t n = std::max<sf_count_t>(0, std::min(count, c->size - c->position));
  std::memcpy(dst, c->bytes + c->position, static_cast<size_t>(n));
  c->position += n;
  return n;
}

sf_count_t WriteBytes(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<MemoryCursor*>(user)->position; }

class ContainerDecoder final : public Decoder {
 public:
  ContainerDecoder(const uint8_t* bytes, size_t size)
      : cursor_{bytes, static_cast<sf_count_t>(size), 0} {}
  ~ContainerDecoder() override {
    if (file_) sf_close(file_);
  }

  bool open(std::string& error) {
    SF_VIRTUAL_IO io{Length, SeekTo, ReadBytes, WriteBytes, Tell};
    SF_INFO info{};
    file_ = sf_open_virtual(&io, SFM_READ, &info, &cursor_);
    if (!file_) {
      error = std::string("not a readable sound file: ") + sf_strerror(nullptr);
      return false;
    }
    if (info.channels < 1 || info.channels > 64) {
      error = "unusable channel count " + std::to_string(info.channels);
      return false;
    }
    rate_ = info.samplerate;
    channels_ = info.channels;
    seekable_ = info.seekable != 0;
    frames_ = info.frames;
    return true;
  }

  long read(float* out, long frames) override {
    if (ended_ || frames <= 0) return 0;
    const sf_count_t n = sf_readf_float(file_, out, frames);
    if (n <= 0) {
      ended_ = true;
      return 0;
    }
    return static_cast<long>(n);
  }

  bool seek(int64_t frame) override {
    ended_ = !seekable_ || frame < 0 || frame >= frames_ || sf_seek(file_, frame, SEEK_SET) < 0;
    return !ended_;
  }

 private:
  MemoryCursor cursor_;
  SNDFILE* file_ = nullptr;
  bool seekable_ = false;
  sf_count_t frames_ = 0;  // as the header gives them
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Decoder> OpenContainerDecoder(const uint8_t* bytes, size_t size,
                                              std::string& error) {
  auto decoder = std::make_unique<ContainerDecoder>(bytes, size);
  if (!decoder->open(error)) return nullptr;
  return decoder;
}

}  // namespace fxsound
