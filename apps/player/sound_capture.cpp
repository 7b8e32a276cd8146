/*
 * Keeps the mixed sound in step with the drawn frames and passes both on to a WAV file, a video or
 * neither. After each frame, afterFrame works out the sample where that frame's sound ends, pull
 * mixes up to it, and for a video the back buffer follows. pulled_ holds the position reached,
 * which skipTo can move ahead. start comes before the frames, and finish after them completes the
 * outputs.
 */
#include "sound_capture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/sound/sound.h"

namespace player {

// Computed from the frame number instead of adding a rounded length per frame, so rounding errors
// don't build up. At a rate of 44100 and 24 fps, frame 0 ends at 1837 and frame 1 at 3675.
int64_t CaptureSampleEnd(long frame, int fps) {
  return (static_cast<int64_t>(frame) + 1) * FXS_RATE / fps;
}

// ---- WavWriter ----------------------------------------------------------------------------

namespace {

// Writes the low byte first, as WAV requires, and moves p past the bytes: 0x0102 in two bytes
// becomes 02 01.
void Put(uint8_t*& p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}

// The 44-byte header of a plain PCM WAV holding `frames` 16-bit stereo frames.
void WavHeader(uint8_t* h, uint64_t frames) {
  // A frame takes 4 bytes. The size fields have 32 bits, so the count is capped to let 36 + bytes
  // still fit.
  const uint64_t bytes = std::min<uint64_t>(frames * 4, 0xFFFFFFFFull - 36);
  std::memcpy(h, "RIFF", 4);
  uint8_t* p = h + 4;
  Put(p, static_cast<uint32_t>(36 + bytes), 4);
  std::memcpy(p, "WAVEfmt ", 8);
  p += 8;
  // The format block: its length 16, type 1 for PCM, channels, sample rate and bytes per second,
  // then 4 bytes per frame and 16 bits per sample.
  Put(p, 16, 4), Put(p, 1, 2), Put(p, FXS_CHANNELS, 2), Put(p, FXS_RATE, 4),
      Put(p, FXS_RATE * 4, 4);
  Put(p, 4, 2), Put(p, 16, 2);
  std::memcpy(p, "data", 4);
  p += 4;
  Put(p, static_cast<uint32_t>(bytes), 4);
}

}  // namespace

WavWriter::~WavWriter() {
  // Only releases the file. The sizes in the header are filled in by close, so that must run first
  // for a complete WAV.
  if (file_) std::fclose(file_);
}

std::string WavWriter::open(const std::string& path) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return "Can't write " + path + ": " + std::strerror(errno);
  uint8_t header[44];
  // The length isn't known yet: a header for 0 frames holds the place until close overwrites it.
  WavHeader(header, 0);
  return std::fwrite(header, 1, sizeof header, file_) == sizeof header ? "" : "Can't write " + path;
}

std::string WavWriter::write(const int16_t* samples, size_t frames) {
  // No open file counts as success, so pull can call this when only a video is captured.
  if (!file_) return {};
  // WAV samples are little-endian, as this machine's are.
  if (std::fwrite(samples, sizeof(int16_t) * 2, frames, file_) != frames)
    return "Can't write " + path_ + ": " + std::strerror(errno);
  frames_ += frames;
  return {};
}

std::string WavWriter::close() {
  if (!file_) return {};
  uint8_t header[44];
  WavHeader(header, frames_);
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  // fclose stands first in the condition so that it runs even when the header could not be
  // written.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok ? "" : "Can't write " + path_;
}

// ---- SoundCapture -------------------------------------------------------------------------

SoundCapture::SoundCapture(std::string soundtrackPath, std::string videoFile, int fps,
                           bool videoSound)
    : soundtrackPath_(std::move(soundtrackPath)),
      videoFile_(std::move(videoFile)),
      fps_(fps),
      videoSound_(videoSound) {}

std::string SoundCapture::start(int width, int height) {
  if (!soundtrackPath_.empty()) {
    if (std::string e = wav_.open(soundtrackPath_); !e.empty()) return e;
  }
  if (!videoFile_.empty()) return video_.start(videoFile_, width, height, fps_, videoSound_);
  return {};
}

std::string SoundCapture::pull(int64_t upTo, bool keepFrame) {
  constexpr int64_t kBlock = 4096;
  const bool keep = keepFrame && (!soundtrackPath_.empty() || !videoFile_.empty());
  samples_.resize(2 * kBlock);
  // Blocks that aren't kept are mixed all the same, so the mixer moves on exactly as it would in a
  // kept pass.
  while (pulled_ < upTo) {
    const int32_t n = static_cast<int32_t>(std::min(kBlock, upTo - pulled_));
    // A short mix turns the whole block into silence, and pulled_ still advances by n, so later
    // sound keeps its place in time.
    if (fxs_mix(samples_.data(), n) != n) std::fill(samples_.begin(), samples_.begin() + 2 * n, 0);
    pulled_ += n;
    if (!keep) continue;
    if (std::string e = wav_.write(samples_.data(), static_cast<size_t>(n)); !e.empty()) return e;
    if (std::string e = video_.writeSound(samples_.data(), static_cast<size_t>(n)); !e.empty())
      return e;
  }
  return {};
}

void SoundCapture::skipTo(int64_t sample) {
  // The mixer keeps a stream's level over windows at multiples of 256 samples of its count, 8 of
  // them: its count must agree with one pass modulo 2048.
  const int32_t align = static_cast<int32_t>(sample % 2048);
  samples_.resize(2 * 2048);
  // Mixes just the remainder and drops it: for sample 5000 that is 904, since 5000 = 2 * 2048 +
  // 904. This relies on the mixer's count being a multiple of 2048 beforehand, as it is at 0.
  if (align > 0) fxs_mix(samples_.data(), align);
  pulled_ = sample;
}

std::string SoundCapture::afterFrame(long frame, double elapsed, int width, int height, bool keep) {
  const bool capturing = !soundtrackPath_.empty() || !videoFile_.empty();
  if (capturing || !fxs_device_active()) {
    // With a fixed frame rate the frame number sets the end, however long drawing took; without
    // one, the elapsed seconds do.
    const int64_t end =
        fps_ > 0 ? CaptureSampleEnd(frame, fps_) : static_cast<int64_t>(elapsed * double{FXS_RATE});
    if (std::string e = pull(end, keep); !e.empty()) return e;
  }
  if (videoFile_.empty() || !keep) return {};
  pixels_.resize(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
  return video_.writeFrame(pixels_.data(), pixels_.size());
}

std::string SoundCapture::finish() {
  // Both outputs are finished even if the first fails; when both fail, the WAV's message is the
  // one returned.
  std::string e = wav_.close();
  std::string v = video_.finish();
  return !e.empty() ? e : v;
}

}  // namespace player
