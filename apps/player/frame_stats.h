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
  // CPU time of the thread that ran the frames (the engine, the effects, every GL call), per
  // frame; both 0 when none was measured.
  double cpuMedianMs = 0, cpuP99Ms = 0;
};

// Summarises per-frame wall times and, when given, the calling thread's CPU time per frame, both
// in milliseconds. The median of an even count is the mean of the two middle times; the 99th
// percentile is the nearest-rank one (the smallest time that at least 99 % of the frames do not
// exceed). No frames give all zeros.
FrameStats SummariseFrameTimes(std::vector<double> milliseconds,
                               std::vector<double> cpuMilliseconds = {});

// The lines printed at the end of a benchmark run: the frame count and rate, the wall times, and
// the main thread's CPU time per frame.
std::string FormatFrameStats(const FrameStats& stats);

// The CPU time the calling thread has used so far, in milliseconds (its own clock, so time spent
// waiting, or in the software renderer's other threads, does not count); 0 where there is none.
double ThreadCpuMilliseconds();

}  // namespace player
#endif
