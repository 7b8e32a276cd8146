// sampler.h - attributes sampled along a row of evenly spaced positions, from
// a first and a last value or from a connected array.
//
// Shapes and images that draw several pieces (the points of a line shape, the
// copies of a repeated image) give piece i of n the parameter t = i / (n - 1)
// (0 when n is 1). Without an array an attribute is (1 - t)·first + t·last
// per component; with a connected array it is element trunc(t · (count - 1))
// of the array's own count, so an array of any length is stretched over the
// whole row and never read outside its elements.
#ifndef PLUGINS_MAINFX_COMMON_SAMPLER_H
#define PLUGINS_MAINFX_COMMON_SAMPLER_H

#include <cstdint>

#include "vintra/records.h"

namespace mainfx {

// Piece `index` (0 .. count - 1) of `count` pieces.
struct SamplePosition {
  int64_t index;
  int64_t count;
  // i / (n - 1), or 0 for a single piece.
  double t() const { return count > 1 ? double(index) / double(count - 1) : 0.0; }
};

// `array` when it is connected and holds elements; null for a null pointer, a
// count of 0 or less, or a null element pointer: all of these mean "not
// connected", so the first/last interpolation applies.
const FxArray* ConnectedArray(const FxArray* array);

// The array element for `p`: trunc(t · (arrayCount - 1)), computed exactly in
// integers (a floating-point t could land just below a whole number and pick
// the element before). Always in 0 .. arrayCount - 1 for arrayCount > 0.
int64_t SampleIndex(int32_t arrayCount, SamplePosition p);

// The attribute of piece `p`: from `array` when ConnectedArray(array) holds
// it, else interpolated between `first` (t = 0) and `last` (t = 1).
float SampleFloat(float first, float last, const FxArray* array, SamplePosition p);
FxVector SampleVector(const FxVector& first, const FxVector& last, const FxArray* array,
                      SamplePosition p);
FxRGBA SampleRGBA(const FxRGBA& first, const FxRGBA& last, const FxArray* array, SamplePosition p);

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_SAMPLER_H
