// particle_system.h - the simulation behind "particles", apart from the
// effect: a ring of particle slots with position, velocity, weight and decay,
// moved by gravity and friction and refilled by a steady emission.
#ifndef PLUGINS_MAINFX_PARTICLES_PARTICLES_PARTICLE_SYSTEM_H
#define PLUGINS_MAINFX_PARTICLES_PARTICLES_PARTICLE_SYSTEM_H

#include <cstdint>
#include <memory>

#include "vintra/records.h"

namespace mainfx {

struct ParticleInputs {
  FxVector emitter, gravity, direction;
  float spread, strength, lifetime, frequency, friction;
};

class ParticleSystem {
 public:
  // The most slots a system holds; a larger capacity is refused.
  static constexpr int32_t kMaxCapacity = 1 << 24;

  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Gives the ring `capacity` slots, all published counts 0 and the next
  // slot 0; the last time and the emission accumulator carry on. A capacity
  // below 1 gives no slots (nothing is ever emitted). A capacity over
  // kMaxCapacity, or slots that cannot be allocated, print why on standard
  // error (naming `who`), give no slots, and return false.
  bool allocate(int32_t capacity, const char* who);

  // One frame at `time`:
  // 1. dt = time - last time; a step above 1, below 0 or not a number is
  //    taken as 0.1 s. The last time becomes `time` (unless it is not a
  //    finite number).
  // 2. Every published particle: v += gravity dt; friction takes dt friction
  //    off its speed (stopping it when the speed is no more than that);
  //    p += v dt; w -= dt decay, and a weight below 0 becomes -1.
  // 3. The accumulator gains dt frequency; its whole part is the number of
  //    particles emitted (at most the capacity; none for a negative or
  //    not-a-number amount), its fraction carries on. An emitted particle in
  //    slot s: w = strength, decay = 1 / lifetime, p = emitter, v =
  //    direction + spread * normalise(r3 - 0.5, r2 - 0.5, r1 - 0.5) with r1,
  //    r2, r3 drawn in that order from the formula language's generator,
  //    each divided by 32767. The next slot is s + 1, or 0 at the capacity;
  //    the published count grows by one while it is below capacity - 1.
  // New particles first move on the following frame.
  void step(float time, const ParticleInputs& in);

  // The published arrays: count particles, positions 3 floats each and one
  // weight each; their addresses stay the same until the next allocate.
  FxArray* positions() { return &positions_; }
  FxArray* weights() { return &weights_; }
  int32_t capacity() const { return capacity_; }
  int32_t nextSlot() const { return next_; }
  const float* velocities() const { return velocity_.get(); }

 private:
  int32_t capacity_ = 0;
  int32_t next_ = 0;
  float lastTime_ = 0;
  float accumulator_ = 0;
  std::unique_ptr<float[]> position_, velocity_, weight_, decay_;
  FxArray positions_{0, nullptr};
  FxArray weights_{0, nullptr};
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_PARTICLES_PARTICLES_PARTICLE_SYSTEM_H
