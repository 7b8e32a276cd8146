// The studio's Graph page on the bundled demo (every element of demo/demo.qap):
//
//   GraphLayoutOfTheDemo: the document's text read and laid out (boxes, groups, links). Goal:
//     under 50 ms.
//   GraphRedrawOfTheDemo/<height>: one redraw of the page's view, 1000 pixels wide and that
//     high, on a Cairo image surface as the widget draws (clipped to what is in view; 0: the
//     whole graph). Goal: under 8 ms for the view.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <fstream>
#include <iterator>

#include "apps/studio/graph_layout.h"
#include "apps/studio/graph_painter.h"

namespace {

bool ReadDemo(studio::DocumentText& text, std::string& error) {
  std::ifstream in(DEMO_DOCUMENT, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    error = "no " DEMO_DOCUMENT;
    return false;
  }
  return text.read(bytes, error);
}

void GraphLayoutOfTheDemo(benchmark::State& state) {
  std::ifstream in(DEMO_DOCUMENT, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t links = 0, boxes = 0;
  for (auto _ : state) {
    studio::DocumentText text;
    std::string error;
    if (!text.read(bytes, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    studio::GraphLayout layout;
    layout.build(text);
    links = layout.links().size();
    boxes = layout.boxes().size();
    benchmark::DoNotOptimize(layout.width());
  }
  state.counters["elements"] = double(boxes);
  state.counters["links"] = double(links);
}
BENCHMARK(GraphLayoutOfTheDemo)->Unit(benchmark::kMillisecond);

void GraphRedrawOfTheDemo(benchmark::State& state) {
  studio::DocumentText text;
  std::string error;
  if (!ReadDemo(text, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  studio::GraphLayout layout;
  layout.build(text);
  const int width = state.range(0) == 0 ? int(layout.width()) : 1000;
  const int height = state.range(0) == 0 ? int(layout.height()) : int(state.range(0));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    studio::PaintGraph(cr, layout, 5);
    cairo_surface_flush(surface);
  }
  state.counters["pixels"] = double(width) * height;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(GraphRedrawOfTheDemo)->Arg(260)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
