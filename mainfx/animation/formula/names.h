// names.h - what the two resolvers' names mean, as data the compiler can bind
// once instead of looking a name up at every evaluation.
#ifndef MAINFX_ANIMATION_FORMULA_NAMES_H
#define MAINFX_ANIMATION_FORMULA_NAMES_H

#include <cstddef>
#include <cstdint>

#include "program.h"

namespace formula {

enum class NameTable : uint8_t { kEffect, kGrid };

// The meaning of a name called with `count` arguments.
struct Binding {
  enum Kind : uint8_t { kZero, kConstant, kVariable, kFunction1, kFunction2, kRandom };
  Kind kind = kZero;
  float value = 0;              // kConstant
  const float* var = nullptr;   // kVariable: an entry of a variable table
  Function1 fn1 = nullptr;      // kFunction1
  Function2 fn2 = nullptr;      // kFunction2
};

// `name` is `length` bytes, not necessarily NUL-terminated.
Binding bindName(NameTable table, const char* name, size_t length, int count);

// Applies a binding to `count` arguments (the binding was made for that count).
float applyBinding(const Binding& binding, const float* args);

// "rand(x)": the next generator value r times x times 3.0518509e-05, each
// product rounded to float.
float randomValue(float x);

}  // namespace formula

#endif  // MAINFX_ANIMATION_FORMULA_NAMES_H
