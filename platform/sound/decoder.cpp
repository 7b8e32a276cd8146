// Format detection and the choice of decoder.
#include "decoder.h"

#include <cstring>
#include <strings.h>

namespace fxsound {

namespace {

bool StartsWith(const uint8_t* bytes, size_t size, const char* magic) {
  const size_t n = std::strlen(magic);
  // The size test comes first, so memcmp never reads past a buffer shorter than the magic; an
  // empty buffer matches nothing.
  return size >= n && std::memcmp(bytes, magic, n) == 0;
}

// An MPEG audio frame header: 11 sync bits, a version other than "reserved", a layer other than
// "reserved", a bitrate index other than 15 and a rate index other than 3.
bool MpegFrameHeader(const uint8_t* b, size_t size) {
  if (size < 4) return false;
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  // For the bytes FF FB 90, version bits 3 and layer bits 1 pass here; bitrate index 9 and rate
  // index 0 then pass below.
  if (((b[1] >> 3) & 3) == 1 || ((b[1] >> 1) & 3) == 0) return false;
  if ((b[2] >> 4) == 15 || ((b[2] >> 2) & 3) == 3) return false;
  return true;
}

bool EndsWithMp3(const char* name) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  // The length test keeps name + n - 4 from pointing before the start of a short name.
  return n >= 4 && strcasecmp(name + n - 4, ".mp3") == 0;
}

}  // namespace

SoundFormat DetectSoundFormat(const uint8_t* bytes, size_t size, const char* name) {
  static const char* const kContainers[] = {"RIFF", "RIFX", "RF64", "FORM", "OggS",
                                            "fLaC", ".snd", "caff", "wvpk"};
  // Containers are tested before MPEG and the name last, so a RIFF file named "song.mp3" still
  // goes to the container decoder.
  for (const char* magic : kContainers)
    if (StartsWith(bytes, size, magic)) return SoundFormat::kContainer;
  if (StartsWith(bytes, size, "ID3") || MpegFrameHeader(bytes, size)) return SoundFormat::kMpeg;
  if (EndsWithMp3(name)) return SoundFormat::kMpeg;
  return SoundFormat::kUnknown;
}

std::unique_ptr<Decoder> OpenDecoder(const uint8_t* bytes, size_t size, const char* name,
                                     std::string& error) {
  std::unique_ptr<Decoder> decoder;
  switch (DetectSoundFormat(bytes, size, name)) {
    case SoundFormat::kMpeg: decoder = OpenMpegDecoder(bytes, size, error); break;
    case SoundFormat::kContainer: decoder = OpenContainerDecoder(bytes, size, error); break;
    case SoundFormat::kUnknown:
      // An empty file whose name ends in ".mp3" is taken as kMpeg and does not reach this message.
      error = size == 0 ? "the file is empty"
                        : "not a sound file (neither MP3 nor a format libsndfile reads)";
      return nullptr;
  }
  // The opener has already filled in `error`, so it is passed on unchanged.
  if (!decoder) return nullptr;
  // The rate is known only once the decoder has opened. Both limits are accepted themselves, and a
  // refusal destroys the decoder on return.
  if (decoder->rate() < kMinFileRate || decoder->rate() > kMaxFileRate) {
    error = "sample rate " + std::to_string(decoder->rate()) + " Hz is outside " +
            std::to_string(kMinFileRate) + ".." + std::to_string(kMaxFileRate);
    return nullptr;
  }
  if (decoder->channels() < 1) {
    error = "no channels";
    return nullptr;
  }
  return decoder;
}

}  // namespace fxsound
