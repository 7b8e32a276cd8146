// frame_clock.h - the player's clock: time since start, the step handed to the engine each
// frame, and the frame-rate caption every 100 frames.
#ifndef PLAYER_FRAME_CLOCK_H
#define PLAYER_FRAME_CLOCK_H

#include <cstdint>
#include <string>

namespace player {

// Whole milliseconds between two counter readings, truncated, as (counter - start) * 1000 /
// frequency would give in 64-bit arithmetic, but without its overflow after long runs on fast
// counters. A counter behind the start gives 0.
int64_t elapsedMilliseconds(uint64_t counter, uint64_t start, uint64_t frequency);

// The caption shown after every 100 frames.
std::string frameRateCaption(double framesPerSecond);

// The engine step between two shown times under a fixed time step. The engine adds steps to a
// 32-bit float clock; stepping by the difference of the two times rounded to float keeps that
// clock on exactly (float)shown frame after frame, where adding (float)(1 / fps) would drift.
float fixedStep(double previousShown, double shown);

// Per-frame bookkeeping. Each tick takes the current time in seconds (real time from the
// counter, or k / fps under a fixed step) and yields the step since the previous tick.
class FrameClock {
 public:
  struct Tick {
    double time = 0.0;   // current time, seconds since the clock started
    double delta = 0.0;  // seconds since the previous tick (the first tick counts from 0)
    bool captionDue = false;
    std::string caption;  // set when captionDue: the mean of the last 100 per-frame rates
  };

  Tick tick(double currentTime);

  // The time of the last tick.
  double time() const { return previous_; }

 private:
  double previous_ = 0.0;
  int frames_ = 0;
  double rateSum_ = 0.0;
};

}  // namespace player
#endif
