// stereo_converter.h - turns a decoder's frames into the mix's format: 44100 Hz stereo floats.
#ifndef PLATFORM_SOUND_STEREO_CONVERTER_H
#define PLATFORM_SOUND_STEREO_CONVERTER_H

#include <samplerate.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder.h"

namespace fxsound {

// Mono is doubled to both sides; of three or more channels the first two are kept; samples that
// are not finite numbers (a float file may hold them) are silence. Rates other
// than 44100 Hz go through libsamplerate (its fastest band-limited converter), which is
// deterministic: the same file gives the same samples on every run.
class StereoConverter {
 public:
  // -> null with `error` set when the resampler cannot start.
  static std::unique_ptr<StereoConverter> create(std::unique_ptr<Decoder> decoder,
                                                 std::string& error);
  ~StereoConverter();
  StereoConverter(const StereoConverter&) = delete;
  StereoConverter& operator=(const StereoConverter&) = delete;

  // Reads up to `frames` frames into out (2 x frames floats, left first). -> frames read; fewer
  // only at the end of the playable part, 0 after it.
  long read(float* out, long frames);

  // Moves to `frame` (at 44100 Hz) from the start; past the end, reading gives 0.
  void seek(int64_t frame);

 private:
  explicit StereoConverter(std::unique_ptr<Decoder> decoder) : decoder_(std::move(decoder)) {}
  long readStereo(float* out, long frames);  // at the decoder's rate

  std::unique_ptr<Decoder> decoder_;
  SRC_STATE* resampler_ = nullptr;  // null at 44100 Hz
  double ratio_ = 1.0;
  std::vector<float> raw_;  // decoder frames before the channel mapping
  std::vector<float> in_;   // stereo frames waiting for the resampler
  long inStart_ = 0, inFrames_ = 0;
  bool inputEnded_ = false;
};

}  // namespace fxsound
#endif
