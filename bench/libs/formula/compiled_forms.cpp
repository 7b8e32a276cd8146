/*
 * The setters store inputs in file-level variables; the formula functions take no arguments, load
 * those variables and return a float. Integer and logical operators go through small helpers that
 * truncate their float operands to 32 bits and convert the result back. The column and row counts
 * start at zero, so SetGridFrame must run before the ripple formulas divide by them. Rand advances
 * a shared state, so its result depends on earlier draws.
 */
#include "compiled_forms.h"

#include <cmath>

namespace compiled_forms {

namespace {

volatile float t = 0, a = 0, b = 0, c = 0, d = 0;
volatile float gt = 0, numcol = 0, numrow = 0, row = 0, col = 0;
uint32_t state = 1;

// The integer view: truncation toward zero to 64 bits, the low 32 bits as a
// signed integer; NaN, infinities and magnitudes of 2^63 or more give 0.
inline int32_t I(float x) {
  // The range is tested first because casting an out-of-range float to int64_t is undefined; NaN
  // fails the comparison. For example, 4294967808 (2^32 + 512) passes and comes out as 512.
  if (!(x < 9223372036854775808.0f && x > -9223372036854775808.0f)) return 0;
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}
inline float Truth(bool v) { return v ? 1.0f : 0.0f; }
inline float Mod(float x, float y) {
  const int32_t p = I(x), q = I(y);
  // A divisor of -1 is caught too: its remainder is 0 anyway, and INT32_MIN % -1 would overflow.
  return (q == 0 || q == -1) ? 0.0f : static_cast<float>(p % q);
}
inline float Shl(float x, float n) {
  // Shifting as unsigned keeps negative values and lost high bits well defined; the mask makes a
  // count of 33 shift by 1.
  return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(I(x)) << (I(n) & 31)));
}
inline float Shr(float x, float n) { return static_cast<float>(I(x) >> (I(n) & 31)); }
inline float BitOr(float x, float y) { return static_cast<float>(I(x) | I(y)); }
inline float BitAnd(float x, float y) { return static_cast<float>(I(x) & I(y)); }
inline float BitXor(float x, float y) { return static_cast<float>(I(x) ^ I(y)); }
inline float LogicalAnd(float x, float y) { return Truth(I(x) != 0 && I(y) != 0); }
inline float LogicalOr(float x, float y) { return Truth(I(x) != 0 || I(y) != 0); }
inline float Complement(float x) { return static_cast<float>(~I(x)); }
inline float Not(float x) { return Truth(I(x) == 0); }
// The condition is truncated first, so 0.5 picks y.
inline float Select(float condition, float x, float y) { return I(condition) != 0 ? x : y; }

inline float F(double v) { return static_cast<float>(v); }
inline float Max(float x, float y) { return y < x ? x : y; }
inline float Min(float x, float y) { return y <= x ? y : x; }

inline float Random(float x) {
  // The state wraps modulo 2^32, and its bits 16 to 30 give a draw of 0..32767, scaled to about
  // 0..x. From state 1 the next state is 2745024, the draw 41 and Random(1) about 0.00125.
  state = state * 214013u + 2531011u;
  const float r = static_cast<float>((state >> 16) & 32767u);
  return r * x * 3.0518509e-05f;
}

}  // namespace

void SetInputs(float t0, float a0, float b0, float c0, float d0) {
  t = t0;
  a = a0;
  b = b0;
  c = c0;
  d = d0;
}

void SetRandomState(uint32_t s) { state = s; }

[[gnu::noinline]] float Constant() { return 1.5f; }

[[gnu::noinline]] float Variable() { return t; }

[[gnu::noinline]] float Wobble() { return F(std::sin(double{t})) * 0.5f + a; }

// (a+b*c-d/2)%7 + (t*8<<2>>1) + (a<b)*(c>=d) + ((b|5)^(c&3)) + (a**b || c)
// + -b + ~d + !a + (t>1 ? a : b)
[[gnu::noinline]] float Mixed() {
  // With t=1.25, a=0.5, b=2, c=-3, d=0.75 the terms are -5, 20, 0, 6, 1, -2, -1, 1 and 0.5, which
  // sum to 20.5.
  float sum = Mod(a + b * c - d / 2.0f, 7.0f);
  sum = sum + Shr(Shl(t * 8.0f, 2.0f), 1.0f);
  sum = sum + Truth(a < b) * Truth(c >= d);
  sum = sum + BitXor(BitOr(b, 5.0f), BitAnd(c, 3.0f));
  sum = sum + LogicalOr(LogicalAnd(a, b), c);
  sum = sum + -b;
  sum = sum + Complement(d);
  sum = sum + Not(a);
  const float condition = Truth(t > 1.0f);
  const float yes = a, no = b;
  return sum + Select(condition, yes, no);
}

// sin(t)+cos(a)+sqrt(b*b+c*c)+max(a,b)+min(c,d)+atan2(a,b)+abs(c)+floor(t)
// + exp(d)+ln(b+2)
[[gnu::noinline]] float Calls() {
  float sum = F(std::sin(double{t}));
  sum = sum + F(std::cos(double{a}));
  const float bb = b * b, cc = c * c;
  sum = sum + F(std::sqrt(double{bb + cc}));
  sum = sum + Max(a, b);
  sum = sum + Min(c, d);
  // Named copies fix the order of the two volatile reads, since C++ leaves the order of argument
  // evaluation open.
  const float y = a, x = b;
  sum = sum + F(std::atan2(double{y}, double{x}));
  sum = sum + F(std::fabs(double{c}));
  sum = sum + F(std::floor(double{t}));
  sum = sum + F(std::exp(double{d}));
  return sum + F(std::log(double{b + 2.0f}));
}

[[gnu::noinline]] float Rand() {
  // The first draw has its own statement because C++ may evaluate the operands of + in either
  // order, which could swap the draws.
  const float first = Random(1.0f) * a;
  return first + Random(2.0f);
}

[[gnu::noinline]] float Nested() {
  const float outer = Truth(t < 0.5f);
  const float first = Select(Truth(a > b), a - b, b - a);
  const float inner = Select(Truth(t > 2.0f), c * d, c + d);
  const float second = Select(Truth(c < d), inner, d - c);
  return Select(outer, first, second);
}

[[gnu::noinline]] float Logic() {
  const float left = LogicalAnd(Truth(t > 1.0f), Truth(a < b));
  const float middle = LogicalAnd(Truth(c > d), Not(Truth(b == 2.0f)));
  return LogicalOr(LogicalOr(left, middle), Truth(t != 1.7f));
}

[[gnu::noinline]] float Clamp() {
  const float high = Select(Truth(t > 1.0f), 1.0f, t);
  return Select(Truth(t < 0.0f), 0.0f, high);
}

[[gnu::noinline]] float PickCall() {
  const float condition = Truth(a < b);
  const float yes = F(std::sin(double{t})), no = F(std::cos(double{t}));
  return Select(condition, yes, no);
}

[[gnu::noinline]] float Tests() {
  // The weights 1, 2, 4 and 8 give each test its own bit: a=0.5, b=2, c=-3, d=0.75, t=1.25 yield 1
  // + 0 + 4 + 8 = 13.
  float sum = Truth(a < b) + Truth(c >= d) * 2.0f;
  sum = sum + Truth(t != a) * 4.0f;
  return sum + Not(Truth(b == c)) * 8.0f;
}

void SetGridFrame(float t0, float columns, float rows) {
  gt = t0;
  numcol = columns;
  numrow = rows;
}

void SetGridNode(float r, float c0) {
  row = r;
  col = c0;
}

[[gnu::noinline]] float RippleU() {
  float sum = col / numcol * 1.5f;
  sum = sum + 0.12f * F(std::sin(double{row * 0.31f + gt * 2.1f}));
  sum = sum + 0.05f * F(std::cos(double{col * 0.5f - gt * 3.0f}));
  return sum + gt * 0.05f;
}

[[gnu::noinline]] float RippleV() {
  float sum = row / numrow * 1.2f;
  sum = sum + 0.12f * F(std::cos(double{col * 0.23f - gt * 1.7f}));
  const float cc = col * col, rr = row * row;
  const float radius = F(std::sqrt(double{cc + rr}));
  return sum + 0.04f * F(std::sin(double{radius * 0.6f - gt * 4.0f}));
}

}  // namespace compiled_forms
