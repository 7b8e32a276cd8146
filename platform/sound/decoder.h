// decoder.h - decoders of sound files held in memory, and the format test that picks one.
#ifndef PLATFORM_SOUND_DECODER_H
#define PLATFORM_SOUND_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fxsound {

// Frames at the file's own rate and channel count, as floats of full scale 1. The bytes stay the
// caller's and must outlive the decoder.
class Decoder {
 public:
  virtual ~Decoder() = default;
  int rate() const { return rate_; }
  int channels() const { return channels_; }
  // Reads up to `frames` frames into out (frames x channels() floats, interleaved).
  // -> frames read; 0 at the end, or where the file is damaged beyond repair (the playable part
  // ends there).
  virtual long read(float* out, long frames) = 0;
  // Moves to `frame` (at the file's rate) from the start. -> false when the decoder cannot go
  // there (reading then gives 0).
  virtual bool seek(int64_t frame) = 0;

 protected:
  int rate_ = 0;
  int channels_ = 0;
};

enum class SoundFormat { kUnknown, kMpeg, kContainer };

// Tells the format from the first bytes: RIFF/RIFX/RF64 (WAV), FORM (AIFF), OggS, fLaC and the
// other containers libsndfile reads -> kContainer; an ID3 tag or an MPEG audio frame header ->
// kMpeg. When the bytes say nothing, a name ending in ".mp3" (any case) is tried as kMpeg (files
// with junk before the first frame).
SoundFormat DetectSoundFormat(const uint8_t* bytes, size_t size, const char* name);

// Rates the layer accepts from a file; others are refused rather than resampled from nonsense.
constexpr int kMinFileRate = 1000;
constexpr int kMaxFileRate = 384000;

// A decoder for the bytes, or null with `error` saying why (not sound, damaged header, a rate or
// channel count out of range).
std::unique_ptr<Decoder> OpenDecoder(const uint8_t* bytes, size_t size, const char* name,
                                     std::string& error);

// The two decoders behind OpenDecoder.
std::unique_ptr<Decoder> OpenMpegDecoder(const uint8_t* bytes, size_t size, std::string& error);
std::unique_ptr<Decoder> OpenContainerDecoder(const uint8_t* bytes, size_t size,
                                              std::string& error);

}  // namespace fxsound
#endif
