/*
 * Simulates particles in a ring of slots spread over parallel arrays. allocate sizes the arrays
 * and empties the ring; step then moves the published slots, turns elapsed time into a whole
 * number of births and writes them at next_, overwriting the oldest once the ring has gone round.
 * Readers see the result through positions_ and weights_, whose counts are kept equal.
 */
#include "particle_system.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "libs/formula/formula.h"

namespace mainfx {

bool ParticleSystem::allocate(int32_t capacity, const char* who) {
  // Cleared before anything can fail, so a refused or failed request leaves an empty ring that
  // step can still run on.
  capacity_ = next_ = 0;
  position_.reset();
  velocity_.reset();
  weight_.reset();
  decay_.reset();
  positions_ = {0, nullptr};
  weights_ = {0, nullptr};
  if (capacity < 1) return true;
  if (capacity > kMaxCapacity) {
    std::fprintf(stderr, "%s: %d particles is more than the limit of %d; nothing is emitted\n", who,
                 capacity, kMaxCapacity);
    return false;
  }
  const size_t n = size_t(capacity);
  position_.reset(new (std::nothrow) float[3 * n]());
  velocity_.reset(new (std::nothrow) float[3 * n]());
  weight_.reset(new (std::nothrow) float[n]());
  decay_.reset(new (std::nothrow) float[n]());
  if (!position_ || !velocity_ || !weight_ || !decay_) {
    position_.reset();
    velocity_.reset();
    weight_.reset();
    decay_.reset();
    std::fprintf(stderr, "%s: no memory for %d particles; nothing is emitted\n", who, capacity);
    return false;
  }
  capacity_ = capacity;
  positions_ = {0, position_.get()};
  weights_ = {0, weight_.get()};
  return true;
}

void ParticleSystem::step(float time, const ParticleInputs& in) {
  double dt = double(time) - double(lastTime_);
  // Written so that NaN fails the test as well; a first frame at 5 s steps 0.1 s, and the next at
  // 5.125 s steps 0.125 s.
  if (!(dt >= 0 && dt <= 1)) dt = 0.1;
  if (std::isfinite(time)) lastTime_ = time;

  const double gx = in.gravity.x * dt, gy = in.gravity.y * dt, gz = in.gravity.z * dt;
  const double brake = dt * in.friction;
  float* p = position_.get();
  float* v = velocity_.get();
  float* w = weight_.get();
  const float* decay = decay_.get();
  const int32_t count = positions_.count;
  // Branch-free so that the loop vectorises: friction scales the velocity by
  // 1 - brake / speed, or by 0 when it would stop or reverse it (which also
  // covers speed 0).
  for (int32_t i = 0; i < count; ++i) {
    double vx = v[3 * i] + gx, vy = v[3 * i + 1] + gy, vz = v[3 * i + 2] + gz;
    const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    // With speed 0.5, friction 2 and dt 0.1, brake is 0.2 and keep is 0.6, leaving a speed of 0.3.
    const double keep = speed > brake ? 1 - brake / speed : 0.0;
    vx *= keep;
    vy *= keep;
    vz *= keep;
    v[3 * i] = float(vx);
    v[3 * i + 1] = float(vy);
    v[3 * i + 2] = float(vz);
    p[3 * i] = float(p[3 * i] + double(float(vx)) * dt);
    p[3 * i + 1] = float(p[3 * i + 1] + double(float(vy)) * dt);
    p[3 * i + 2] = float(p[3 * i + 2] + double(float(vz)) * dt);
    const float weight = float(w[i] - dt * decay[i]);
    w[i] = weight < 0 ? -1.0f : weight;
  }

  // At 2.5 births a frame this reaches 2.5, emits 2 and keeps 0.5, then reaches 3 and emits 3.
  accumulator_ = float(accumulator_ + dt * in.frequency);
  if (!(accumulator_ >= 0) || !std::isfinite(accumulator_)) {
    accumulator_ = 0;  // a negative or broken frequency emits nothing
    return;
  }
  const double whole = std::floor(double(accumulator_));
  accumulator_ = float(accumulator_ - whole);
  if (capacity_ < 1) return;
  // Births beyond the capacity are dropped, not carried over, since only the fraction was kept
  // above.
  const int64_t emit = whole < capacity_ ? int64_t(whole) : capacity_;
  constexpr double kScale = 3.051850947599719e-05;  // 1 / 32767
  for (int64_t e = 0; e < emit; ++e) {
    const int32_t s = next_;
    w[s] = in.strength;
    // Weight falls by 1 per lifetime whatever the strength, so a strength of 3 lasts three
    // lifetimes.
    decay_[size_t(s)] = float(1.0 / double(in.lifetime));
    p[3 * s] = in.emitter.x;
    p[3 * s + 1] = in.emitter.y;
    p[3 * s + 2] = in.emitter.z;
    const double r1 = formula::NextRandom() * kScale;
    const double r2 = formula::NextRandom() * kScale;
    const double r3 = formula::NextRandom() * kScale;
    const double rx = r3 - 0.5, ry = r2 - 0.5, rz = r1 - 0.5;
    const double length = std::sqrt(rx * rx + ry * ry + rz * rz);
    const double k = length > 0 ? in.spread / length : 0;
    v[3 * s] = float(in.direction.x + rx * k);
    v[3 * s + 1] = float(in.direction.y + ry * k);
    v[3 * s + 2] = float(in.direction.z + rz * k);
    next_ = s + 1 < capacity_ ? s + 1 : 0;
    // next_ visits every slot but the count stops one short: with capacity 100, slot 99 is written
    // yet neither published nor moved.
    if (positions_.count < capacity_ - 1) {
      ++positions_.count;
      weights_.count = positions_.count;
    }
  }
}

}  // namespace mainfx
