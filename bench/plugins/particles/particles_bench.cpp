// particles with 100,000 slots: one simulated frame (all slots alive and
// moving, emission at 50,000 per second so the ring turns over every 2 s), with the
// allocations per frame counted by replacing operator new, which the
// plug-in's allocations reach; and sprites drawing the 100,000 points into a
// 640 x 480 offscreen window on Mesa's software renderer.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;

constexpr int32_t kParticles = 100000;

struct Fountain {
  EffectHarness e{fxtest::Mainfx(), "particles"};
  FxArray*& positions = e.get<FxArray*>("particles");
  FxArray*& weights = e.get<FxArray*>("weights");
  float t = 0;
  Fountain() {
    e.bindDefaults();
    e.set<int32_t>("maxnum", kParticles);
    e.set<FxVector>("gravity", {0, -2, 0});
    e.set<FxVector>("direction", {0, 1.5f, 0});
    e.set<float>("spread", 0.4f);
    e.set<float>("friction", 0.2f);
    e.set<float>("lifetime", 3);
    e.set<float>("frequency", 50000);
    e.init();
    for (int k = 0; k < 120; ++k) frame();  // fill the ring
  }
  void frame() {
    t += 0.02f;
    e.render(t);
  }
};

void BM_ParticlesFrame(benchmark::State& state) {
  Fountain f;
  const uint64_t before = fxbench::AllocationCount();
  for (auto _ : state) f.frame();
  state.counters["allocations_per_frame"] =
      double(fxbench::AllocationCount() - before) / double(state.iterations());
  state.counters["published"] = f.positions->count;
}
BENCHMARK(BM_ParticlesFrame)->Unit(benchmark::kMicrosecond);

// sprites of the fountain, 0.02 units a side, additive, finished each frame.
void BM_SpritesOfParticles(benchmark::State& state) {
  fxtest::GLContext gl(640, 480);
  if (!gl.ok()) {
    state.SkipWithError(gl.error().c_str());
    return;
  }
  Fountain f;
  EffectHarness sprites(fxtest::Mainfx(), "sprites");
  sprites.bindDefaults();
  sprites.set<FxArray*>("positions", f.positions);
  sprites.set<FxArray*>("weights", f.weights);
  sprites.set<float>("headsize", 0.02f);
  sprites.set<float>("tailsize", 0.01f);
  sprites.set<int32_t>("blendmode", 1);
  sprites.bindContexts();
  sprites.init();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    sprites.render(0);
    glFinish();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Mesa renders on threads of its own: the frame's cost is its wall time.
BENCHMARK(BM_SpritesOfParticles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
