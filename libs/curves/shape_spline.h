// shape_spline.h - the curve of a spline shape: read from a keyword description, sampled at any
// time through its own loop.
//
// Description words (any case, blank-separated, in any order; other words are skipped):
//   type linear|hermite|bspline   interpolation (hermite when absent; an unknown word: hermite)
//   loop restart|pingpong         loop mode (none when absent; an unknown word changes nothing)
//   loopstart S   loopend E       loop points (loopend 0 or absent: the largest key time)
//   keys N                        key count, kept and not used
//   key NUMBER TIME V1..Vn TENSION BIAS CONTINUITY
// Example: "type linear loop pingpong loopend 4 key 0 0 5 0 0 0 key 1 4 7 0 0 0".
//
// Bad input (never refused as a whole): a keyword is never taken as another keyword's argument
// or as a key's number, so a short key or a missing argument reads as 0 and the next keyword
// still counts; extra numbers after a key are skipped; a key with a NaN or infinite number is
// left out with a line on the standard error; at most kMaxKeys keys are read.
#ifndef LIBS_CURVES_SHAPE_SPLINE_H
#define LIBS_CURVES_SHAPE_SPLINE_H

#include <cstdint>

#include "libs/violib/violib.h"

namespace curves {

class ShapeSpline {
 public:
  // Reads `text` (null reads as empty) into a new curve of `dimension` values per key (1 to
  // VIO_SPLINE_MAX_DIMENSION; others give an empty curve that samples as zeros).
  ShapeSpline(const char* text, int32_t dimension);
  ~ShapeSpline();
  ShapeSpline(const ShapeSpline&) = delete;
  ShapeSpline& operator=(const ShapeSpline&) = delete;

  // Maps `time` through the loop (loop points unscaled), evaluates the curve there and copies
  // its `dimension` values to out.
  void sample(float time, float* out) const;

  int32_t keyCount = 0;  // the number after "keys"; not used
  int32_t loopMode = 0;  // LoopMode
  int32_t dimension = 0;
  float largestKeyTime = 0;  // starts at 0
  float loopStart = 0;
  float loopEnd = 0;
  VioSpline* spline = nullptr;  // null only when the curve could not be created
};

}  // namespace curves

#endif  // LIBS_CURVES_SHAPE_SPLINE_H
