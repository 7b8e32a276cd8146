/*
 * Connects the effect's inputs and outputs to system_: init allocates and publishes the arrays,
 * changed resizes them on a new maxnum, and render passes the current inputs to one simulation
 * step.
 */
#include "particles.h"

#include "mainfx/properties.h"

namespace mainfx {

namespace P = props::particles;

int32_t Particles::init(FxHostServices* hostServices) {
  host = hostServices;
  system_.allocate(in(P::kMaxnum), "particles");
  out(P::kParticles, system_.positions());
  out(P::kWeights, system_.weights());
  return 1;
}

void Particles::changed(int32_t kind, uint32_t index) {
  if (kind != fx::kBindInput || index != P::kMaxnum.index) return;
  const int32_t capacity = in(P::kMaxnum);
  // Reallocating for an unchanged value would wipe the living particles.
  if (capacity == system_.capacity()) return;
  system_.allocate(capacity, "particles");
}

int32_t Particles::render(float time, int32_t) {
  system_.step(time, {in(P::kEmitter), in(P::kGravity), in(P::kDirection), in(P::kSpread),
                      in(P::kStrength), in(P::kLifetime), in(P::kFrequency), in(P::kFriction)});
  return 1;
}

}  // namespace mainfx
