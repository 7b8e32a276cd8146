// Curve costs.
//
//   Evaluate/<kind>/<keys>: one vio_spline_evaluate at a random time inside the curve
//     (kind 0: hermite curve of 3 values, 1: rotation). Goal: under 50 ns, whatever the keys.
//   ReadKeyText/10000: reading a 10,000-key text of 3 values per key into a new curve and
//     preparing it (no progress lines). Goal: under 5 ms.
//   History/1000: one render of "vectorsplinehistory" with 1,000 values through the plug-in's
//     exports, on a 200-key curve. Goal: under 100 us.
//   KeyText/<order>/<keys>, Shape/<order>/<keys>: reading a key text (one value per key) or a
//     shape description of 10,000 to 1,000,000 keys into a prepared curve, the keys in time order
//     (sorted), in random order (random) or backwards (reversed). Goal: growth close to linear in
//     every order (the fitted complexity per order), 1,000,000 keys in under 2 s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "libs/curves/key_text.h"
#include "libs/curves/shape_spline.h"
#include "libs/violib/violib.h"
#include "tests/support/effect_harness.h"
#include "tests/support/plugin_library.h"

namespace {

VioSpline* RandomCurve(int kind, int keys, std::mt19937& rng) {
  std::uniform_real_distribution<float> value(-1, 1), gap(0.1f, 1.0f);
  VioSpline* s = vio_spline_create(kind, kind == VIO_SPLINE_ROTATION ? 4 : 3);
  float t = 0;
  for (int i = 0; i < keys; ++i) {
    VioSplineKey* k = vio_spline_new_key(s);
    k->time = t;
    t += gap(rng);
    for (int j = 0; j < s->dimension; ++j) k->values[j] = value(rng);
    k->tension = value(rng) * 0.5f;
    vio_spline_add_key(s, k);
  }
  vio_spline_prepare(s);
  return s;
}

void Evaluate(benchmark::State& state) {
  const int kind = state.range(0) == 0 ? VIO_SPLINE_CURVE : VIO_SPLINE_ROTATION;
  std::mt19937 rng(1);
  VioSpline* s = RandomCurve(kind, int(state.range(1)), rng);
  const float end = s->first ? [&] {
    const VioSplineKey* k = s->first;
    while (k->next) k = k->next;
    return k->time;
  }() : 1.0f;
  std::vector<float> times(4096);
  std::uniform_real_distribution<float> when(0, end);
  for (float& t : times) t = when(rng);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vio_spline_evaluate(s, times[i++ & 4095]));
    benchmark::ClobberMemory();
  }
  vio_spline_release(s);
}
BENCHMARK(Evaluate)
    ->ArgNames({"kind", "keys"})
    ->Args({0, 4})
    ->Args({0, 1000})
    ->Args({1, 4})
    ->Args({1, 1000});

void ReadKeyText(benchmark::State& state) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> value(-100, 100);
  std::string text;
  char buffer[160];
  for (int i = 0; i < state.range(0); ++i) {
    std::snprintf(buffer, sizeof buffer, "KEY %f %f %f %f %f %f %f\n", i * 0.04, value(rng),
                  value(rng), value(rng), 0.0, 0.0, 0.0);
    text += buffer;
  }
  for (auto _ : state) {
    VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 3);
    benchmark::DoNotOptimize(curves::ReadKeyText(text.c_str(), s, 1, false));
    vio_spline_release(s);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ReadKeyText)->Arg(10000)->Unit(benchmark::kMillisecond);

void History(benchmark::State& state) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-5, 5);
  std::string data;
  for (int i = 0; i < 200; ++i)
    data += "KEY " + std::to_string(i) + " " + std::to_string(value(rng)) + " " +
            std::to_string(value(rng)) + " " + std::to_string(value(rng)) + " 0 0 0\n";
  fxtest::EffectHarness e(fxtest::Mainfx(), "vectorsplinehistory");
  e.input<int32_t>(0, 1);  // hermite
  e.input<int32_t>(1, 0);
  e.inputText(2, data);
  e.input<float>(3, 0);
  e.input<float>(4, 0);
  e.input<float>(5, 1);
  e.input<float>(6, 1);
  e.input<int32_t>(7, int32_t(state.range(0)));
  e.input<float>(8, 0.1f);
  e.output<FxVector>(0);
  FxArray*& history = e.output<FxArray*>(1);
  e.bindContexts();
  // The init's progress lines go to /dev/null, the benchmark's table stays on the output.
  std::fflush(stdout);
  const int saved = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  const int32_t initialised = e.init();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
  if (initialised != 1 || !history || history->count != state.range(0)) {
    state.SkipWithError("vectorsplinehistory did not initialise");
    return;
  }
  float t = 0;
  for (auto _ : state) {
    e.render(t);
    t += 0.02f;
    if (t > 100) t = 0;
    benchmark::DoNotOptimize(history->elements[0]);
  }
}
BENCHMARK(History)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Key times 0, 0.04, 0.08 ... in time order (0), shuffled (1) or backwards (2).
std::vector<int> KeyOrder(int order, int keys) {
  std::vector<int> index(static_cast<size_t>(keys));
  for (int i = 0; i < keys; ++i) index[size_t(i)] = order == 2 ? keys - 1 - i : i;
  if (order == 1) std::shuffle(index.begin(), index.end(), std::mt19937(4));
  return index;
}

void KeyText(benchmark::State& state, int order) {
  std::string text;
  char buffer[96];
  for (int i : KeyOrder(order, int(state.range(0)))) {
    std::snprintf(buffer, sizeof buffer, "KEY %.2f %d 0 0 0\n", i * 0.04, i % 7);
    text += buffer;
  }
  for (auto _ : state) {
    VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 1);
    benchmark::DoNotOptimize(curves::ReadKeyText(text.c_str(), s, 1, false));
    vio_spline_release(s);
  }
  state.SetComplexityN(state.range(0));
}

void Shape(benchmark::State& state, int order) {
  std::string text = "type linear\n";
  char buffer[96];
  for (int i : KeyOrder(order, int(state.range(0)))) {
    std::snprintf(buffer, sizeof buffer, "key %d %.2f %d 0 0 0\n", i, i * 0.04, i % 7);
    text += buffer;
  }
  for (auto _ : state) {
    curves::ShapeSpline shape(text.c_str(), 1);
    benchmark::DoNotOptimize(shape.largestKeyTime);
  }
  state.SetComplexityN(state.range(0));
}

#define KEY_ORDER_BENCHMARK(function, order, value) \
  BENCHMARK_CAPTURE(function, order, value)         \
      ->RangeMultiplier(10)                         \
      ->Range(10000, 1000000)                       \
      ->Unit(benchmark::kMillisecond)               \
      ->Complexity()
KEY_ORDER_BENCHMARK(KeyText, sorted, 0);
KEY_ORDER_BENCHMARK(KeyText, random, 1);
KEY_ORDER_BENCHMARK(KeyText, reversed, 2);
KEY_ORDER_BENCHMARK(Shape, sorted, 0);
KEY_ORDER_BENCHMARK(Shape, random, 1);
KEY_ORDER_BENCHMARK(Shape, reversed, 2);
#undef KEY_ORDER_BENCHMARK

}  // namespace

BENCHMARK_MAIN();
