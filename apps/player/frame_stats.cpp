/*
 * Reduces lists of per-frame times to a few figures and prints them as text. SummariseFrameTimes
 * sorts its own copies of the lists, because Median and NearestRank99 pick entries by position.
 * ThreadCpuMilliseconds gives a running total, so a frame's CPU time is the difference of two
 * readings.
 */
#include "frame_stats.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace player {

namespace {

double Median(const std::vector<double>& sorted) {
  const size_t n = sorted.size();
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

// Needs a sorted list that is not empty. With 150 times, 0.99 * 150 = 148.5 rounds up to rank 149,
// which is index 148, the second largest.
double NearestRank99(const std::vector<double>& sorted) {
  const size_t n = sorted.size();
  const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
  return sorted[std::clamp<size_t>(rank, 1, n) - 1];
}

}  // namespace

FrameStats SummariseFrameTimes(std::vector<double> ms, std::vector<double> cpu) {
  FrameStats s;
  s.frames = ms.size();
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  s.minimumMs = ms.front();
  s.maximumMs = ms.back();
  s.medianMs = Median(ms);
  s.p99Ms = NearestRank99(ms);
  const double total = std::accumulate(ms.begin(), ms.end(), 0.0);
  // Taken from the total, not from the mean of per-frame rates: frames of 10 and 30 ms give 2 *
  // 1000 / 40 = 50.
  s.framesPerSecond = total > 0.0 ? static_cast<double>(ms.size()) * 1000.0 / total : 0.0;
  if (!cpu.empty()) {
    std::sort(cpu.begin(), cpu.end());
    s.cpuMedianMs = Median(cpu);
    s.cpuP99Ms = NearestRank99(cpu);
  }
  return s;
}

std::string FormatFrameStats(const FrameStats& s) {
  char text[384];
  std::snprintf(text, sizeof text,
                "benchmark: %zu frames, %.1f frames per second\n"
                "benchmark: frame time ms: min %.3f  median %.3f  p99 %.3f  max %.3f\n"
                "benchmark: main-thread CPU ms per frame: median %.3f  p99 %.3f\n",
                s.frames, s.framesPerSecond, s.minimumMs, s.medianMs, s.p99Ms, s.maximumMs,
                s.cpuMedianMs, s.cpuP99Ms);
  return text;
}

double ThreadCpuMilliseconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace player
