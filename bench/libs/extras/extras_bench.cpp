// The extra packs' per-frame computations, apart from drawing.
//
//   Mandelzoom/Frame: one frame at the default size (level 1024, 64 x 64):
//     the new circle and the coloured grid, cycling through the first 512
//     frames of the zoom.
//   Mandelzoom/Circle and Mandelzoom/ScalarLoop: the same circles, once with
//     the effect's lanes, once with a plain one-point-at-a-time escape loop
//     written here; their ratio is the lanes' gain.
//   Extrudeklegg/Generate: four levels of calls that expand to exactly
//     100,000 draw steps, with a sink that only reads the new ring.
//   Metaface/Cut: a 100,000-vertex list against a 256 x 256 field.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "libs/clip/threshold_clip.h"
#include "libs/turtle/turtle.h"
#include "libs/zoom/zoom_field.h"

namespace {

constexpr int kLevel = 1024, kSide = 64, kFrames = 512;

struct ZoomSetup {
  std::vector<double> cosine = std::vector<double>(zoom::kCosineEntries);
  std::vector<int32_t> map = std::vector<int32_t>(kSide * kSide);
  std::vector<int32_t> ring = std::vector<int32_t>(zoom::kRingSize);
  std::vector<zoom::Rgb> palette = zoom::BuildPalette(kLevel);
  std::vector<double> radii;  // the radius of each benchmarked frame's circle
  int32_t firstRow = 0, depth = 0;

  ZoomSetup() {
    zoom::FillCosineTable(cosine.data(), zoom::kColumns);
    depth = zoom::BuildPolarMap(map.data(), kSide, kSide, zoom::kColumns, zoom::kZoomFactor);
    firstRow = int32_t(std::floor(std::sqrt(2.0 * kSide * kSide)));
    double radius = zoom::kFirstRadius;
    for (int32_t i = 0; i < depth; ++i, radius *= zoom::kZoomFactor)
      zoom::ComputeCircle(ring.data(), firstRow + i, zoom::kCentreRe, zoom::kCentreIm, radius,
                          cosine.data(), kLevel);
    for (int f = 0; f < kFrames; ++f, radius *= zoom::kZoomFactor) radii.push_back(radius);
  }
};

const ZoomSetup& SharedZoomSetup() {
  static const ZoomSetup setup;
  return setup;
}

void MandelzoomFrame(benchmark::State& state) {
  const ZoomSetup& s = SharedZoomSetup();
  std::vector<int32_t> ring = s.ring;
  std::vector<zoom::GridVertex> vertices;
  int frame = 0;
  for (auto _ : state) {
    const int32_t drawRow = s.firstRow + frame;
    zoom::ComputeCircle(ring.data(), drawRow + s.depth, zoom::kCentreRe, zoom::kCentreIm,
                        s.radii[size_t(frame)], s.cosine.data(), kLevel);
    zoom::BuildGrid(vertices, ring.data(), s.map.data(), kSide, kSide, drawRow, s.palette, 0.25f);
    benchmark::DoNotOptimize(vertices.data());
    frame = (frame + 1) % kFrames;
  }
}
BENCHMARK(MandelzoomFrame)->Name("Mandelzoom/Frame")->Unit(benchmark::kMicrosecond);

// The yardstick: the escape-time loop as one would first write it.
int32_t PlainEscape(double cre, double cim, int32_t maxIter) {
  double a = 0, b = 0;
  int32_t k = 0;
  while (k < maxIter && a * a + b * b <= 4.0) {
    const double na = a * a - b * b + cre;
    b = 2 * a * b + cim;
    a = na;
    ++k;
  }
  return k;
}

void MandelzoomScalarLoop(benchmark::State& state) {
  const ZoomSetup& s = SharedZoomSetup();
  int32_t counts[zoom::kColumns];
  int frame = 0;
  for (auto _ : state) {
    const double r = s.radii[size_t(frame)];
    for (int j = 0; j < zoom::kColumns; ++j)
      counts[j] =
          PlainEscape(zoom::kCentreRe + r * s.cosine[size_t(j)],
                      zoom::kCentreIm + r * s.cosine[size_t(zoom::kColumns / 4 + j)], kLevel);
    benchmark::DoNotOptimize(counts);
    frame = (frame + 1) % kFrames;
  }
}
BENCHMARK(MandelzoomScalarLoop)->Name("Mandelzoom/ScalarLoop")->Unit(benchmark::kMicrosecond);

void MandelzoomCircle(benchmark::State& state) {
  const ZoomSetup& s = SharedZoomSetup();
  // The lanes must give the yardstick's counts, or the comparison means nothing.
  std::vector<int32_t> ring(zoom::kRingSize);
  for (int f = 0; f < kFrames; f += 37) {
    const double r = s.radii[size_t(f)];
    zoom::ComputeCircle(ring.data(), 0, zoom::kCentreRe, zoom::kCentreIm, r, s.cosine.data(),
                        kLevel);
    for (int j = 0; j + 1 < zoom::kColumns; ++j) {
      const int32_t plain =
          PlainEscape(zoom::kCentreRe + r * s.cosine[size_t(j)],
                      zoom::kCentreIm + r * s.cosine[size_t(zoom::kColumns / 4 + j)], kLevel);
      // Entry j holds its own count, or (after the neighbour rule) that of j + 1.
      if (plain < kLevel && ring[size_t(j)] != plain) {
        const int32_t next =
            PlainEscape(zoom::kCentreRe + r * s.cosine[size_t(j + 1)],
                        zoom::kCentreIm + r * s.cosine[size_t(zoom::kColumns / 4 + j + 1)], kLevel);
        if (ring[size_t(j)] != next) {
          state.SkipWithError("lane counts differ from the plain loop");
          return;
        }
      }
    }
  }
  int frame = 0;
  for (auto _ : state) {
    zoom::ComputeCircle(ring.data(), 0, zoom::kCentreRe, zoom::kCentreIm, s.radii[size_t(frame)],
                        s.cosine.data(), kLevel);
    benchmark::DoNotOptimize(ring.data());
    frame = (frame + 1) % kFrames;
  }
}
BENCHMARK(MandelzoomCircle)->Name("Mandelzoom/Circle")->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------

class LastRing final : public turtle::SegmentSink {
 public:
  void segment(const turtle::Ring& from, const turtle::Ring& to) override { sum += to.points[0].x; }
  float sum = 0;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s + " ";
  return out;
}

void ExtrudekleggGenerate(benchmark::State& state) {
  turtle::CommandLists lists;
  // 10 x 10 x 10 branches of 100 steps each.
  turtle::ParseCommands("call 1", lists[0]);
  turtle::ParseCommands(Repeat("[ rot 0 0 1 0 call 2 ]", 10).c_str(), lists[1]);
  turtle::ParseCommands(Repeat("[ rot 1 1 0 0 call 3 ]", 10).c_str(), lists[2]);
  turtle::ParseCommands(Repeat("[ rot 2 0 1 1 call 4 ]", 10).c_str(), lists[3]);
  turtle::ParseCommands(("width 4 len 5 " + Repeat("rot 3 1 0 0 draw", 100)).c_str(), lists[4]);
  const std::array<float, turtle::kVariables> variables = {36, 20, 15, 2, 0.05f, 0.1f, 0, 0};
  turtle::Turtle t;
  LastRing sink;
  for (auto _ : state) {
    const turtle::RunReport r = t.run(lists, variables, 5, sink);
    if (r.segments != 100'000 || r.limitReached) {
      state.SkipWithError("the grammar did not expand to 100,000 segments");
      return;
    }
  }
  benchmark::DoNotOptimize(sink.sum);
  state.counters["segments"] = 100'000;
}
BENCHMARK(ExtrudekleggGenerate)->Name("Extrudeklegg/Generate")->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------

void MetafaceCut(benchmark::State& state) {
  // A unit sphere of 2 x 97 x 172 = 33,368 triangles (100,104 vertices),
  // normals outward, so that the whole disc of the field is read.
  const int bands = 97, segments = 172;
  std::vector<float> positions, normals, texcoords;
  for (int d = 0; d < bands; ++d)
    for (int i = 0; i < segments; ++i) {
      const double a0 = d * M_PI / bands - M_PI / 2, a1 = (d + 1) * M_PI / bands - M_PI / 2;
      const double b0 = i * 2 * M_PI / segments, b1 = (i + 1) * 2 * M_PI / segments;
      auto add = [&](double a, double b) {
        const float p[3] = {float(std::cos(b) * std::cos(a)), float(std::sin(a)),
                            float(std::cos(a) * std::sin(b))};
        positions.insert(positions.end(), p, p + 3);
        normals.insert(normals.end(), p, p + 3);
        texcoords.push_back(float(b / (2 * M_PI)));
        texcoords.push_back(float((a + M_PI / 2) / M_PI));
      };
      add(a0, b0), add(a1, b0), add(a1, b1), add(a1, b1), add(a0, b1), add(a0, b0);
    }
  std::vector<uint8_t> pixels(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      pixels[size_t(4 * (y * 256 + x))] =
          uint8_t(127.5 + 127.5 * std::sin(x * 0.09) * std::cos(y * 0.07));
  const clip::FieldMap map{256, 256, pixels.data()};
  fx::Matrix4 field;
  fx::MatrixIdentity(field);
  fx::MatrixFromEuler(field, 0.3f, 0.7f, 0.2f);
  const int32_t count = int32_t(positions.size() / 9);
  std::vector<clip::ClipVertex> out;
  for (auto _ : state) {
    clip::ClipTriangles(out, count, positions.data(), normals.data(), texcoords.data(), field, map,
                        0.5f);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["vertices"] = double(3 * count);
  state.counters["kept"] = double(out.size());
}
BENCHMARK(MetafaceCut)->Name("Metaface/Cut")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
