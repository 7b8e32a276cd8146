// Outline text speed.
//
//   BuildPrintableGlyphs: opening the font file and making the 95 printable
//     ASCII glyphs (32..126): outlines read, flattened, tessellated and
//     compiled into display lists. "Meshes" is the same without GL.
//   DrawLine100: one render of a "text" effect showing a 100-character line,
//     through the plug-in's exports, display lists replayed; CPU time of the
//     calling thread (the software renderer's raster threads are not counted;
//     its queued work is finished outside the timing every 64 frames). On
//     Mesa's software renderer the calling thread also transforms and sets up
//     every triangle: "sentence" is a mixed line of text, "sentence:0" 100
//     times 'l' (two triangles each), "outside" the sentence placed where
//     every triangle is clipped, which leaves the effect's and the list
//     calls' own cost.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fonts/font_match.h"
#include "platform/fonts/glyph_lists.h"
#include "platform/fonts/outline_face.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using namespace fxp::fonts;

fxtest::GLContext& Context() {
  static fxtest::GLContext context(640, 480);
  if (!context.ok()) std::abort();
  return context;
}

const FontMatch& Arial() {
  static FontMatch match = [] {
    FontMatch m;
    std::string error;
    if (!MatchFace("arial", m, error)) std::abort();
    return m;
  }();
  return match;
}

void BuildPrintableGlyphs(benchmark::State& state) {
  const bool lists = state.range(0) != 0;
  if (lists) Context();
  size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    OutlineFace face;
    std::string error;
    if (!face.open(Arial().file, Arial().index, error)) std::abort();
    const GLuint base = lists ? glGenLists(95) : 0;
    for (int code = 32; code < 127; ++code) {
      GlyphMesh mesh;
      face.glyph(static_cast<uint8_t>(code), mesh);
      benchmark::DoNotOptimize(mesh.triangles.data());
      triangles += mesh.triangles.size() / 3;
      if (!lists) continue;
      glNewList(base + (code - 32), GL_COMPILE);
      EmitGlyph(mesh, 0);
      glEndList();
    }
    if (lists) glDeleteLists(base, 95);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BuildPrintableGlyphs)->ArgName("lists")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DrawLine100(benchmark::State& state) {
  Context();
  fxtest::EffectHarness e(fxtest::Mainfx(), "text");
  if (!e.created()) std::abort();
  // A sentence repeated (the usual mix), or 100 times 'l' (one rectangle each).
  const char* pattern = state.range(0) ? "The quick brown fox jumps over the lazy dog. " : "l";
  std::string line;
  for (size_t i = 0; line.size() < 100; ++i) line += pattern[i % std::strlen(pattern)];
  e.bindDefaults();
  e.setText("text", line);
  e.set<float>("size", 0.1f);
  // Placed far outside the view, every triangle is clipped before the
  // software renderer sets it up: what is left is the effect's own work and
  // the GL calls' (measuring, list calls, vertex transformation).
  if (state.range(1)) e.set<FxVector>("position", {100, 0, 0});
  e.bindContexts();
  if (e.init() != 1) std::abort();
  glMatrixMode(GL_MODELVIEW);
  int frame = 0;
  for (auto _ : state) {
    glPushMatrix();
    e.render(0);
    glPopMatrix();
    if (++frame % 64 == 0) {
      state.PauseTiming();
      glFinish();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(DrawLine100)
    ->ArgNames({"sentence", "outside"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
