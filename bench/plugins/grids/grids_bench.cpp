// Per-frame cost of the grid effects on 64 x 64 nodes, driven through the
// plug-in's exports as the engine drives them. drawgrid runs on an offscreen
// context (Mesa's software renderer) and reports the allocations it makes
// per frame once its mesh is built (counted by replacing operator new, which
// the plug-in's allocations reach), which should be 0.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;

constexpr int kNodes = 64;

// A generator of 64 x 64 nodes with its declared defaults, initialised.
struct Generator {
  EffectHarness e;
  FxFloatGrid*& grid;
  explicit Generator(const char* type)
      : e(fxtest::Mainfx(), type), grid(e.get<FxFloatGrid*>("grid")) {
    e.bindDefaults();
    e.set<int32_t>("segment", kNodes);
    e.set<int32_t>("column", kNodes);
  }
};

void RenderFrames(benchmark::State& state, EffectHarness& e) {
  float t = 0;
  for (auto _ : state) {
    e.render(t);
    t += 0.02f;
  }
}

void BM_GridClassic(benchmark::State& state) {
  Generator g("gridclassic");
  g.e.init();
  RenderFrames(state, g.e);
}
BENCHMARK(BM_GridClassic);

void BM_GridTwirl(benchmark::State& state) {
  Generator g("gridtwirl");
  g.e.init();
  RenderFrames(state, g.e);
}
BENCHMARK(BM_GridTwirl);

// Two 20-character formulas, 2 x 4096 evaluations per frame.
void BM_GridCustom(benchmark::State& state) {
  Generator g("gridcustom");
  g.e.setText("xdist", "col/numcol+sin(t)*.1");
  g.e.setText("ydist", "sin(row*.3+t)*.2+.5");
  g.e.init();
  RenderFrames(state, g.e);
}
BENCHMARK(BM_GridCustom);

void BM_GridRaycast(benchmark::State& state) {
  Generator g("gridraycast");
  g.e.set<FxVector>("rotation", {0.3f, 0.2f, 0.1f});
  g.e.init();
  RenderFrames(state, g.e);
}
BENCHMARK(BM_GridRaycast);

void BM_GridBlend(benchmark::State& state) {
  Generator a("gridtwirl"), b("gridraycast");
  a.e.init();
  b.e.init();
  a.e.render(0);
  b.e.render(0);
  EffectHarness blend(fxtest::Mainfx(), "gridblend");
  blend.bindDefaults();
  blend.set<FxFloatGrid*>("grid_a", a.grid);
  blend.set<FxFloatGrid*>("grid_b", b.grid);
  blend.set<float>("blend", 0.3f);
  blend.get<FxFloatGrid*>("output");
  blend.init();
  RenderFrames(state, blend);
}
BENCHMARK(BM_GridBlend);

// drawgrid of a 64 x 64 ray-cast grid (coloured) into a 640 x 480 window,
// finished each frame. The first frame builds the mesh; the allocation
// count covers the frames after it.
void BM_DrawGrid(benchmark::State& state) {
  fxtest::GLContext gl(640, 480);
  if (!gl.ok()) {
    state.SkipWithError(gl.error().c_str());
    return;
  }
  Generator g("gridraycast");
  g.e.init();
  g.e.render(0);
  EffectHarness draw(fxtest::Mainfx(), "drawgrid");
  draw.bindDefaults();
  draw.set<FxFloatGrid*>("grid", g.grid);
  draw.bindContexts();
  draw.init();
  draw.render(0);
  glFinish();
  const uint64_t before = fxbench::AllocationCount();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    draw.render(0);
    glFinish();
  }
  state.counters["allocations_per_frame"] =
      double(fxbench::AllocationCount() - before) / double(state.iterations());
}
// Mesa renders on threads of its own: the frame's cost is its wall time.
BENCHMARK(BM_DrawGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
