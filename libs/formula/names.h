// names.h - what the two resolvers' names mean, as data the compiler can bind
// once instead of looking a name up at every evaluation.
#ifndef LIBS_FORMULA_NAMES_H
#define LIBS_FORMULA_NAMES_H

#include <cstddef>
#include <cstdint>

#include "program.h"

namespace formula {

enum class NameTable : uint8_t { kEffect, kGrid };

// The meaning of a name called with `count` arguments.
struct Binding {
  enum Kind : uint8_t { kZero, kConstant, kVariable, kFunction1, kFunction2, kRandom };
  Kind kind = kZero;
  float value = 0;             // kConstant
  const float* var = nullptr;  // kVariable: an entry of a variable table
  Function1 fn1 = nullptr;     // kFunction1
  Function2 fn2 = nullptr;     // kFunction2
};

// `name` is `length` bytes, not necessarily NUL-terminated.
Binding BindName(NameTable table, const char* name, size_t length, int count);

// Applies a binding to `count` arguments (the binding was made for that count).
float ApplyBinding(const Binding& binding, const float* args);

// Functions whose result machine code can compute without the call, giving
// the same value: abs, sqrt, floor, ceil (one argument), max, min (two).
enum class KnownFunction : uint8_t { kOther, kAbs, kSqrt, kFloor, kCeil, kMax, kMin };
KnownFunction Identify(Function1 fn);
KnownFunction Identify(Function2 fn);

// The shared generator's state (see NextRandom), here so that the machine can
// draw without a call.
extern uint32_t randomState;

inline int NextRandomInline() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 32767u);
}

// "rand(x)": the next generator value r times x times 3.0518509e-05 (the
// float nearest 1 / 32767), each product rounded to float.
inline float RandomValue(float x) {
  const float r = static_cast<float>(NextRandomInline());
  const float scaled = r * x;
  return scaled * 3.0518509e-05f;
}

}  // namespace formula

#endif  // LIBS_FORMULA_NAMES_H
