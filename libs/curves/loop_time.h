// loop_time.h - mapping a running time into a curve's loop.
#ifndef LIBS_CURVES_LOOP_TIME_H
#define LIBS_CURVES_LOOP_TIME_H

#include <cstdint>

namespace curves {

// Loop modes, as the "loop" enum of the spline effects and the ShapeSpline description give them.
enum LoopMode : int32_t { kLoopNone = 0, kLoopRestart = 1, kLoopPingPong = 2 };

// The time at which a looping curve is evaluated for the running time `time`.
// - Mode kLoopNone, or time not greater than loopEnd: time unchanged (times below loopStart too).
// - kLoopRestart: loopStart + fmod(time, loopEnd - loopStart) (the remainder of time itself).
// - kLoopPingPong: from loopEnd back to loopStart, then forward again, and so on, continuous at
//   both turning points: with l = fmod(time - loopEnd, 2 span), span = loopEnd - loopStart, the
//   time is loopEnd - fmod(l, span) while l < span and loopStart + fmod(l, span) from l = span on.
// Loop start equal to loop end (an empty loop) gives loopStart for every time past the end.
// Any other mode number counts as kLoopNone. A NaN or infinite time or loop point never fails:
// the result is then the time unchanged or NaN, which the spline facility evaluates as before
// the first key.
float MapLoopTime(float time, int32_t mode, float loopStart, float loopEnd);

}  // namespace curves

#endif  // LIBS_CURVES_LOOP_TIME_H
