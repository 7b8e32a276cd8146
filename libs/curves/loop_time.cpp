#include "loop_time.h"

#include <cmath>

namespace curves {

float MapLoopTime(float time, int32_t mode, float loopStart, float loopEnd) {
  if ((mode != kLoopRestart && mode != kLoopPingPong) || !(time > loopEnd)) return time;
  const float span = loopEnd - loopStart;
  if (span == 0) return loopStart;  // an empty loop: no remainder by zero
  if (mode == kLoopRestart) return loopStart + std::fmod(time, span);
  // l runs over two spans: the first backward from the end, the second forward from the start.
  // l == span is the start (the backward run's last point), not a jump back to the end.
  const float l = std::fmod(time - loopEnd, 2 * span);
  return l >= span ? loopStart + std::fmod(l, span) : loopEnd - std::fmod(l, span);
}

}  // namespace curves
