// particles through mainfx's exports: how many particles each frame
// publishes, the frame-time rule, weights, friction and gravity, the random
// directions drawn from the generator that formulas' rand() also uses, and
// a re-bound capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/effect_harness.h"

namespace {

using fxtest::EffectHarness;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Emitter {
  EffectHarness e{fxtest::Mainfx(), "particles"};
  FxArray*& positions = e.get<FxArray*>("particles");
  FxArray*& weights = e.get<FxArray*>("weights");
  explicit Emitter(int32_t maxnum) {
    e.bindDefaults();
    e.set<int32_t>("maxnum", maxnum);
  }
  const float* position(int i) const { return positions->elements + 3 * i; }
};

TEST(Particles, PublishedCountPerFrame) {
  struct Case {
    const char* name;
    int32_t maxnum;
    float frequency;
    std::vector<float> times;
    std::vector<int32_t> counts;  // after each frame
  };
  const Case cases[] = {
      {"2.5 a frame: 2 and 3 alternately",
       100,
       40,
       {0.0625f, 0.125f, 0.1875f, 0.25f},
       {2, 5, 7, 10}},
      {"the count stops at maxnum - 1", 100, 1000, {0.1f, 0.2f}, {99, 99}},
      {"maxnum 1 publishes nothing", 1, 50, {0.1f, 0.2f, 0.3f}, {0, 0, 0}},
      {"maxnum 0", 0, 50, {0.1f, 0.2f}, {0, 0}},
      {"negative maxnum", -7, 50, {0.1f, 0.2f}, {0, 0}},
      {"frequency 0", 100, 0, {0.1f, 0.2f}, {0, 0}},
      {"negative frequency", 100, -50, {0.1f, 0.2f, 0.3f}, {0, 0, 0}},
      {"frequency not a number", 100, kNaN, {0.1f, 0.2f}, {0, 0}},
      {"first render at 5 s steps 0.1 s", 100, 50, {5, 5.125f}, {5, 11}},
      {"a step back steps 0.1 s", 100, 50, {0.5f, 0.2f}, {25, 30}},
      {"a jump over 1 s steps 0.1 s", 100, 50, {0.5f, 2}, {25, 30}},
      // A time that is not a number is not kept as the last time.
      {"times not a number step 0.1 s", 100, 50, {kNaN, kNaN, 0.2f}, {5, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emitter p(c.maxnum);
    p.e.set<float>("frequency", c.frequency);
    ASSERT_EQ(p.e.init(), 1);
    ASSERT_NE(p.positions, nullptr);
    ASSERT_NE(p.weights, nullptr);
    EXPECT_EQ(p.positions->count, 0);
    for (size_t k = 0; k < c.times.size(); ++k) {
      ASSERT_EQ(p.e.render(c.times[k]), 1);
      EXPECT_EQ(p.positions->count, c.counts[k]) << "frame " << k;
      EXPECT_EQ(p.weights->count, p.positions->count);
    }
  }
}

// Strength 1, lifetime 2: slot 0 (emitted in the first frame) loses half its
// weight in one second and is dead (-1) once below 0.
TEST(Particles, WeightFallsOverTheLifetime) {
  Emitter p(1000);
  p.e.set<float>("frequency", 10);
  p.e.set<float>("lifetime", 2);
  p.e.init();
  p.e.render(0.1f);
  EXPECT_FLOAT_EQ(p.weights->elements[0], 1);
  for (int k = 2; k <= 11; ++k) p.e.render(0.1f * k);
  EXPECT_NEAR(p.weights->elements[0], 0.5f, 1e-5);
  EXPECT_NEAR(p.weights->elements[1], 0.55f, 1e-5);  // emitted one frame later
  for (int k = 12; k <= 22; ++k) p.e.render(0.1f * k);
  EXPECT_EQ(p.weights->elements[0], -1);
  EXPECT_NEAR(p.weights->elements[2], 0.05f, 1e-5);
}

// One particle leaves the emitter with velocity "direction" (spread 0) and
// is first moved one frame (0.1 s) later.
TEST(Particles, GravityAndFriction) {
  struct Case {
    const char* name;
    FxVector direction, gravity;
    float friction;
    FxVector moved;  // position after the first move, emitter at (1, 2, 3)
  };
  const Case cases[] = {
      {"no forces", {0.5f, 0, 0}, {0, 0, 0}, 0, {1.05f, 2, 3}},
      {"friction 10 stops a speed of 0.5", {0.5f, 0, 0}, {0, 0, 0}, 10, {1, 2, 3}},
      {"friction 2 takes 0.2 off", {0.5f, 0, 0}, {0, 0, 0}, 2, {1.03f, 2, 3}},
      {"friction along the velocity", {0, 0.3f, 0.4f}, {0, 0, 0}, 1, {1, 2.024f, 3.032f}},
      {"gravity is added first", {0.5f, 0, 0}, {0, -10, 0}, 0, {1.05f, 1.9f, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emitter p(10);
    p.e.set<FxVector>("emitter", {1, 2, 3});
    p.e.set<FxVector>("direction", c.direction);
    p.e.set<FxVector>("gravity", c.gravity);
    p.e.set<float>("friction", c.friction);
    p.e.set<float>("spread", 0);
    p.e.set<float>("frequency", 10);
    p.e.init();
    p.e.render(0.1f);
    EXPECT_FLOAT_EQ(p.position(0)[0], 1);  // not moved in its first frame
    p.e.render(0.2f);
    EXPECT_NEAR(p.position(0)[0], c.moved.x, 1e-6);
    EXPECT_NEAR(p.position(0)[1], c.moved.y, 1e-6);
    EXPECT_NEAR(p.position(0)[2], c.moved.z, 1e-6);
  }
}

// The generator: state = state * 214013 + 2531011, value = (state >> 16) & 32767.
uint32_t NextState(uint32_t s) { return s * 214013u + 2531011u; }
int ValueOf(uint32_t s) { return int((s >> 16) & 32767); }

// rand() of a formula, the particle's three draws, rand() again: the two
// formula values are four steps apart in one sequence, and the particle's
// direction is made of the three values between them.
TEST(Particles, RandomDirectionsShareTheFormulaGenerator) {
  EffectHarness dice(fxtest::Mainfx(), "expression");
  dice.bindDefaults();
  dice.setText("expression", "rand(32767)");
  float& roll = dice.get<float>("value");
  dice.init();
  Emitter p(10);
  p.e.set<float>("frequency", 10);
  p.e.set<float>("spread", 2);
  p.e.init();

  dice.render(0);
  const int first = int(std::lround(roll));
  p.e.render(0.1f);  // one particle: three draws
  dice.render(0);
  const int fifth = int(std::lround(roll));

  // The state behind `first` has its bits 16 to 30 known; find the rest.
  std::vector<uint32_t> states;
  for (uint32_t high = 0; high < 2; ++high) {
    for (uint32_t low = 0; low < 65536; ++low) {
      uint32_t s = (high << 31) | (uint32_t(first) << 16) | low;
      uint32_t s4 = NextState(NextState(NextState(NextState(s))));
      if (ValueOf(s4) == fifth) states.push_back(s);
    }
  }
  ASSERT_FALSE(states.empty()) << "the two rand() values are not four steps apart";
  p.e.render(0.2f);  // moves particle 0 by its velocity times 0.1 (and emits another)
  const float* pos = p.position(0);
  bool matched = false;
  for (uint32_t s : states) {
    const uint32_t s1 = NextState(s), s2 = NextState(s1), s3 = NextState(s2);
    const double r1 = ValueOf(s1) / 32767.0, r2 = ValueOf(s2) / 32767.0, r3 = ValueOf(s3) / 32767.0;
    const double x = r3 - 0.5, y = r2 - 0.5, z = r1 - 0.5, n = std::sqrt(x * x + y * y + z * z);
    matched = matched ||
              (std::fabs(pos[0] - 0.2 * x / n) < 1e-5 && std::fabs(pos[1] - 0.2 * y / n) < 1e-5 &&
               std::fabs(pos[2] - 0.2 * z / n) < 1e-5);
  }
  EXPECT_TRUE(matched) << "position " << pos[0] << " " << pos[1] << " " << pos[2];
}

// A re-bound maxnum restarts the ring with the new capacity; the published
// arrays keep their addresses.
TEST(Particles, CapacityRebound) {
  Emitter p(100);
  p.e.set<float>("frequency", 100);
  p.e.init();
  p.e.render(0.1f);
  ASSERT_EQ(p.positions->count, 10);
  FxArray* const published = p.positions;
  p.e.set<int32_t>("maxnum", 5);
  EXPECT_EQ(p.positions, published);
  EXPECT_EQ(p.positions->count, 0);
  p.e.render(0.2f);
  EXPECT_EQ(p.positions->count, 4);
  // The largest count is used as the declared bound: a ring that still emits.
  p.e.set<int32_t>("maxnum", std::numeric_limits<int32_t>::max());
  EXPECT_EQ(p.positions, published);
  EXPECT_EQ(p.positions->count, 0);
  EXPECT_EQ(p.e.render(0.3f), 1);
  EXPECT_GT(p.positions->count, 0);
}

}  // namespace
