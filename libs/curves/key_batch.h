// key_batch.h - keys read from a text, added to their spline in time order all at once.
//
// Adding a key that is not later than the spline's last key walks the key list, so a text whose
// keys come out of time order would cost time growing with the square of its keys. A batch holds
// the keys' numbers as they are read and, at the end, sorts them once by time (keys of equal time
// keep their text order, and so make the same step as when added one by one), makes the keys in
// that order and appends each: the list is then also laid out in memory in time order, so walking
// it (preparing, evaluating, releasing) stays fast for a million keys.
#ifndef LIBS_CURVES_KEY_BATCH_H
#define LIBS_CURVES_KEY_BATCH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/violib/violib.h"

namespace curves {

class KeyBatch {
 public:
  explicit KeyBatch(VioSpline* spline)
      : spline_(spline), dimension_(spline ? spline->dimension : 0) {}

  // Takes one key: a finite time, the spline's dimension of values, and the shape parameters.
  void push(float time, const float* values, float tension, float bias, float continuity);

  // Makes the held keys and adds them to the spline in time order; a key that cannot be made
  // (memory) is left out with a line on the standard error naming `what`. -> the number of keys
  // added. The batch is empty afterwards.
  size_t addAll(const char* what);

 private:
  VioSpline* spline_;
  int32_t dimension_;
  std::vector<float> numbers_;  // per key: time, values, tension, bias, continuity
};

}  // namespace curves

#endif  // LIBS_CURVES_KEY_BATCH_H
