/*
 * Picks one piece's attribute value, either from a connected array or by blending the first and
 * last values. The three Sample functions share that choice through ConnectedArray, and
 * SampleIndex maps the piece to an array element.
 */
#include "sampler.h"

namespace mainfx {

namespace {

double Mix(float first, float last, double t) { return (1 - t) * first + t * last; }

// The elements of piece p in a connected array of `width` floats per element.
const float* Element(const FxArray* array, int width, SamplePosition p) {
  return array->elements + SampleIndex(array->count, p) * width;
}

}  // namespace

const FxArray* ConnectedArray(const FxArray* array) {
  return array && array->count > 0 && array->elements ? array : nullptr;
}

int64_t SampleIndex(int32_t arrayCount, SamplePosition p) {
  // Also keeps p.count - 1 from being a zero divisor below.
  if (arrayCount <= 1 || p.count <= 1 || p.index <= 0) return 0;
  // An index past the last piece is held at the last element, so the read stays inside the array.
  if (p.index >= p.count - 1) return arrayCount - 1;
  // Five pieces over three elements: index 1 gives 1 * 2 / 4 = 0, index 3 gives 3 * 2 / 4 = 1.
  return p.index * (int64_t(arrayCount) - 1) / (p.count - 1);
}

float SampleFloat(float first, float last, const FxArray* array, SamplePosition p) {
  if (const FxArray* a = ConnectedArray(array)) return Element(a, 1, p)[0];
  return float(Mix(first, last, p.t()));
}

FxVector SampleVector(const FxVector& first, const FxVector& last, const FxArray* array,
                      SamplePosition p) {
  if (const FxArray* a = ConnectedArray(array)) {
    const float* e = Element(a, 3, p);
    return {e[0], e[1], e[2]};
  }
  double t = p.t();
  return {float(Mix(first.x, last.x, t)), float(Mix(first.y, last.y, t)),
          float(Mix(first.z, last.z, t))};
}

FxRGBA SampleRGBA(const FxRGBA& first, const FxRGBA& last, const FxArray* array, SamplePosition p) {
  if (const FxArray* a = ConnectedArray(array)) {
    const float* e = Element(a, 4, p);
    return {e[0], e[1], e[2], e[3]};
  }
  double t = p.t();
  return {float(Mix(first.r, last.r, t)), float(Mix(first.g, last.g, t)),
          float(Mix(first.b, last.b, t)), float(Mix(first.a, last.a, t))};
}

}  // namespace mainfx
