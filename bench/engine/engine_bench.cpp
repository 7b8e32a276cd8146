// The engine's cost per element per frame and the load time of a large
// document. The elements are the recorder's "idle" effects, whose render
// returns at once, so the figures are the engine's walk, activity checks,
// source copies and calls through the plug-in exports.
//
//   Frame/<elements>/<sourced>: one fxe_advance and one fxe_draw; the
//     "per_element" counter is the time per element per frame.
//   Load/<elements>: fxe_load_document (reading, parsing, checking, creating,
//     binding, initialising); unloading is not timed.
//   LoadClocks/<clocks>: the same for a document that declares that many clocks, one effect
//     on each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "vintra/fxengine.h"

namespace {

// Writes a document into a new temporary file. -> its path.
std::string WriteTemporaryDocument(const std::string& xml) {
  char path[] = "/tmp/fxengine-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  close(fd);
  std::ofstream(path) << xml;
  return path;
}

// A scope holding `count` idle effects; with `sourced`, each one's input is
// sourced from the previous one's output.
std::string WriteDocument(int count, bool sourced) {
  std::string xml = "<demo>\n  <context type=\"scope\">\n";
  for (int i = 0; i < count; ++i) {
    xml += "    <effect type=\"idle\" name=\"e" + std::to_string(i) + "\"";
    if (sourced && i > 0)
      xml += "><set property=\"in\" source=\"e" + std::to_string(i - 1) + ".out\"/></effect>\n";
    else
      xml += "/>\n";
  }
  xml += "  </context>\n</demo>\n";
  return WriteTemporaryDocument(xml);
}

FxePluginSet* Plugins() {
  static FxePluginSet* set = [] {
    FxePluginSet* s = fxe_load_plugins(FX_RECORDER_DIR);
    if (!s) {
      std::fprintf(stderr, "engine_bench: %s\n", fxe_last_error());
      std::abort();
    }
    return s;
  }();
  return set;
}

FxeDocument* LoadOrDie(const std::string& path) {
  FxeDocument* doc = fxe_load_document(path.c_str(), Plugins());
  if (!doc) {
    std::fprintf(stderr, "engine_bench: %s\n", fxe_last_error());
    std::abort();
  }
  return doc;
}

void Frame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = WriteDocument(count, state.range(1) != 0);
  FxeDocument* doc = LoadOrDie(path);
  for (auto _ : state) {
    fxe_advance(doc, 1.0f / 60.0f);
    fxe_draw(doc);
  }
  // Seconds per element per frame (the scope counts as an element too).
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * (count + 1),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fxe_unload_document(doc);
  std::remove(path.c_str());
}
BENCHMARK(Frame)->Args({10000, 1})->Args({10000, 0})->Args({100, 1})->Unit(benchmark::kMicrosecond);

void Load(benchmark::State& state) {
  const std::string path = WriteDocument(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    FxeDocument* doc = LoadOrDie(path);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    fxe_unload_document(doc);
  }
  std::remove(path.c_str());
}
BENCHMARK(Load)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// `count` clock declarations, each used by one idle effect: declaring and finding a clock by
// name at load must not grow with the number of clocks (2 x the clocks, about 2 x the time).
void LoadClocks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string xml = "<demo>\n";
  for (int i = 0; i < count; ++i)
    xml += "<clock name=\"c" + std::to_string(i) + "\" tempo=\"2\"/>\n";
  xml += "<context type=\"scope\">\n";
  for (int i = 0; i < count; ++i)
    xml += "<effect type=\"idle\" clock=\"c" + std::to_string(i) + "\"/>\n";
  xml += "</context>\n</demo>\n";
  const std::string path = WriteTemporaryDocument(xml);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    FxeDocument* doc = LoadOrDie(path);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    fxe_unload_document(doc);
  }
  std::remove(path.c_str());
}
BENCHMARK(LoadClocks)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
