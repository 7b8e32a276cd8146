// The time line with key rows.
//
//   TimelineRedrawWithKeyRows/<keyed inputs>: one whole redraw of the time line, 1000 x 300
//     pixels on a Cairo image surface, the whole of a 3-minute waveform in view, a document of
//     as many elements (contexts of ten effects) where every effect has one keyed input with 24
//     keys over the 3 minutes, 50 of them selected, and the rows scrolled to the middle. Goal:
//     under 8 ms at 1,000 keyed inputs.
//   KeyRowLayout/<keyed inputs>: the rows' heights taken again after the key rows changed (what
//     an edit costs the layout before the redraw).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/studio/key_rows.h"
#include "apps/studio/timeline_layout.h"
#include "apps/studio/timeline_painter.h"

namespace {

std::string Document(int elements) {
  std::string text = "<demo>\n";
  char line[200];
  int made = 0;
  for (int c = 0; made < elements; ++c) {
    std::snprintf(line, sizeof line,
                  "  <context type=\"openglrender\" name=\"c%d\" start=\"%d\" end=\"%d\">\n", c,
                  c % 170, c % 170 + 10);
    text += line;
    ++made;
    for (int e = 0; e < 9 && made < elements; ++e, ++made) {
      std::snprintf(line, sizeof line,
                    "    <effect type=\"oval\" name=\"o%d_%d\" start=\"%d.5\" end=\"%d\"/>\n", c, e,
                    c % 170 + e % 3, c % 170 + 4 + e);
      text += line;
    }
    text += "  </context>\n";
  }
  return text + "</demo>\n";
}

struct Scene {
  studio::DocumentText text;
  studio::TimelineLayout layout;
  studio::KeyRows keys;
  std::vector<studio::WaveformPeaks> waves{1};
  studio::BeatGrid grid;
  studio::TimelinePicture picture;
  int keyed = 0;

  bool make(int inputs, std::string& error) {
    // Elements enough that `inputs` effects (nine of every ten elements) have a keyed input.
    const int elements = inputs + (inputs + 8) / 9;
    if (!text.read(Document(elements), error)) return false;
    layout.setRows(text);
    for (const studio::TimelineRow& r : layout.rows()) {
      if (r.context || keyed == inputs) continue;
      studio::KeyRow row;
      row.element = r.element;
      row.input = "centercol";
      row.curve = r.element;
      for (int k = 0; k < 24; ++k)
        row.keys.push_back({k * 7.5 + (r.element % 5) * 0.5, {0.5, 0.5, 0.5, 1}, 0, 0, 0});
      keys.add(std::move(row));
      ++keyed;
    }
    for (int m = 0; m < 50; ++m) keys.click({m * 3, m % 24}, true);
    layout.setKeyRowCounts(keys.counts(int(layout.rows().size())));
    layout.setSize(1000, 300);
    layout.setView(0, layout.barAreaWidth() / 180.0);
    layout.setScrollY(layout.contentHeight() / 2);
    studio::WaveformPeaks& w = waves[0];
    w.bucketSeconds = 0.005;
    for (int i = 0; i < 180 * 200; ++i) {
      const float v = float(std::sin(i * 0.01) * 0.5 + std::sin(i * 0.37) * 0.3);
      w.low.push_back(-std::fabs(v));
      w.high.push_back(std::fabs(v));
    }
    picture.layout = &layout;
    picture.grid = &grid;
    picture.waves = &waves;
    picture.keys = &keys;
    picture.playhead = 42;
    picture.selected = 3;
    return true;
  }
};

void TimelineRedrawWithKeyRows(benchmark::State& state) {
  Scene s;
  std::string error;
  if (!s.make(int(state.range(0)), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 300);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    studio::PaintTimeline(cr, s.picture);
    cairo_surface_flush(surface);
  }
  state.counters["keyed_inputs"] = s.keyed;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(TimelineRedrawWithKeyRows)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void KeyRowLayout(benchmark::State& state) {
  Scene s;
  std::string error;
  if (!s.make(int(state.range(0)), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    s.layout.setKeyRowCounts(s.keys.counts(int(s.layout.rows().size())));
    benchmark::DoNotOptimize(s.layout.contentHeight());
  }
}
BENCHMARK(KeyRowLayout)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
