/*
 * Turns counter readings into milliseconds and frame times into steps, averaging the rates for the
 * caption.
 */
#include "frame_clock.h"

#include <cstdio>

namespace player {

int64_t ElapsedMilliseconds(uint64_t counter, uint64_t start, uint64_t frequency) {
  // The subtraction is unsigned, so a counter behind the start would wrap to a huge time.
  if (frequency == 0 || counter <= start) return 0;
  const uint64_t ticks = counter - start;
  // Whole seconds and the remainder apart: the same truncated result as ticks * 1000 / frequency.
  const uint64_t ms = (ticks / frequency) * 1000 + (ticks % frequency) * 1000 / frequency;
  return ms > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(ms);
}

std::string FrameRateCaption(double framesPerSecond) {
  char text[128];
  std::snprintf(text, sizeof text, "Zelto by Vintra -=[ FPS:%.0f ]=-", framesPerSecond);
  return text;
}

FrameClock::Tick FrameClock::tick(double currentTime) {
  Tick t;
  t.time = currentTime;
  t.delta = currentTime - previous_;
  previous_ = currentTime;
  // A step of zero or less adds no rate, yet its frame still counts towards the 100.
  if (t.delta > 0.0) rateSum_ += 1.0 / t.delta;
  if (++frames_ == 100) {
    t.captionDue = true;
    t.caption = FrameRateCaption(rateSum_ * 0.01);
    frames_ = 0;
    rateSum_ = 0.0;
  }
  return t;
}

}  // namespace player
