/*
 * Yields the float, vector or colour for one place in a row of evenly spaced places. A usable
 * array takes precedence and is read at a single element, without blending neighbours; otherwise
 * the first and last values are mixed linearly.
 */
#include "sampler.h"

namespace mainfx {

namespace {

double mix(float first, float last, double t) { return (1 - t) * first + t * last; }

// The elements of piece p in a connected array of `width` floats per element.
const float* element(const FxArray* array, int width, SamplePosition p) {
  // Needs an array that ConnectedArray has accepted, because index 0 is read even for a count of
  // 0.
  return array->elements + SampleIndex(array->count, p) * width;
}

}  // namespace

const FxArray* ConnectedArray(const FxArray* array) {
  return array && array->count > 0 && array->elements ? array : nullptr;
}

int64_t SampleIndex(int32_t arrayCount, SamplePosition p) {
  if (arrayCount <= 1 || p.count <= 1 || p.index <= 0) return 0;
  if (p.index >= p.count - 1) return arrayCount - 1;
  // The checks above keep the divisor at 1 or more. Division rounds down: 5 elements over 4 places
  // give indices 0, 1, 2 and 4.
  return p.index * (int64_t(arrayCount) - 1) / (p.count - 1);
}

float SampleFloat(float first, float last, const FxArray* array, SamplePosition p) {
  if (const FxArray* a = ConnectedArray(array)) return element(a, 1, p)[0];
  return float(mix(first, last, p.t()));
}

FxVector SampleVector(const FxVector& first, const FxVector& last, const FxArray* array, SamplePosition p) {
  if (const FxArray* a = ConnectedArray(array)) {
    const float* e = element(a, 3, p);
    return {e[0], e[1], e[2]};
  }
  double t = p.t();
  return {float(mix(first.x, last.x, t)), float(mix(first.y, last.y, t)), float(mix(first.z, last.z, t))};
}

FxRGBA SampleRGBA(const FxRGBA& first, const FxRGBA& last, const FxArray* array, SamplePosition p) {
  if (const FxArray* a = ConnectedArray(array)) {
    const float* e = element(a, 4, p);
    return {e[0], e[1], e[2], e[3]};
  }
  double t = p.t();
  return {float(mix(first.r, last.r, t)), float(mix(first.g, last.g, t)), float(mix(first.b, last.b, t)),
          float(mix(first.a, last.a, t))};
}

}  // namespace mainfx
