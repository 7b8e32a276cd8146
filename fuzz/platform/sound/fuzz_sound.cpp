// Fuzz target: a sound file. The bytes go through the layer's reading code as a stream opened by
// name would: the format test (under a ".mp3" and a ".wav" name), the decoder, the conversion to
// 44100 Hz stereo with resampling, a seek into the middle and seeks past the end. Every seek and
// read is bounded by the input's bytes, so run it with a per-input time limit (-timeout=10): an
// input that takes longer is a fault (a 1,198-byte MP3 once took 29 s to seek past its end).
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/decoder.h"
#include "platform/sound/stereo_converter.h"

namespace {

void Play(const uint8_t* data, size_t size, const char* name) {
  std::string error;
  auto decoder = fxsound::OpenDecoder(data, size, name, error);
  if (!decoder) {
    if (error.empty()) __builtin_trap();  // a refusal must say why
    return;
  }
  auto reader = fxsound::StereoConverter::create(std::move(decoder), error);
  if (!reader) return;
  std::vector<float> out(2 * 4096);
  long total = 0;
  // A bounded amount: a few seconds is enough to reach every code path of a small input.
  for (int i = 0; i < 64; ++i) {
    const long got = reader->read(out.data(), 4096);
    if (got < 0 || got > 4096) __builtin_trap();
    for (long k = 0; k < 2 * got; ++k)
      if (!std::isfinite(out[k]))
        __builtin_trap();  // NaNs and infinities of float files are silenced
    total += got;
    if (got < 4096) break;
  }
  reader->seek(total / 2);
  reader->read(out.data(), 1000);
  // Past the end: nothing to read, at once.
  for (const int64_t far : {int64_t{1} << 40, int64_t{44100} * 3600}) {
    reader->seek(far);
    if (reader->read(out.data(), 1000) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Play(data, size, "fuzz.mp3");
  Play(data, size, "fuzz.wav");
  return 0;
}
