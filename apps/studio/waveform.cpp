// The music's waveform; see waveform.h.
#include "waveform.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/decoder.h"

namespace studio {

// Averages each frame's channels to one value and keeps the extremes of every perBucket frames. A
// cancelled run returns false without setting `error` and may leave `peaks` partly filled.
bool ComputePeaks(const uint8_t* bytes, size_t size, const std::string& name, int bucketsPerSecond,
                  WaveformPeaks& peaks, std::string& error, const std::atomic<bool>* cancel) {
  std::unique_ptr<fxsound::Decoder> decoder =
      fxsound::OpenDecoder(bytes, size, name.c_str(), error);
  if (!decoder) return false;
  const int channels = decoder->channels();
  const int rate = decoder->rate();
  if (channels <= 0 || rate <= 0 || bucketsPerSecond <= 0) {
    error = name + ": no samples";
    return false;
  }
  // Buckets of whole frames; the bucket's length in seconds follows from it exactly.
  const long perBucket = std::max(1L, long(rate) / bucketsPerSecond);
  // At 44100 Hz and 200 buckets a second a bucket is 220 frames, or 0.004989 s. Taking 0.005
  // instead would let the drawing drift from the sound.
  peaks.bucketSeconds = double(perBucket) / rate;
  peaks.low.clear();
  peaks.high.clear();
  std::vector<float> block(size_t(4096) * size_t(channels));
  // Reversed limits, so that a bucket's first sample sets both.
  float low = 1, high = -1;
  long inBucket = 0;
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return false;
    const long frames = decoder->read(block.data(), 4096);
    if (frames <= 0) break;
    for (long f = 0; f < frames; ++f) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += block[size_t(f) * size_t(channels) + size_t(c)];
      const float v = std::clamp(sum / float(channels), -1.0f, 1.0f);
      low = std::min(low, v);
      high = std::max(high, v);
      if (++inBucket == perBucket) {
        peaks.low.push_back(low);
        peaks.high.push_back(high);
        low = 1, high = -1, inBucket = 0;
      }
    }
  }
  // The last, shorter bucket counts as a full one, so seconds() can run slightly past the sound's
  // end.
  if (inBucket > 0) {
    peaks.low.push_back(low);
    peaks.high.push_back(high);
  }
  return true;
}

// Buckets touched only in part count too: with 0.01 s buckets, 0.012 to 0.031 covers buckets 1 to
// 3. Times count from the file's first sample, not from `start`.
bool PeaksBetween(const WaveformPeaks& peaks, double from, double to, float& low, float& high) {
  if (peaks.low.empty() || to <= from) return false;
  const double n = double(peaks.low.size());
  const double a = std::max(0.0, std::floor(from / peaks.bucketSeconds));
  const double b = std::min(n, std::ceil(to / peaks.bucketSeconds));
  if (a >= b) return false;
  low = 1, high = -1;
  for (size_t i = size_t(a); i < size_t(b); ++i) {
    low = std::min(low, peaks.low[i]);
    high = std::max(high, peaks.high[i]);
  }
  return true;
}

WaveformJob::WaveformJob(std::vector<uint8_t> bytes, std::string name, double start,
                         std::function<void()> done)
    : bytes_(std::move(bytes)), name_(std::move(name)) {
  peaks_.start = start;
  thread_ = std::thread([this, done = std::move(done)] {
    WaveformPeaks peaks;
    peaks.start = peaks_.start;
    std::string error;
    if (ComputePeaks(bytes_.data(), bytes_.size(), name_, 200, peaks, error, &cancel_))
      peaks_ = std::move(peaks);
    else
      error_ = error.empty() ? name_ + ": stopped" : error;
    // Swapping frees the memory, which clear() need not do.
    std::vector<uint8_t>().swap(bytes_);
    // Set after the results are written: a thread that sees it true may read peaks_ and error_.
    finished_ = true;
    if (!cancel_ && done) done();
  });
}

WaveformJob::~WaveformJob() {
  // ComputePeaks looks at the flag before each block. Never destroy the job from inside `done`,
  // which runs on the thread joined here.
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace studio
