#include "mixer.h"

#include <algorithm>
#include <cmath>

namespace fxsound {

namespace {
constexpr int32_t kBlock = 1024;  // frames mixed at a time
}

void channelGains(int volume, int pan, float& left, float& right) {
  const float v = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
  left = right = v;
  if (pan < 0) return;
  // Balance: the middle plays both sides at full volume; towards one side the other fades out.
  const float p = static_cast<float>(std::min(pan, 255));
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
  if (channel >= 0 && static_cast<size_t>(channel) < channels_.size()) channels_[channel].reset();
}

Stream* Mixer::find(int channel) const {
  if (channel < 0 || static_cast<size_t>(channel) >= channels_.size()) return nullptr;
  return channels_[channel].get();
}

void Mixer::mix(int16_t* out, int32_t frames) {
  for (auto& s : channels_)
    if (s) s->vu = 0.0f;
  sum_.resize(2 * kBlock);
  part_.resize(2 * kBlock);
  for (int32_t done = 0; done < frames;) {
    const int32_t n = std::min(kBlock, frames - done);
    std::fill(sum_.begin(), sum_.begin() + 2 * n, 0.0f);
    for (auto& s : channels_) {
      if (!s || !s->playing || s->ended) continue;
      const long got = s->reader->read(part_.data(), n);
      if (got < n) s->ended = true;
      s->position += got;
      float left = 0, right = 0;
      channelGains(s->volume, s->pan, left, right);
      float peak = s->vu;
      for (long i = 0; i < got; ++i) {
        const float l = part_[2 * i] * left, r = part_[2 * i + 1] * right;
        sum_[2 * i] += l;
        sum_[2 * i + 1] += r;
        peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
      }
      s->vu = std::min(peak, 1.0f);  // a NaN sample leaves the level where it was
    }
    for (int32_t i = 0; i < 2 * n; ++i) {
      const float v = std::clamp(sum_[i], -1.0f, 1.0f);
      out[2 * done + i] = static_cast<int16_t>(std::lrint((v == v ? v : 0.0f) * 32767.0f));
    }
    done += n;
  }
}

}  // namespace fxsound
