#include "stereo_converter.h"

#include <algorithm>
#include <cmath>

namespace fxsound {

namespace {
constexpr long kChunk = 4096;  // frames read from the decoder at a time
constexpr int kMixRate = 44100;
// Full scale is 1; a float file may hold samples far beyond it (up to 3.4e38), which would
// overflow the resampler's filter sums into infinities. 16 (24 dB over full scale) leaves every
// sound a file can mean unchanged, as the mix clips far below it.
constexpr float kLoudest = 16.0f;

// A sample as the mix takes it: infinities and NaNs silenced, the rest kept within kLoudest.
float Playable(float sample) {
  return std::isfinite(sample) ? std::clamp(sample, -kLoudest, kLoudest) : 0.0f;
}
}  // namespace

std::unique_ptr<StereoConverter> StereoConverter::create(std::unique_ptr<Decoder> decoder,
                                                         std::string& error) {
  std::unique_ptr<StereoConverter> c(new StereoConverter(std::move(decoder)));
  if (c->decoder_->rate() != kMixRate) {
    int err = 0;
    c->resampler_ = src_new(SRC_SINC_FASTEST, 2, &err);
    if (!c->resampler_) {
      error = std::string("the resampler cannot start: ") + src_strerror(err);
      return nullptr;
    }
    c->ratio_ = static_cast<double>(kMixRate) / c->decoder_->rate();
    c->in_.resize(2 * kChunk);
  }
  c->raw_.resize(static_cast<size_t>(kChunk) * c->decoder_->channels());
  return c;
}

StereoConverter::~StereoConverter() {
  if (resampler_) src_delete(resampler_);
}

long StereoConverter::readStereo(float* out, long frames) {
  const int channels = decoder_->channels();
  long total = 0;
  while (total < frames) {
    const long want = std::min(kChunk, frames - total);
    const long got = decoder_->read(raw_.data(), want);
    if (got <= 0) break;
    for (long i = 0; i < got; ++i) {
      const float* f = &raw_[static_cast<size_t>(i) * channels];
      // Infinities, NaNs and huge values of a float file would smear through the resampler's
      // filter into the samples around them.
      out[2 * (total + i)] = Playable(f[0]);
      out[2 * (total + i) + 1] = Playable(channels > 1 ? f[1] : f[0]);
    }
    total += got;
    if (got < want) break;
  }
  return total;
}

long StereoConverter::read(float* out, long frames) {
  if (frames <= 0) return 0;
  if (!resampler_) return readStereo(out, frames);
  long produced = 0;
  // The resampler holds at most a few hundred frames back; a round that neither takes input nor
  // gives output twice in a row means it has nothing left to give.
  int idle = 0;
  while (produced < frames && idle < 2) {
    if (inFrames_ == 0 && !inputEnded_) {
      inStart_ = 0;
      inFrames_ = readStereo(in_.data(), kChunk);
      if (inFrames_ == 0) inputEnded_ = true;
    }
    SRC_DATA data{};
    data.data_in = in_.data() + 2 * inStart_;
    data.input_frames = inFrames_;
    data.data_out = out + 2 * produced;
    data.output_frames = frames - produced;
    data.end_of_input = inputEnded_ ? 1 : 0;
    data.src_ratio = ratio_;
    if (src_process(resampler_, &data) != 0) break;
    inStart_ += data.input_frames_used;
    inFrames_ -= data.input_frames_used;
    produced += data.output_frames_gen;
    if (data.output_frames_gen == 0 && data.input_frames_used == 0 && inputEnded_)
      break;  // flushed
    idle = data.output_frames_gen == 0 && data.input_frames_used == 0 ? idle + 1 : 0;
  }
  return produced;
}

void StereoConverter::seek(int64_t frame) {
  frame = std::max<int64_t>(0, frame);
  // frame * rate / 44100 without overflow for any position a 64-bit millisecond time can give.
  const int64_t rate = decoder_->rate();
  const int64_t source = frame / kMixRate * rate + frame % kMixRate * rate / kMixRate;
  inputEnded_ = !decoder_->seek(source);
  inStart_ = inFrames_ = 0;
  if (resampler_) src_reset(resampler_);
}

}  // namespace fxsound
