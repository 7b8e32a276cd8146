// waveform.h - the music's waveform for the time line: the smallest and largest sample of every
// short span of a sound file, computed once in the background.
//
// Files are decoded by the sound layer's own decoders (MP3, WAV, Ogg, FLAC, ...), at the file's
// rate, the channels mixed to one. The bytes are read by the caller (on the thread that uses the
// file library) and handed over whole.
#ifndef APPS_STUDIO_WAVEFORM_H
#define APPS_STUDIO_WAVEFORM_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace studio {

struct WaveformPeaks {
  double start = 0;              // main-clock seconds where the file's first sample plays
  double bucketSeconds = 0.01;   // the span of one bucket
  std::vector<float> low, high;  // per bucket, -1..1
  double seconds() const { return double(low.size()) * bucketSeconds; }
};

// Decodes `bytes` (a sound file; `name` for messages and format hints) into peaks of
// `bucketsPerSecond` buckets a second. Stops early, returning false, when `cancel` becomes
// true. Returns false with `error` for bytes that are not sound.
bool ComputePeaks(const uint8_t* bytes, size_t size, const std::string& name, int bucketsPerSecond,
                  WaveformPeaks& peaks, std::string& error,
                  const std::atomic<bool>* cancel = nullptr);

// The peaks of the low..high buckets that fall in [from, to) seconds of the peaks' own time
// (for one pixel column); false when none do.
bool PeaksBetween(const WaveformPeaks& peaks, double from, double to, float& low, float& high);

// Computes peaks on a thread of its own. `done` runs on that thread when they are ready (or
// failed): post it to the main loop. The destructor stops the work and waits.
class WaveformJob {
 public:
  WaveformJob(std::vector<uint8_t> bytes, std::string name, double start,
              std::function<void()> done);
  ~WaveformJob();
  WaveformJob(const WaveformJob&) = delete;
  WaveformJob& operator=(const WaveformJob&) = delete;

  bool finished() const { return finished_; }
  // After finished(): the peaks (empty on failure) and the failure.
  const WaveformPeaks& peaks() const { return peaks_; }
  const std::string& error() const { return error_; }

 private:
  std::vector<uint8_t> bytes_;
  std::string name_;
  WaveformPeaks peaks_;
  std::string error_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace studio

#endif  // APPS_STUDIO_WAVEFORM_H
