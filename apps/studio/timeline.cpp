// The studio's play head; see timeline.h.
#include "timeline.h"

#include <algorithm>
#include <cmath>

namespace studio {

// Keeps a play position and a loop range inside 0 to the length: setters ignore non-finite input
// and clamp the rest, and advance moves the position only while playing.
void Timeline::setTime(double t) {
  if (!std::isfinite(t)) return;
  time_ = std::clamp(t, 0.0, length_);
}

void Timeline::setLength(double length) {
  if (!std::isfinite(length) || length <= 0) return;
  length_ = length;
  setTime(time_);
  setLoop(loopStart_, loopEnd_, looping_);
}

void Timeline::setLoop(double start, double end, bool on) {
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  if (end < start) std::swap(start, end);
  loopStart_ = std::clamp(start, 0.0, length_);
  loopEnd_ = std::clamp(end, 0.0, length_);
  looping_ = on;
}

bool Timeline::advance(double seconds) {
  if (!playing_ || !std::isfinite(seconds) || seconds == 0) return false;
  const double before = time_;
  double t = time_ + seconds;
  const double span = loopEnd_ - loopStart_;
  // Only a step that crosses the loop end wraps, so a head already past it plays on. With a loop
  // of 2 to 6, 5.5 plus 1 gives 2.5.
  if (looping_ && span > 0 && before <= loopEnd_ && t > loopEnd_) {
    t = loopStart_ + std::fmod(t - loopEnd_, span);
  } else if (t >= length_) {
    t = length_;
    playing_ = false;
  } else if (t < 0) {
    t = 0;
  }
  time_ = t;
  return time_ != before;
}

}  // namespace studio
