// What the per-vertex effects cost the thread that draws, at the sizes the bundled demo uses,
// through the plug-ins' exports on an offscreen context (Mesa's software renderer, 640 x 480):
//
//   the geometry part's ball: sphere 48 x 64 -> polardistort (6,144 triangles), drawn solid with
//   sphere mapping and as the additive wire cage; polardistort alone;
//   the extra part's tree: extrudeklegg with the demo's commands (rec 7: 2,186 tube steps);
//   sprites of 2,000 particles.
//
// Beside each drawing effect, the same vertices sent the way the effects used to send them, one
// call per vertex (the tree one strip per step), written here; and beside polardistort the same
// formula computed for every vertex, whose output the benchmark first checks is bit for bit the
// effect's. The figure to read is the CPU time: it is the calling thread's own clock, which is
// what a frame costs the main thread (the renderer's threads rasterise in parallel and are not
// counted); each frame is finished before the next, as the player's frames are.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "libs/turtle/turtle.h"
#include "libs/turtle/turtle_commands.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;

constexpr int kWidth = 640, kHeight = 480;

fxtest::GLContext* Window() {
  static fxtest::GLContext* gl = new fxtest::GLContext(kWidth, kHeight);  // kept for the process
  return gl;
}

// A 64 x 64 texture for the mapped effects.
GLuint Texture() {
  static GLuint name = [] {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 / 5);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
  }();
  return name;
}

// The demo's 3D camera: a clear frame seen from (0, 1.2, 5.2).
void StartFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(50, double(kWidth) / kHeight, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 1.2, 5.2, 0, -0.1, 0, 0, 1, 0);
}

bool Ready(benchmark::State& state) {
  if (Window()->ok()) return true;
  state.SkipWithError(Window()->error().c_str());
  return false;
}

// ---- The geometry part's ball -------------------------------------------------------------------

struct Ball {
  EffectHarness sphere{fxtest::Mainfx(), "sphere"}, warp{fxtest::Mainfx(), "polardistort"};
  FxGeomList* list = nullptr;
  Ball() {
    sphere.bindDefaults();
    sphere.set<int32_t>("slices", 48);
    sphere.set<int32_t>("stacks", 64);
    FxGeomList*& made = sphere.get<FxGeomList*>("geomlist");
    sphere.init();
    list = made;
    warp.bindDefaults();
    warp.set<FxGeomList*>("facelist", list);
    warp.set<float>("longmul", 3);
    warp.set<float>("latmul", 4);
    warp.set<float>("radmul", 0.15f);
    warp.set<float>("radadd", 0.3f);
    warp.set<float>("lengthmul", 2);
    warp.init();
  }
  void compute(float t) {
    sphere.render(t);
    warp.render(t);
  }
};

// The polardistort formula as the effect computes it, applied to every vertex.
void DistortEveryVertex(float* p, int64_t vertices, double t) {
  const double longmul = 3, latmul = 4, radmul = double(0.15f), radadd = double(0.3f),
               lengthmul = 2;
  for (int64_t i = 0; i < vertices; ++i, p += 3) {
    const double x = p[0], y = p[1], z = p[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    const double latitude =
        length > 0 ? std::asin(std::fmin(std::fmax(y / length, -1.0), 1.0)) : 0.0;
    const double longitude = std::atan2(z, x);
    const double radius =
        length + radadd + radmul * std::cos(latmul * latitude) * std::sin(longmul * longitude);
    const double turned = longitude + std::sin(t + lengthmul * radius);
    const double g = 0.5 * (radius + 1);
    const double c = std::cos(latitude);
    p[0] = float(g * c * std::cos(turned));
    p[1] = float(g * std::sin(latitude));
    p[2] = float(g * c * std::sin(turned));
  }
}

void BM_PolarDistort(benchmark::State& state) {
  Ball ball;
  ball.sphere.render(0);
  std::vector<float> expected(ball.list->positions,
                              ball.list->positions + 3 * FxGeomVertexCount(ball.list));
  DistortEveryVertex(expected.data(), int64_t(expected.size() / 3), 0.5);
  ball.warp.render(0.5f);
  if (std::memcmp(expected.data(), ball.list->positions, expected.size() * sizeof(float)) != 0)
    return state.SkipWithError("polardistort differs from the formula computed for every vertex");
  for (auto _ : state) {
    ball.sphere.render(0);  // fresh positions, as the producer writes them every frame
    ball.warp.render(0.5f);
  }
  state.counters["vertices"] = double(FxGeomVertexCount(ball.list));
}
BENCHMARK(BM_PolarDistort)->Unit(benchmark::kMicrosecond);

void BM_PolarDistortEveryVertex(benchmark::State& state) {
  Ball ball;
  for (auto _ : state) {
    ball.sphere.render(0);
    DistortEveryVertex(ball.list->positions, FxGeomVertexCount(ball.list), 0.5);
  }
}
BENCHMARK(BM_PolarDistortEveryVertex)->Unit(benchmark::kMicrosecond);

// The ball's drawer: solid with sphere mapping, or the additive wire cage; both depth tested.
struct BallDrawer {
  EffectHarness draw{fxtest::Mainfx(), "geomdraw"};
  explicit BallDrawer(bool wire) {
    draw.bindDefaults();
    draw.set<uint32_t>("texture1", Texture());
    draw.set<int32_t>("mappingmode", wire ? 0 : 1);  // none / spherical
    draw.set<int32_t>("depthtest", 1);
    draw.set<int32_t>("fillmode", wire ? 1 : 0);
    if (wire) {
      draw.set<int32_t>("blendmode", 1);  // add
      draw.set<FxRGBA>("diffuse", {0.3f, 0.5f, 0.4f, 1});
    }
  }
};

void DrawBall(benchmark::State& state, bool wire) {
  if (!Ready(state)) return;
  Ball ball;
  BallDrawer d(wire);
  d.draw.set<FxGeomList*>("geomlist", ball.list);
  d.draw.bindContexts();
  d.draw.init();
  ball.compute(0.5f);
  for (auto _ : state) {
    StartFrame();
    d.draw.render(0);
    glFinish();
  }
  state.counters["vertices"] = double(FxGeomVertexCount(ball.list));
}

// The same list sent one call per vertex: each vertex's normal and position (solid), or both
// ends of each of the three edges of every triangle (wire).
void DrawBallOneCallPerVertex(benchmark::State& state, bool wire) {
  if (!Ready(state)) return;
  Ball ball;
  BallDrawer d(wire);
  d.draw.set<FxGeomList*>("geomlist", ball.list);
  d.draw.bindContexts();
  d.draw.init();
  ball.compute(0.5f);
  StartFrame();
  d.draw.render(0);  // the effect's GL state, which the loop below keeps
  const FxGeomList* list = ball.list;
  const int64_t vertices = FxGeomVertexCount(list);
  for (auto _ : state) {
    StartFrame();
    if (wire) {
      glBegin(GL_LINES);
      for (int64_t first = 0; first < vertices; first += 3)
        for (int64_t k = 0; k < 3; ++k) {
          glVertex3fv(list->positions + 3 * (first + k));
          glVertex3fv(list->positions + 3 * (first + (k + 1) % 3));
        }
    } else {
      glBegin(GL_TRIANGLES);
      for (int64_t v = 0; v < vertices; ++v) {
        glNormal3fv(list->normals + 3 * v);
        glVertex3fv(list->positions + 3 * v);
      }
    }
    glEnd();
    glFinish();
  }
}

void BM_GeomdrawSolid(benchmark::State& state) { DrawBall(state, false); }
void BM_GeomdrawSolidOneCallPerVertex(benchmark::State& state) {
  DrawBallOneCallPerVertex(state, false);
}
void BM_GeomdrawWire(benchmark::State& state) { DrawBall(state, true); }
void BM_GeomdrawWireOneCallPerVertex(benchmark::State& state) {
  DrawBallOneCallPerVertex(state, true);
}
BENCHMARK(BM_GeomdrawSolid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeomdrawSolidOneCallPerVertex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeomdrawWire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeomdrawWireOneCallPerVertex)->Unit(benchmark::kMillisecond);

// ---- The extra part's tree ----------------------------------------------------------------------

const char* const kTreeLists[turtle::kLists] = {
    "width 2 len 1 call 1",
    "draw draw rot 5 0 0 1 "
    "[ rot 0 1 0 0 mul 1 3 mul 2 4 width 2 len 1 call 1 ] "
    "[ rot 0 -0.5 0.866 0 mul 1 3 mul 2 4 width 2 len 1 call 1 ] "
    "[ rot 0 -0.5 -0.866 0 mul 1 3 mul 2 4 width 2 len 1 call 1 ]",
    "", "", ""};
// The variables at 3 s into the part: angle, step, width, the two shrink factors, the twist.
const std::array<float, turtle::kVariables> kTreeVariables = {26,    0.46f, 0.085f, 0.76f,
                                                              0.66f, 38,    0,      0};
constexpr int32_t kTreeDepth = 7;

void BM_Extrudeklegg(benchmark::State& state) {
  if (!Ready(state)) return;
  EffectHarness tree(fxtest::Extrafx(), "extrudeklegg");
  tree.bindDefaults();
  const char* names[turtle::kLists] = {"axiom", "func1", "func2", "func3", "func4"};
  for (int i = 0; i < turtle::kLists; ++i) tree.setText(names[i], kTreeLists[i]);
  const char* variables[turtle::kVariables] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"};
  for (int i = 0; i < turtle::kVariables; ++i)
    tree.set<float>(variables[i], kTreeVariables[size_t(i)]);
  tree.set<int32_t>("rec", kTreeDepth);
  tree.set<FxVector>("position", {0, -1.45f, 0});
  tree.set<uint32_t>("map0", Texture());
  tree.bindContexts();
  tree.init();
  for (auto _ : state) {
    StartFrame();
    tree.render(0);
    glFinish();
  }
}
BENCHMARK(BM_Extrudeklegg)->Unit(benchmark::kMillisecond);

// The same tube, one strip of 34 normals and positions per step, sent one call per vertex.
class StripPerStep final : public turtle::SegmentSink {
 public:
  int64_t steps = 0;
  void segment(const turtle::Ring& from, const turtle::Ring& to) override {
    glBegin(GL_TRIANGLE_STRIP);
    for (size_t i = 0; i <= turtle::kRingPoints; ++i) {
      const size_t k = i % turtle::kRingPoints;
      glNormal3fv(&to.normals[k].x);
      glVertex3fv(&to.points[k].x);
      glNormal3fv(&from.normals[k].x);
      glVertex3fv(&from.points[k].x);
    }
    glEnd();
    ++steps;
  }
};

void BM_ExtrudekleggOneCallPerVertex(benchmark::State& state) {
  if (!Ready(state)) return;
  turtle::CommandLists lists;
  for (int i = 0; i < turtle::kLists; ++i) turtle::ParseCommands(kTreeLists[i], lists[size_t(i)]);
  turtle::Turtle turtle;
  StripPerStep sink;
  // The effect's GL state: lit, sphere-mapped, culled, depth tested.
  glBindTexture(GL_TEXTURE_2D, Texture());
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  for (auto _ : state) {
    StartFrame();
    glTranslatef(0, -1.45f, 0);
    turtle.run(lists, kTreeVariables, kTreeDepth, sink);
    glFinish();
  }
  state.counters["steps"] = double(sink.steps) / double(state.iterations());
}
BENCHMARK(BM_ExtrudekleggOneCallPerVertex)->Unit(benchmark::kMillisecond);

// ---- Sprites ------------------------------------------------------------------------------------

constexpr int32_t kSprites = 2000;

struct SpriteField {
  std::vector<float> points, weights;
  FxArray positions{}, weightArray{};
  SpriteField() {
    for (int32_t i = 0; i < kSprites; ++i) {
      const double a = i * 0.37, r = 0.2 + 1.6 * (i % 97) / 97.0;
      points.insert(points.end(),
                    {float(r * std::cos(a)), float(r * std::sin(a)), float(0.3 * std::sin(a * 3))});
      weights.push_back(float((i % 50) / 49.0));  // a few at 0: not drawn
    }
    positions = {kSprites, points.data()};
    weightArray = {kSprites, weights.data()};
  }
};

void BM_Sprites(benchmark::State& state) {
  if (!Ready(state)) return;
  SpriteField field;
  EffectHarness sprites(fxtest::Mainfx(), "sprites");
  sprites.bindDefaults();
  sprites.set<uint32_t>("image", Texture());
  sprites.set<FxArray*>("positions", &field.positions);
  sprites.set<FxArray*>("weights", &field.weightArray);
  sprites.set<float>("headsize", 0.06f);
  sprites.set<float>("tailsize", 0.02f);
  sprites.set<int32_t>("blendmode", 1);
  sprites.bindContexts();
  sprites.init();
  for (auto _ : state) {
    StartFrame();
    sprites.render(0);
    glFinish();
  }
}
BENCHMARK(BM_Sprites)->Unit(benchmark::kMillisecond);

// The same squares, a colour and four texture coordinates and corners per sprite, one call each.
void BM_SpritesOneCallPerVertex(benchmark::State& state) {
  if (!Ready(state)) return;
  SpriteField field;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, Texture());
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  static const int kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (auto _ : state) {
    StartFrame();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < kSprites; ++i) {
      const double w = field.weights[size_t(i)];
      if (!(w > 0)) continue;
      const double half = ((1 - w) * 0.02 + w * 0.06) / 2;
      glColor4f(1, 1, 1, 1);
      const float* p = &field.points[3 * size_t(i)];
      for (const auto& k : kCorners) {
        glTexCoord2f(float(k[0] > 0), float(k[1] > 0));
        glVertex3f(float(p[0] + (m[0] * k[0] + m[1] * k[1]) * half),
                   float(p[1] + (m[4] * k[0] + m[5] * k[1]) * half),
                   float(p[2] + (m[8] * k[0] + m[9] * k[1]) * half));
      }
    }
    glEnd();
    glFinish();
  }
}
BENCHMARK(BM_SpritesOneCallPerVertex)->Unit(benchmark::kMillisecond);

}  // namespace
