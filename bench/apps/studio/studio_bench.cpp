// The studio's costs.
//
//   TimelineRedraw/<elements>: one whole redraw of the time line, 1000 x 300 pixels on a Cairo
//     image surface, the whole of a 3-minute waveform in view (every pixel column gathers its
//     buckets), the rows of a document of that many elements (contexts of ten effects). Goal:
//     under 8 ms at 1,000 elements.
//   WaveformOfTheDemoMusic: the peaks of the bundled demo's 180-second MP3, decoded whole by the
//     sound layer's decoder (the studio does it once, on a thread of its own). Goal: under 1 s.
//   InspectorEditAndFrame: an inspector edit of the bundled demo (the colour of its comet, a
//     runtime input: the text changes, the edit is recorded, the running effect gets the value)
//     and the next frame drawn at 640 x 480 (offscreen, Mesa's software renderer); DrawFrame is
//     the same frame without the edit.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "apps/studio/document_text.h"
#include "apps/studio/project.h"
#include "apps/studio/timeline_painter.h"
#include "apps/studio/waveform.h"
#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"
#include "tests/support/gl_fixture.h"

namespace {

std::string Document(int elements) {
  std::string text = "<demo>\n";
  int made = 0;
  for (int c = 0; made < elements; ++c) {
    char line[160];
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

void TimelineRedraw(benchmark::State& state) {
  studio::DocumentText text;
  std::string error;
  if (!text.read(Document(int(state.range(0))), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  studio::TimelineLayout layout;
  layout.setRows(text);
  layout.setSize(1000, 300);
  layout.setView(0, layout.barAreaWidth() / 180.0);
  // A 3-minute waveform at the studio's 200 buckets a second.
  std::vector<studio::WaveformPeaks> waves(1);
  studio::WaveformPeaks& w = waves[0];
  w.bucketSeconds = 0.005;
  for (int i = 0; i < 180 * 200; ++i) {
    const float v = float(std::sin(i * 0.01) * 0.5 + std::sin(i * 0.37) * 0.3);
    w.low.push_back(-std::fabs(v));
    w.high.push_back(std::fabs(v));
  }
  studio::BeatGrid grid;
  studio::TimelinePicture picture;
  picture.layout = &layout;
  picture.grid = &grid;
  picture.waves = &waves;
  picture.playhead = 42;
  picture.selected = 3;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 300);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    studio::PaintTimeline(cr, picture);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(TimelineRedraw)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void WaveformOfTheDemoMusic(benchmark::State& state) {
  std::ifstream in(MUSIC_FILE, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError("no " MUSIC_FILE);
    return;
  }
  studio::WaveformPeaks peaks;
  for (auto _ : state) {
    std::string error;
    if (!studio::ComputePeaks(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              "music.mp3", 200, peaks, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["seconds_of_music"] = peaks.seconds();
}
BENCHMARK(WaveformOfTheDemoMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bundled demo loaded as the studio loads it, at 36 s (the curves part), drawn at 640 x 480.
struct Demo {
  fxtest::GLContext gl{640, 480};
  studio::DocumentSession session{std::string(BIN_DIRECTORY) + "/effects"};
  studio::Project project{session};
  int comet = -1;
  std::string error;

  Demo() {
    if (!gl.ok()) {
      error = gl.error();
      return;
    }
    if (chdir(BIN_DIRECTORY) != 0) {
      error = "no " BIN_DIRECTORY;
      return;
    }
    const VioFileDriver* driver = kvarn_driver();
    char keepPaths[] = "-r";
    char* args[] = {keepPaths, nullptr};
    vio_register_driver(driver);
    vio_mount("kvarn", VIO_PRIORITY_ARCHIVE);
    driver->init(args);
    std::fflush(stdout);
    const int saved = dup(1);  // the plug-ins' diagnostics go nowhere
    freopen("/dev/null", "w", stdout);
    if (session.loadPlugins(error))
      project.open(studio::DocumentLocation{DEMO_DOCUMENT, ""}, error);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    session.setTime(36);
    comet = project.text().find("cvcomet");
    if (comet < 0 && error.empty()) error = "the demo has no cvcomet";
  }
  void frame() {
    glViewport(0, 0, 640, 480);
    session.draw(true);
    glFinish();
  }
};

Demo& TheDemo() {
  static Demo demo;
  return demo;
}

void InspectorEditAndFrame(benchmark::State& state) {
  Demo& d = TheDemo();
  if (!d.error.empty()) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  int i = 0;
  for (auto _ : state) {
    std::string error;
    if (!d.project.setValue(d.comet, "centercol", i++ % 2 ? "1 1 1 1" : "1 0.9 0.8 1", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    d.frame();
  }
}
BENCHMARK(InspectorEditAndFrame)->Unit(benchmark::kMillisecond);

void DrawFrame(benchmark::State& state) {
  Demo& d = TheDemo();
  if (!d.error.empty()) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  for (auto _ : state) d.frame();
}
BENCHMARK(DrawFrame)->Unit(benchmark::kMillisecond);

}  // namespace
