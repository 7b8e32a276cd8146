// stereo_converter.h - turns a decoder's frames into the mix's format: 44100 Hz stereo floats.
#ifndef PLATFORM_SOUND_STEREO_CONVERTER_H
#define PLATFORM_SOUND_STEREO_CONVERTER_H

#include <samplerate.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder.h"

namespace fxsound {

// Mono is doubled to both sides; three to eight channels, in the order WAV files keep them (front
// left, front right, centre, low-frequency, back left, back right, side left, side right; see
// StereoGains), are mixed down to stereo with the centre and the surrounds at -3 dB and the
// low-frequency channel left out; of more, the first two are kept. Samples that
// are not finite numbers (a float file may hold them) are silence. Rates other
// than 44100 Hz go through libsamplerate (its fastest band-limited converter), which is
// deterministic: the same file gives the same samples on every run.
// The share of each channel of a `channels`-channel frame in the left and the right side: 2 x
// channels gains, left first. Layouts by count: 3 = L R C, 4 = L R BL BR, 5 = L R C BL BR,
// 6 = L R C LFE BL BR, 7 = L R C LFE BC SL SR, 8 = L R C LFE BL BR SL SR.
std::vector<float> StereoGains(int channels);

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
  std::vector<float> raw_;    // decoder frames before the channel mapping
  std::vector<float> gains_;  // StereoGains of the decoder's channel count
  std::vector<float> in_;     // stereo frames waiting for the resampler
  long inStart_ = 0, inFrames_ = 0;
  bool inputEnded_ = false;
};

}  // namespace fxsound
#endif
