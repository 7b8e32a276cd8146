// mp3_encoder.h - 16-bit PCM to MP3 bytes through libmp3lame (constant bit rate, with the
// information frame that lets decoders remove the encoder's delay and padding exactly).
#ifndef APPS_SOUNDTRACK_MP3_ENCODER_H
#define APPS_SOUNDTRACK_MP3_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtrack {

// Encodes `frames` frames of interleaved samples (channels 1 or 2) at `rate` Hz to MP3 at `kbps`
// kilobits a second. The same input gives the same bytes on every run.
// -> true with the file's bytes in out; false with `error` saying why.
bool EncodeMp3(const int16_t* samples, size_t frames, int channels, int rate, int kbps,
               std::vector<uint8_t>& out, std::string& error);

}  // namespace soundtrack
#endif
