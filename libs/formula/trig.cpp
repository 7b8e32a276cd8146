// The argument is brought into [-pi/4, pi/4] by quarter turns (r = x - k pi/2
// with pi/2 in three parts), then the sine or cosine of r comes from its
// Taylor series. The error stays within a few units in the last place of the
// double result (the reduction's rounding, the series' remainder, the
// evaluation's rounding), and the C library's within one. Rounding the double
// to float looks at the 29 bits below the float's last one: unless they lie
// within 512 units of the halfway pattern, the true value, ours and the C
// library's all round the same way. Otherwise, about once in half a million
// arguments, the C library's value is returned.
#include "trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace formula {

namespace {

// pi/2 as P1 + P2 + P3, together within 2^-122 of it. P1 and P2 have 33
// significant bits, so that k P1 and k P2 are exact for |k| < 2^20, and
// x - k P1 is exact too (x lies within a factor of two of k P1).
constexpr double kP1 = 0x1.921fb544p+0;
constexpr double kP2 = 0x1.0b4611a6p-34;
constexpr double kP3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Adding this rounds a double below 2^51 to an integer, in its low bits.
constexpr double kRoundingShift = 0x1.8p52;
// From here on the C library reduces the argument (exactly, and slowly).
constexpr double kReach = 0x1p20;

// Taylor coefficients: on |r| <= pi/4 the sine's remainder after r^15 is
// below 2^-53 of the value, the cosine's after r^16 below 2^-58.
constexpr double kS3 = -1.0 / 6, kS5 = 1.0 / 120, kS7 = -1.0 / 5040, kS9 = 1.0 / 362880,
                 kS11 = -1.0 / 39916800, kS13 = 1.0 / 6227020800, kS15 = -1.0 / 1307674368000;
constexpr double kC2 = -1.0 / 2, kC4 = 1.0 / 24, kC6 = -1.0 / 720, kC8 = 1.0 / 40320,
                 kC10 = -1.0 / 3628800, kC12 = 1.0 / 479001600, kC14 = -1.0 / 87178291200,
                 kC16 = 1.0 / 20922789888000;

// In powers of z = r^2 grouped in pairs, for a shorter chain of dependent
// operations than one step per power.
inline double SinOfReduced(double r) {
  const double z = r * r, z2 = z * z, z4 = z2 * z2;
  const double p = (kS3 + z * kS5) + z2 * (kS7 + z * kS9) + z4 * ((kS11 + z * kS13) + z2 * kS15);
  return r + (r * z) * p;
}

inline double CosOfReduced(double r) {
  const double z = r * r, z2 = z * z, z4 = z2 * z2;
  const double p =
      ((kC2 + z * kC4) + z2 * (kC6 + z * kC8)) + z4 * ((kC10 + z * kC12) + z2 * (kC14 + z * kC16));
  return 1.0 + z * p;
}

// r = x - k pi/2 with k the integer nearest x 2/pi; *quarter = k mod 4.
inline double Reduce(double x, int* quarter) {
  const double shifted = x * kTwoOverPi + kRoundingShift;
  const double k = shifted - kRoundingShift;
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  *quarter = static_cast<int>(bits & 3);
  return ((x - k * kP1) - k * kP2) - k * kP3;
}

// Whether `y` rounds to float the way values a few units in its last place
// away do: the bits below the float's last one are not within 512 units of
// the halfway pattern 1 followed by 28 zeros. (For |y| of at least 2^-126,
// where floats are normal; smaller values do not occur here.)
inline bool RoundsSafely(double y) {
  uint64_t bits;
  std::memcpy(&bits, &y, sizeof bits);
  const uint64_t below = bits & 0x1fffffffu;
  return below - (0x10000000u - 512) > 1024;
}

}  // namespace

double SineOfFloat(double x) {
  if (!(std::fabs(x) < kReach)) return std::sin(x);  // NaN, infinities, far arguments
  // Below 2^-26 the sine differs from x by less than half a unit in the last
  // place of a double: x itself is the float (zeros keep their sign).
  if (std::fabs(x) < 0x1p-26) return x;
  int quarter;
  const double r = Reduce(x, &quarter);
  double y;
  switch (quarter) {
    case 0: y = SinOfReduced(r); break;
    case 1: y = CosOfReduced(r); break;
    case 2: y = -SinOfReduced(r); break;
    default: y = -CosOfReduced(r); break;
  }
  return RoundsSafely(y) ? y : std::sin(x);
}

double CosineOfFloat(double x) {
  if (!(std::fabs(x) < kReach)) return std::cos(x);
  int quarter;
  const double r = Reduce(x, &quarter);
  double y;
  switch (quarter) {
    case 0: y = CosOfReduced(r); break;
    case 1: y = -SinOfReduced(r); break;
    case 2: y = -CosOfReduced(r); break;
    default: y = SinOfReduced(r); break;
  }
  return RoundsSafely(y) ? y : std::cos(x);
}

}  // namespace formula
