// frame_stats.h - the benchmark's summary of frame times.
#ifndef APPS_PLAYER_FRAME_STATS_H
#define APPS_PLAYER_FRAME_STATS_H

#include <string>
#include <vector>

namespace player {

struct FrameStats {
  size_t frames = 0;
  double minimumMs = 0, medianMs = 0, p99Ms = 0, maximumMs = 0;
  double framesPerSecond = 0;  // frames / total seconds
};

// Summarises per-frame times in milliseconds. The median of an even count is the mean of the two
// middle times; the 99th percentile is the nearest-rank one (the smallest time that at least 99 %
// of the frames do not exceed). No frames give all zeros.
FrameStats SummariseFrameTimes(std::vector<double> milliseconds);

// The lines printed at the end of a benchmark run.
std::string FormatFrameStats(const FrameStats& stats);

}  // namespace player
#endif
