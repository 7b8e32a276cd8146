// frame_clock.h - the player's clock: time since start, the demo time set on the engine each
// frame, and the frame-rate caption every 100 frames.
#ifndef APPS_PLAYER_FRAME_CLOCK_H
#define APPS_PLAYER_FRAME_CLOCK_H

#include <cstdint>
#include <string>

namespace player {

// Whole milliseconds between two counter readings, truncated, as (counter - start) * 1000 /
// frequency would give in 64-bit arithmetic, but without its overflow after long runs on fast
// counters. A counter behind the start gives 0.
int64_t ElapsedMilliseconds(uint64_t counter, uint64_t start, uint64_t frequency);

// The caption shown after every 100 frames.
std::string FrameRateCaption(double framesPerSecond);

// The time the player sets the engine's main clock to each frame (fxe_set_clock_time, in double
// precision): the shown time (start + elapsed, or start + k / fps) plus every jump made since by
// keys, commands or effects. The player sees a jump as the clock differing from what it set last
// and carries it on, so that without jumps frame k gets exactly start + k / fps.
class DemoTime {
 public:
  // shown: this frame's shown time; engineNow: the main clock as the engine has it now.
  // -> the time to set.
  double target(double shown, double engineNow);

 private:
  double offset_ = 0.0;
  double lastSet_ = 0.0;
  bool set_ = false;
};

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
