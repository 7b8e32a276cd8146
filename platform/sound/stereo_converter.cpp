#include "stereo_converter.h"

#include <algorithm>
#include <cmath>

#include "sdk/include/vintra/debug.h"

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

std::vector<float> StereoGains(int channels) {
  constexpr float kHalfPower = 0.70710678f;  // -3 dB
  // Each channel's role: 'L'/'R' full on its side, 'C' (centre, back centre) at -3 dB on both,
  // 'l'/'r' (surrounds) at -3 dB on their side, '-' (low-frequency) on neither.
  static const char* const kLayouts[] = {"L",     "LR",     "LRC",     "LRlr",
                                         "LRClr", "LRC-lr", "LRC-Clr", "LRC-lrlr"};
  std::vector<float> gains(static_cast<size_t>(2 * std::max(channels, 1)), 0.0f);
  if (channels == 1) return {1.0f, 1.0f};
  if (channels < 1 || channels > 8) {
    gains[0] = 1.0f, gains[3] = 1.0f;  // the first two channels
    return gains;
  }
  const char* layout = kLayouts[channels - 1];
  for (int c = 0; c < channels; ++c) {
    float& left = gains[size_t(2 * c)];
    float& right = gains[size_t(2 * c + 1)];
    switch (layout[c]) {
      case 'L': left = 1.0f; break;
      case 'R': right = 1.0f; break;
      case 'C': left = right = kHalfPower; break;
      case 'l': left = kHalfPower; break;
      case 'r': right = kHalfPower; break;
      default: break;
    }
  }
  return gains;
}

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
  const int channels = c->decoder_->channels();
  c->raw_.resize(static_cast<size_t>(kChunk) * channels);
  c->gains_ = StereoGains(channels);
  if (channels > 8)
    fx::DebugPrint("sound: %d channels: only the first two are played\n", channels);
  else if (channels > 2)
    fx::DebugPrint("sound: %d channels mixed down to stereo (centre and surrounds at -3 dB%s)\n",
                   channels, channels >= 6 ? ", low-frequency channel left out" : "");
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
      if (channels <= 2) {
        out[2 * (total + i)] = Playable(f[0]);
        out[2 * (total + i) + 1] = Playable(channels > 1 ? f[1] : f[0]);
        continue;
      }
      float left = 0.0f, right = 0.0f;
      for (int c = 0; c < channels; ++c) {
        const float sample = Playable(f[c]);
        left += gains_[size_t(2 * c)] * sample;
        right += gains_[size_t(2 * c + 1)] * sample;
      }
      out[2 * (total + i)] = Playable(left);
      out[2 * (total + i) + 1] = Playable(right);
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
