/*
 * Sums the playing streams into clipped 16-bit stereo and keeps levels and recent history beside
 * it. Each stream sits in the slot of its channel number; mix() pulls blocks from its reader,
 * applies the gains and adds the result to a shared sum. The running frame count mixed_ places
 * both the peaks and the history ring that recent() reads, so it must advance by exactly the
 * frames mixed.
 */
#include "mixer.h"

#include <algorithm>
#include <cmath>

namespace fxsound {

namespace {
constexpr int32_t kBlock = 1024;  // frames mixed at a time
}

void ChannelGains(int volume, int pan, float& left, float& right) {
  const float v = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
  left = right = v;
  if (pan < 0) return;
  // Balance: the middle plays both sides at full volume; towards one side the other fades out.
  const float p = static_cast<float>(std::min(pan, 255));
  // At pan 64 the left gain stays at v and the right falls to 128/255 of it, about 0.5.
  left *= std::min(1.0f, 2.0f * (255.0f - p) / 255.0f);
  right *= std::min(1.0f, 2.0f * p / 255.0f);
}

int Mixer::add(std::unique_ptr<Stream> stream) {
  size_t slot = 0;
  while (slot < channels_.size() && channels_[slot]) ++slot;
  if (slot == channels_.size()) channels_.emplace_back();
  stream->channel = static_cast<int>(slot);
  channels_[slot] = std::move(stream);
  return static_cast<int>(slot);
}

void Mixer::remove(int channel) {
  // The slot is emptied rather than erased, so the other streams keep their channel numbers; add()
  // reuses it later.
  if (channel >= 0 && static_cast<size_t>(channel) < channels_.size()) channels_[channel].reset();
}

Stream* Mixer::find(int channel) const {
  if (channel < 0 || static_cast<size_t>(channel) >= channels_.size()) return nullptr;
  return channels_[channel].get();
}

int32_t Mixer::recent(float* out, int32_t frames) const {
  frames = std::clamp(frames, 0, kRecentFrames);
  for (int32_t i = 0; i < frames; ++i) {
    // With 100 frames mixed and 256 asked for, the first 156 positions are negative and read as 0.
    const int64_t frame = mixed_ - frames + i;  // absolute position
    out[i] =
        frame < 0 || recent_.empty() ? 0.0f : recent_[static_cast<size_t>(frame % kRecentFrames)];
  }
  return frames;
}

void Mixer::mix(int16_t* out, int32_t frames) {
  sum_.resize(2 * kBlock);
  part_.resize(2 * kBlock);
  for (int32_t done = 0; done < frames;) {
    const int32_t n = std::min(kBlock, frames - done);
    // mixed_ stays fixed until the loop ends, so `done` supplies the offset within this call.
    const int64_t at = mixed_ + done;  // absolute position of this block's first frame
    std::fill(sum_.begin(), sum_.begin() + 2 * n, 0.0f);
    for (auto& s : channels_) {
      if (!s) continue;
      if (!s->playing || s->ended) {
        s->peaks.fill(0.0f);
        continue;
      }
      const long got = s->reader->read(part_.data(), n);
      // A short read marks the end; the stream is then skipped until `ended` is cleared, as a seek
      // in the layer does.
      if (got < n) s->ended = true;
      s->position += got;
      float left = 0, right = 0;
      ChannelGains(s->volume, s->pan, left, right);
      for (long i = 0; i < n; ++i) {
        const int64_t frame = at + i;
        // Frame 2100 lies in block 8, which takes slot 0 over from block 0.
        float& peak = s->peaks[static_cast<size_t>((frame >> 8) & 7)];
        // This precedes the `got` test, so a block starting after the stream's last frame still
        // drops its old peak.
        if ((frame & 255) == 0) peak = 0.0f;
        if (i >= got) continue;
        const float l = part_[2 * i] * left, r = part_[2 * i + 1] * right;
        sum_[2 * i] += l;
        sum_[2 * i + 1] += r;
        const float m = std::max(std::fabs(l), std::fabs(r));
        if (m > peak) peak = m;  // a NaN sample leaves the peak as it was
      }
    }
    recent_.resize(kRecentFrames);
    for (int32_t i = 0; i < 2 * n; ++i) {
      const float v = std::clamp(sum_[i], -1.0f, 1.0f);
      // clamp lets a NaN through, and v == v is false only for NaN, so it becomes silence before
      // the conversion.
      out[2 * done + i] = static_cast<int16_t>(std::lrint((v == v ? v : 0.0f) * 32767.0f));
    }
    // The history is taken from the clipped output, so it holds what was actually delivered.
    for (int32_t i = 0; i < n; ++i)
      recent_[static_cast<size_t>((at + i) % kRecentFrames)] =
          (out[2 * done + 2 * i] + out[2 * done + 2 * i + 1]) / (2.0f * 32767.0f);
    done += n;
  }
  mixed_ += frames;
  for (auto& s : channels_)
    if (s) s->vu = std::min(1.0f, *std::max_element(s->peaks.begin(), s->peaks.end()));
}

}  // namespace fxsound
