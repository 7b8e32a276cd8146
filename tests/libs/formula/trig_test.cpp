// The library's own sine and cosine round to the very floats the C
// library's round to: random arguments over the whole range, the floats
// around multiples of pi/2 (where the reduction cancels most), the edges of
// the fast path, and the special values.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "formula_testing.h"
#include "libs/formula/trig.h"

namespace {

using formula_testing::SameFloat;

void CheckAt(float x) {
  const double wide = x;
  EXPECT_TRUE(
      SameFloat(static_cast<float>(formula::SineOfFloat(wide)), static_cast<float>(std::sin(wide))))
      << "sin of " << std::hexfloat << x;
  EXPECT_TRUE(SameFloat(static_cast<float>(formula::CosineOfFloat(wide)),
                        static_cast<float>(std::cos(wide))))
      << "cos of " << std::hexfloat << x;
}

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(Trig, RoundsAsTheCLibraryDoes) {
  std::mt19937 rng(99);
  for (int i = 0; i < 1000000; ++i) {
    CheckAt(FromBits(rng()));  // every exponent alike: NaNs, huge and tiny values too
    if (HasFailure()) return;
  }
  std::uniform_real_distribution<float> useful(-200.0f, 200.0f);
  for (int i = 0; i < 200000; ++i) CheckAt(useful(rng));
  // Around k pi/2, up to the end of the fast path at 2^20.
  for (double k = 1; k < 700000; k = std::ceil(k * 1.02)) {
    const float near = static_cast<float>(k * 1.5707963267948966);
    uint32_t bits;
    std::memcpy(&bits, &near, sizeof bits);
    for (uint32_t d = 0; d < 64; ++d) {
      CheckAt(FromBits(bits - 32 + d));
      CheckAt(-FromBits(bits - 32 + d));
    }
  }
  const float edges[] = {0.0f,
                         -0.0f,
                         0x1p-26f,
                         0x1.fffffep-27f,
                         -0x1p-26f,
                         0x1p-149f,
                         -0x1p-149f,
                         0x1p-126f,
                         0x1p20f,
                         0x1.fffffep19f,
                         -0x1p20f,
                         0x1.fffffep127f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         1.25f,
                         3.14159274f,
                         1.57079637f};
  for (float x : edges) CheckAt(x);
}

}  // namespace
