// Spline editor costs, on a "vectorspline" effect made by the real plug-in.
//
//   DragRedraw/<keys>: one mouse move while dragging a key in the middle of the curve (the key
//     moves, every key goes into the effect's curve, the curve is prepared again) followed by a
//     whole redraw of the view on a 1000 x 600 Cairo image surface (grid, labels, a handle per key
//     and value, the curve from 50 evaluations). Goal: under 16 ms at 1,000 keys (one frame at
//     60 Hz).
//   Motion/<keys> and Redraw/<keys>: the two halves.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "plugins/mainfx/splines/spline_effects/spline_effects.h"
#include "plugins/mainfx/editor/spline_edit_model.h"
#include "tests/support/effect_harness.h"
#include "tests/support/plugin_library.h"

namespace {

using mainfx::editor::PlotRect;
using mainfx::editor::SplineEditModel;

constexpr PlotRect kPlot{0, 24, 1000, 600};

struct Setup {
  std::unique_ptr<fxtest::EffectHarness> harness;
  mainfx::QSpline* effect = nullptr;
  SplineEditModel model;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;

  explicit Setup(int keys) {
    std::string data;
    char key[128];
    for (int i = 0; i < keys; ++i) {
      std::snprintf(key, sizeof key, "KEY %d %d %d %d 0 0 0\n", i, i % 7 - 3, i % 5 - 2,
                    (i * 3) % 11 - 5);
      data += key;
    }
    harness = std::make_unique<fxtest::EffectHarness>(fxtest::Mainfx(), "vectorspline");
    harness->bindDefaults();
    harness->setText("data", data);
    harness->bindContexts();
    // The effect's progress lines ("QSpline got key" per key) go nowhere.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    harness->init();
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
    effect = static_cast<mainfx::QSpline*>(reinterpret_cast<fx::EffectBase*>(harness->effect()));
    effect->editorTimeRange = static_cast<float>(keys);
    model.load(effect);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPlot.right, kPlot.bottom);
    cr = cairo_create(surface);
    model.draw(cr, kPlot);
    // Select the middle key's first value.
    const auto& k = model.keys()[model.keys().size() / 2];
    model.press(model.handleX(k), model.handleY(k.values[0], kPlot), kPlot);
  }
  ~Setup() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void move(int step) {
    const auto& k = model.keys()[static_cast<size_t>(model.selectedKey())];
    model.motion(model.handleX(k), 150 + (step & 63) * 4, kPlot);
  }
  void redraw() {
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    model.draw(cr, kPlot);
    cairo_surface_flush(surface);
  }
};

void DragRedraw(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  if (s.model.selectedKey() < 0) state.SkipWithError("no key selected");
  int step = 0;
  for (auto _ : state) {
    s.move(step++);
    s.redraw();
  }
}
BENCHMARK(DragRedraw)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void Motion(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  int step = 0;
  for (auto _ : state) s.move(step++);
}
BENCHMARK(Motion)->Arg(1000)->Unit(benchmark::kMicrosecond);

void Redraw(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  for (auto _ : state) s.redraw();
}
BENCHMARK(Redraw)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
