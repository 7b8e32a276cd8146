// "particles": a point emitter with gravity and friction. Publishes the
// particle positions (output "particles", vector-array) and their weights
// (output "weights", float-array, -1 for a dead particle); draws nothing
// ("sprites" usually draws them). See particle_system.h for the rules.
#ifndef PLUGINS_MAINFX_PARTICLES_PARTICLES_PARTICLES_H
#define PLUGINS_MAINFX_PARTICLES_PARTICLES_PARTICLES_H

#include "particle_system.h"
#include "vintra/effectbase.h"

namespace mainfx {

class Particles : public fx::EffectBase {
 public:
  // Allocates "maxnum" slots (see ParticleSystem::allocate) and publishes
  // both arrays, empty. Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // A re-bound "maxnum" of another value restarts the ring with that many
  // slots (the published arrays keep their addresses, counts 0).
  void changed(int32_t kind, uint32_t index) override;
  // Simulates one frame at `time` and emits. Returns 1.
  int32_t render(float time, int32_t unused) override;

  const ParticleSystem& system() const { return system_; }

 private:
  ParticleSystem system_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_PARTICLES_PARTICLES_PARTICLES_H
