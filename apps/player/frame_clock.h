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

// The step the player hands the engine each frame (fxe_advance, in double precision): this
// frame's shown time (start + elapsed, or start + k / fps) less the last frame's. The engine moves
// every clock by the step times its tempo, "main" included, so a tempo the document or an effect
// gives "main" is kept, and jumps made by keys, commands or effects carry on by themselves. The
// difference of two nearby doubles is exact, so at tempo 1 and without jumps frame k's main clock
// is exactly start + k / fps however far into a demo.
class DemoStep {
 public:
  // start: the shown time the main clock was set to before the first frame.
  explicit DemoStep(double start = 0.0) : last_(start) {}
  // shown: this frame's shown time. -> the step since the last frame (0 for the first).
  double next(double shown) {
    const double step = shown - last_;
    last_ = shown;
    return step;
  }

 private:
  double last_;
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
