// The two resolvers, their variable tables and the shared generator.
//
// Functions are the C library's, in double; the caller widens the float
// arguments and rounds the result to float, as every operator's result is.
#include "names.h"

#include "trig.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace formula {

// One generator serves every draw, and its arithmetic wraps modulo 2^32. From the initial 1 the
// first step gives 214013 + 2531011 = 2745024, whose bits 16 to 30 are 41, so the first draw is
// 41.
uint32_t randomState = 1;

namespace {

// Bindings keep the addresses of fields in these two tables, so the tables must stay in place. A
// value written later is seen by bindings made earlier.
EffectVariableTable effectVariables{};
GridVariableTable gridVariables{};

constexpr float kPi = 3.14159265358979323846f;  // 3.1415927
constexpr float kE = 2.71828182845904523536f;   // 2.7182817

// The C library's functions themselves where one fits, wrappers for the
// rest; machine code calls these very functions. Sine and cosine are this
// library's own, faster, rounding to the float the C library's do (trig.h).
const Function1 FnAbs = static_cast<Function1>(std::fabs);
const Function1 FnAcos = static_cast<Function1>(std::acos);
const Function1 FnAsin = static_cast<Function1>(std::asin);
// With a second argument of 1.0, which is positive, atan2 stays in the right half-plane and gives
// the plain arctangent, between -pi/2 and pi/2.
double FnAtan(double x) { return std::atan2(x, 1.0); }
const Function1 FnCeil = static_cast<Function1>(std::ceil);
const Function1 FnFloor = static_cast<Function1>(std::floor);
const Function1 FnCos = CosineOfFloat;
const Function1 FnSin = SineOfFloat;
const Function1 FnTan = static_cast<Function1>(std::tan);
const Function1 FnExp = static_cast<Function1>(std::exp);
const Function1 FnLog = static_cast<Function1>(std::log);
const Function1 FnLog10 = static_cast<Function1>(std::log10);
const Function1 FnSinh = static_cast<Function1>(std::sinh);
const Function1 FnTanh = static_cast<Function1>(std::tanh);
const Function1 FnSqrt = static_cast<Function1>(std::sqrt);

const Function2 FnAtan2 = static_cast<Function2>(std::atan2);
// The order of the operands decides ties and NaN. A comparison with NaN is false, so max(NaN, 2)
// gives 2 but max(2, NaN) gives NaN. Code that computes this without the call has to keep the same
// choice.
double FnMax(double a, double b) { return b < a ? a : b; }
// When the comparison fails the result is a, so NaN behaves the other way round from FnMax:
// min(NaN, 2) gives NaN and min(2, NaN) gives 2. Equal operands give b, which shows only for zeros
// of opposite sign.
double FnMin(double a, double b) { return b <= a ? b : a; }
const Function2 FnPow = static_cast<Function2>(std::pow);
const Function2 FnFmod = static_cast<Function2>(std::fmod);

struct Function1Entry {
  std::string_view name;
  Function1 fn;  // null for rand
};
const Function1Entry kFunctions1[] = {
    {"abs", FnAbs},   {"fabs", FnAbs},    {"acos", FnAcos}, {"asin", FnAsin},   {"atan", FnAtan},
    {"ceil", FnCeil}, {"floor", FnFloor}, {"cos", FnCos},   {"sin", FnSin},     {"tan", FnTan},
    {"exp", FnExp},   {"log", FnLog},     {"ln", FnLog},    {"log10", FnLog10}, {"rand", nullptr},
    {"sinh", FnSinh}, {"tanh", FnTanh},   {"sqrt", FnSqrt},
};

struct Function2Entry {
  std::string_view name;
  Function2 fn;
  bool grid;  // known to the grid resolver too
};
const Function2Entry kFunctions2[] = {
    {"atan2", FnAtan2, true}, {"max", FnMax, true},    {"min", FnMin, true},
    {"pow", FnPow, true},     {"fmod", FnFmod, false},
};

// Folds only the ASCII letters, without regard to the locale; all other bytes must match exactly.
// Views of different length are unequal at once, so the loop can index both with i.
bool EqualsAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Keeps the address and not the present value, so the variable is read anew each time the binding
// is applied.
Binding Variable(const float* var) {
  Binding b;
  b.kind = Binding::kVariable;
  b.var = var;
  return b;
}

Binding Constant(float value) {
  Binding b;
  b.kind = Binding::kConstant;
  b.value = value;
  return b;
}

}  // namespace

// Compares function pointers, so it recognizes a function whichever name it was bound by: "abs"
// and "fabs" both give kAbs. An unrecognized pointer gives kOther.
KnownFunction Identify(Function1 fn) {
  if (fn == FnAbs) return KnownFunction::kAbs;
  if (fn == FnSqrt) return KnownFunction::kSqrt;
  if (fn == FnFloor) return KnownFunction::kFloor;
  if (fn == FnCeil) return KnownFunction::kCeil;
  return KnownFunction::kOther;
}

KnownFunction Identify(Function2 fn) {
  if (fn == FnMax) return KnownFunction::kMax;
  if (fn == FnMin) return KnownFunction::kMin;
  return KnownFunction::kOther;
}

EffectVariableTable& EffectVariables() { return effectVariables; }
GridVariableTable& GridVariables() { return gridVariables; }

int NextRandom() { return NextRandomInline(); }
uint32_t RandomState() { return randomState; }
void SetRandomState(uint32_t state) { randomState = state; }

// The argument count picks the set of names searched, so "max" without arguments is not the
// function. A name that is not found yields a default Binding, whose kind kZero evaluates to 0;
// the caller gets no other sign of it.
Binding BindName(NameTable table, const char* name, size_t length, int count) {
  const std::string_view n(name, length);
  if (count == 0) {
    if (table == NameTable::kEffect) {
      EffectVariableTable& v = effectVariables;
      // Compared with exact case, in this order.
      const std::pair<std::string_view, const float*> vars[] = {
          {"u_x", &v.u_x}, {"u_y", &v.u_y}, {"u_z", &v.u_z}, {"v_x", &v.v_x},
          {"v_y", &v.v_y}, {"v_z", &v.v_z}, {"t", &v.t},     {"a", &v.a},
          {"b", &v.b},     {"c", &v.c},     {"d", &v.d},
      };
      for (const auto& [varName, var] : vars)
        if (n == varName) return Variable(var);
    } else {
      GridVariableTable& v = gridVariables;
      const std::pair<std::string_view, const float*> vars[] = {
          {"t", &v.t},           {"col", &v.col},       {"row", &v.row},
          {"numcol", &v.numcol}, {"numrow", &v.numrow},
      };
      for (const auto& [varName, var] : vars)
        if (n == varName) return Variable(var);
    }
    // Reached only when no variable matched, and shared by both tables. Constants ignore case
    // although variables do not: "e" and "E" both give 2.7182817, while "T" matches neither the
    // variable "t" nor a constant and gives 0.
    if (EqualsAnyCase(n, "PI") || EqualsAnyCase(n, "M_PI")) return Constant(kPi);
    if (EqualsAnyCase(n, "E")) return Constant(kE);
    return Binding{};
  }
  if (count == 1) {
    for (const Function1Entry& f : kFunctions1) {
      if (!EqualsAnyCase(n, f.name)) continue;
      Binding b;
      if (f.fn) {
        b.kind = Binding::kFunction1;
        b.fn1 = f.fn;
      } else {
        // A draw has to happen at each evaluation, so rand gets a kind of its own and is never
        // bound to a function or a constant.
        b.kind = Binding::kRandom;
      }
      return b;
    }
    return Binding{};
  }
  if (count == 2) {
    for (const Function2Entry& f : kFunctions2) {
      if (!EqualsAnyCase(n, f.name)) continue;
      // Leaves the loop for the default binding below: fmod(7, 4) is 3 for the effect table but 0
      // for the grid table.
      if (table == NameTable::kGrid && !f.grid) break;
      Binding b;
      b.kind = Binding::kFunction2;
      b.fn2 = f.fn;
      return b;
    }
    return Binding{};
  }
  return Binding{};  // three arguments: nothing is known
}

// Reads args only for the function kinds and kRandom, so it may be null for the others. kRandom
// advances the shared generator on each call, even when its argument is 0.
float ApplyBinding(const Binding& binding, const float* args) {
  switch (binding.kind) {
    case Binding::kZero: return 0.0f;
    case Binding::kConstant: return binding.value;
    case Binding::kVariable: return *binding.var;
    case Binding::kFunction1: return Call1(binding.fn1, args[0]);
    case Binding::kFunction2: return Call2(binding.fn2, args[0], args[1]);
    case Binding::kRandom: return RandomValue(args[0]);
  }
  return 0.0f;
}

namespace {

float Resolve(NameTable table, const char* name, int count, const float* args) {
  // Rejected input gives 0 before any lookup, so it never moves the generator. A null args is
  // accepted when count is 0, since no binding made for that count reads it.
  if (!name || count < 0 || count > 3 || (count > 0 && !args)) return 0.0f;
  return ApplyBinding(BindName(table, name, std::strlen(name), count), args);
}

}  // namespace

float EffectNameResolver(const char* name, int count, const float* args) {
  return Resolve(NameTable::kEffect, name, count, args);
}

float GridNameResolver(const char* name, int count, const float* args) {
  return Resolve(NameTable::kGrid, name, count, args);
}

}  // namespace formula
