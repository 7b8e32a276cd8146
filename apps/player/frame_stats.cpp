#include "frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace player {

FrameStats SummariseFrameTimes(std::vector<double> ms) {
  FrameStats s;
  s.frames = ms.size();
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  const size_t n = ms.size();
  s.minimumMs = ms.front();
  s.maximumMs = ms.back();
  s.medianMs = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
  size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
  s.p99Ms = ms[std::clamp<size_t>(rank, 1, n) - 1];
  const double total = std::accumulate(ms.begin(), ms.end(), 0.0);
  s.framesPerSecond = total > 0.0 ? static_cast<double>(n) * 1000.0 / total : 0.0;
  return s;
}

std::string FormatFrameStats(const FrameStats& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "benchmark: %zu frames, %.1f frames per second\n"
                "benchmark: frame time ms: min %.3f  median %.3f  p99 %.3f  max %.3f\n",
                s.frames, s.framesPerSecond, s.minimumMs, s.medianMs, s.p99Ms, s.maximumMs);
  return text;
}

}  // namespace player
