// MPEG audio (layers 1-3, usually MP3) through libmpg123, read from memory.
//
// An MP3 file is a run of frames, each a 4-byte header (sync bits, version, layer, bitrate and
// rate indices, channel mode) and its coded samples, optionally after an ID3v2 tag and before an
// ID3v1 tag. The decoder scans the whole file once at open so that seeks land on the exact sample
// and gapless padding (encoder delay) is removed. A damaged frame ends the playable part.
//
// Work is bounded by the bytes of the file: a seek at or past the end (as the scan measured it,
// or as many samples as the bytes could hold at most) returns at once without asking the
// library, and reading gives up after more calls without a sample than the file has frames.
#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "decoder.h"

namespace fxsound {

namespace {

// The reader mpg123 calls back: a cursor over the caller's bytes.
struct MemoryCursor {
  const uint8_t* bytes;
  size_t size;
  size_t position;
};

ssize_t ReadMemory(void* handle, void* dst, size_t count) {
  auto* c = static_cast<MemoryCursor*>(handle);
  const size_t n = std::min(count, c->size - c->position);
  std::memcpy(dst, c->bytes + c->position, n);
  c->position += n;
  return static_cast<ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* c = static_cast<MemoryCursor*>(handle);
  off_t base = whence == SEEK_SET   ? 0
               : whence == SEEK_CUR ? static_cast<off_t>(c->position)
                                    : static_cast<off_t>(c->size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  const off_t to = base + offset;
  if (to < 0 || to > static_cast<off_t>(c->size)) return -1;
  c->position = static_cast<size_t>(to);
  return to;
}

class MpegDecoder final : public Decoder {
 public:
  MpegDecoder(const uint8_t* bytes, size_t size) : cursor_{bytes, size, 0} {}
  ~MpegDecoder() override {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  bool open(std::string& error) {
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) {
      error = std::string("the MP3 decoder cannot start: ") + mpg123_plain_strerror(err);
      return false;
    }
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT,
                 0.0);
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(handle_, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, &cursor_) != MPG123_OK) {
      error = std::string("not an MP3 file: ") + mpg123_strerror(handle_);
      return false;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) {
      error = "not an MP3 file: no audio frame found";
      return false;
    }
    if (encoding != MPG123_ENC_FLOAT_32) {
      error = "the MP3 decoder does not give 32-bit float samples";
      return false;
    }
    // Fix the format so that a later frame of another rate ends decoding instead of changing it.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels, encoding);
    mpg123_scan(handle_);  // exact seeking; a failure here only makes seeks coarser
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    const off_t length = mpg123_length(handle_);
    // A frame of 1152 samples takes at least 24 bytes (the smallest frame of the lowest bitrate).
    const int64_t most = static_cast<int64_t>(cursor_.size / 24 + 1) * 1152;
    length_ = length >= 0 ? std::min<int64_t>(length, most) : most;
    return true;
  }

  long read(float* out, long frames) override {
    if (ended_ || frames <= 0) return 0;
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(channels_);
    size_t want = static_cast<size_t>(frames) * frameBytes, got = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out);
    while (got < want) {
      size_t done = 0;
      const int r = mpg123_read(handle_, dst + got, want - got, &done);
      got += done;
      // Each call without samples has used up at least one frame header (4 bytes) of the file.
      empty_ = done > 0 ? 0 : empty_ + 1;
      if (empty_ > cursor_.size / 4 + 16) {
        ended_ = true;
        break;
      }
      if (r == MPG123_OK || (r == MPG123_NEW_FORMAT && done > 0)) continue;
      if (r != MPG123_NEW_FORMAT || done == 0) {
        ended_ = true;  // the end, a damaged frame, or a change of format
        break;
      }
    }
    return static_cast<long>(got / frameBytes);
  }

  bool seek(int64_t frame) override {
    empty_ = 0;
    ended_ = frame < 0 || frame >= length_ ||
             mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0;
    return !ended_;
  }

 private:
  MemoryCursor cursor_;
  mpg123_handle* handle_ = nullptr;
  int64_t length_ = 0;  // frames the file holds (at most)
  size_t empty_ = 0;    // reads in a row that gave no samples
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Decoder> OpenMpegDecoder(const uint8_t* bytes, size_t size, std::string& error) {
  auto decoder = std::make_unique<MpegDecoder>(bytes, size);
  if (!decoder->open(error)) return nullptr;
  return decoder;
}

}  // namespace fxsound
