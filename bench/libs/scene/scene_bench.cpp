// Scene files and geometry lists.
//
// Loading: a scene file of one mesh of 1,000,000 triangles (3,000,000 vertices of 8 floats,
// 108 MB) read into memory through the file library (what "vio cat" does), loaded from
// memory with its arrays copied or borrowed from the bytes, and read and loaded together
// with the bytes handed to the scene (from a file whose vertices start off 4-byte alignment, which
// are moved in place, and from one whose vertices start on it), read and loaded by ReadScene
// (which places the bytes so that the vertices start aligned: nothing moves), beside a plain copy
// of the bytes into fresh memory.
// The goal: reading and loading within 1.3 times the reading alone.
//
// Scene context: a static scene of 100,000 triangles (50 meshes of 2,000, each moved by a
// controller, one camera, two lights) drawn by q3dscene through mainfx's exports, against a
// bare loop of glCallList over the same display lists. Both finish the frame (glFinish), so the
// figures are whole frames on the software renderer; the goal is q3dscene within 1.5 times the
// bare loop.
//
// Geometry: the chain sphere -> polardistort -> geompulse (-> geomdraw) on a list of
// 100,200 vertices, driven through mainfx's exports as the engine drives them, on an
// offscreen GL context (Mesa's software renderer without a display). Reports frames per
// second and the heap allocations per frame made while the chain renders (counted by
// wrapping malloc in this program, which every library of the process calls).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libs/scene/loader.h"
#include "libs/scene/read_scene.h"
#include "libs/scene/scene.h"
#include "libs/scene/writer.h"
#include "libs/violib/violib.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

// ---- Heap allocation counting ------------------------------------------------------------------

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
std::atomic<long> g_allocations{0};
}
extern "C" void* malloc(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}

namespace {

namespace fs = std::filesystem;

// ---- Loading -----------------------------------------------------------------------------------

// The file of one mesh named `name`: "million" puts the vertices 3 bytes off 4-byte alignment in
// a buffer that starts aligned, "million1" (one byte longer) puts them on it.
std::string WriteBigScene(const std::string& name) {
  std::string p =
      (fs::temp_directory_path() / ("scene_bench_" + std::to_string(getpid()) + name + ".scene"))
          .string();
  scenefile::SceneMesh mesh;
  mesh.name = name;
  mesh.vertexCount = mesh.indexCount = 3000000;
  mesh.vertices.reserve(size_t(mesh.vertexCount) * 8);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const float x = float(i % 1000) * 0.01f, y = float(i / 1000) * 0.01f;
    mesh.vertices.insert(mesh.vertices.end(), {x, y, 0.5f * x - y, 0, 0, 1, x, y});
    mesh.indices.push_back(i);
  }
  mesh.groups.push_back({scenefile::kTriangleList, 0, 0, uint32_t(mesh.vertexCount)});
  scenefile::SceneTransform transform;
  scenefile::ChunkWriter w;
  std::string why;
  if (!WriteObject(w, mesh, why) || !WriteObject(w, transform, why))
    std::fprintf(stderr, "%s\n", why.c_str());
  const std::vector<uint8_t> bytes = w.take();
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::perror(p.c_str());
  if (f) std::fclose(f);
  return p;
}

const std::string& BigScenePath() {
  static const std::string path = WriteBigScene("million");
  static const int removed = std::atexit([] { std::remove(path.c_str()); });
  (void)removed;
  return path;
}

const std::string& AlignedBigScenePath() {
  static const std::string path = WriteBigScene("million1");
  static const int removed = std::atexit([] { std::remove(path.c_str()); });
  (void)removed;
  return path;
}

void ReadBytes(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    void* bytes = nullptr;
    size_t size = 0;
    if (!vio_load(path.c_str(), &bytes, &size)) state.SkipWithError(vio_error());
    benchmark::DoNotOptimize(bytes);
    vio_free(bytes);
    state.SetBytesProcessed(state.bytes_processed() + int64_t(size));
  }
}
void BM_ReadBytes(benchmark::State& state) { ReadBytes(state, BigScenePath()); }
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for any loader that keeps its own copy: copying the bytes into fresh memory.
void BM_CopyBytes(benchmark::State& state) {
  void* bytes = nullptr;
  size_t size = 0;
  vio_load(BigScenePath().c_str(), &bytes, &size);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    std::memcpy(copy.get(), bytes, size);
    benchmark::DoNotOptimize(copy.get());
  }
  vio_free(bytes);
}
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading from bytes in memory: arrays copied out of them, or borrowed from them.
void LoadFromMemory(benchmark::State& state, bool borrow) {
  void* bytes = nullptr;
  size_t size = 0;
  vio_load(BigScenePath().c_str(), &bytes, &size);
  scenefile::LoadOptions options;
  options.borrowBytes = borrow;
  for (auto _ : state) {
    scenefile::Scene scene;
    const scenefile::LoadResult r =
        scenefile::LoadScene(static_cast<const uint8_t*>(bytes), size, scene, options);
    if (!r.ok() || scene.meshes.size() != 1) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(scene.meshes.data());
  }
  vio_free(bytes);
}
void BM_LoadFromMemoryCopying(benchmark::State& state) { LoadFromMemory(state, false); }
void BM_LoadFromMemoryBorrowing(benchmark::State& state) { LoadFromMemory(state, true); }
BENCHMARK(BM_LoadFromMemoryCopying)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFromMemoryBorrowing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the file and loading it: the bytes handed to the scene, which keeps them and points
// its arrays into them (the mesh's name puts its vertices off 4-byte alignment, so they are
// moved in place); and, as before, the arrays copied out of the bytes, which are then freed.
void ReadAndLoad(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    void* bytes = nullptr;
    size_t size = 0;
    vio_load(path.c_str(), &bytes, &size);
    scenefile::Scene scene;
    const scenefile::LoadResult r = scenefile::LoadScene(
        scenefile::OwnedBytes{static_cast<uint8_t*>(bytes), size, vio_free}, scene);
    if (!r.ok() || !scene.meshes[0]->vertices.borrowed())
      state.SkipWithError("not loaded in place");
    benchmark::DoNotOptimize(scene.meshes.data());
  }
}
void BM_ReadAndLoad(benchmark::State& state) { ReadAndLoad(state, BigScenePath()); }
// The same with the vertices where the file puts them aligned: nothing is moved.
void BM_ReadAndLoadAligned(benchmark::State& state) { ReadAndLoad(state, AlignedBigScenePath()); }
void BM_ReadBytesAligned(benchmark::State& state) { ReadBytes(state, AlignedBigScenePath()); }
BENCHMARK(BM_ReadAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBytesAligned)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndLoadAligned)->Unit(benchmark::kMillisecond)->UseRealTime();

// ReadScene on the file whose vertices start off alignment: it reads the first 64 KiB, plans
// the shift that aligns them, and reads the rest to its place.
void BM_ReadScenePlaced(benchmark::State& state) {
  const std::string& path = BigScenePath();
  for (auto _ : state) {
    scenefile::Scene scene;
    const scenefile::LoadResult r = scenefile::ReadScene(path.c_str(), scene);
    if (!r.ok() || !scene.meshes[0]->vertices.borrowed())
      state.SkipWithError("not loaded in place");
    benchmark::DoNotOptimize(scene.meshes.data());
  }
}
BENCHMARK(BM_ReadScenePlaced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndLoadCopying(benchmark::State& state) {
  const std::string& path = BigScenePath();
  for (auto _ : state) {
    void* bytes = nullptr;
    size_t size = 0;
    vio_load(path.c_str(), &bytes, &size);
    scenefile::Scene scene;
    const scenefile::LoadResult r =
        scenefile::LoadScene(static_cast<const uint8_t*>(bytes), size, scene);
    if (!r.ok()) state.SkipWithError(r.message.c_str());
    vio_free(bytes);
    benchmark::DoNotOptimize(scene.meshes.data());
  }
}
BENCHMARK(BM_ReadAndLoadCopying)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Scene context ------------------------------------------------------------------------------

constexpr int kSceneMeshes = 50, kTrianglesPerMesh = 2000;

// A wavy sheet of kTrianglesPerMesh triangles in a 2 x 2 square.
std::unique_ptr<scenefile::SceneMesh> Sheet(int32_t id) {
  auto m = std::make_unique<scenefile::SceneMesh>();
  m->id = id;
  m->name = "sheet" + std::to_string(id);
  const int columns = 50, rows = kTrianglesPerMesh / columns / 2;
  auto vertex = [&](int c, int r) {
    const float x = -1 + 2.0f * float(c) / columns, y = -1 + 2.0f * float(r) / rows;
    m->vertices.insert(m->vertices.end(), {x, y, 0.1f * std::sin(4 * x + 3 * y), 0, 0, 1, x, y});
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      vertex(c, r), vertex(c + 1, r), vertex(c + 1, r + 1);
      vertex(c, r), vertex(c + 1, r + 1), vertex(c, r + 1);
    }
  m->vertexCount = m->indexCount = int32_t(m->vertices.size() / 8);
  for (int32_t i = 0; i < m->vertexCount; ++i) m->indices.push_back(i);
  m->groups.push_back({scenefile::kTriangleList, 0, 0, uint32_t(m->vertexCount)});
  return m;
}

const std::vector<uint8_t>& StaticScene() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<std::unique_ptr<scenefile::SceneObject>> objects;
    auto material = std::make_unique<scenefile::SceneMaterial>();
    material->diffuse[0] = 0.9f, material->diffuse[1] = 0.6f, material->diffuse[2] = 0.3f;
    objects.push_back(std::move(material));
    for (int32_t i = 0; i < kSceneMeshes; ++i) {
      const int32_t id = i + 1;
      objects.push_back(Sheet(id));
      auto t = std::make_unique<scenefile::SceneTransform>();
      t->id = id;
      objects.push_back(std::move(t));
      // Two samples a second apart: the mesh drifts, so its transform changes every frame.
      auto c = std::make_unique<scenefile::SceneController>();
      c->id = c->transformId = id;
      c->sampleCount = 2;
      c->sampleInterval = 10;
      const float x = float(i % 10) * 2.2f - 9.9f, y = float(i / 10) * 2.2f - 4.4f;
      c->samples = {x, y, 0, 0, 0, 0, 1, x + 0.5f, y, 0.2f, 0, 0, 0.2f, 0.98f};
      objects.push_back(std::move(c));
    }
    auto camera = std::make_unique<scenefile::SceneCamera>();
    camera->id = 100, camera->fieldOfView = 80, camera->nearClip = 1, camera->farClip = 100;
    objects.push_back(std::move(camera));
    auto eye = std::make_unique<scenefile::SceneTransform>();
    eye->id = 100, eye->position[2] = 12;
    objects.push_back(std::move(eye));
    for (int32_t id : {101, 102}) {
      auto light = std::make_unique<scenefile::SceneLight>();
      light->id = id;
      light->spot = id == 102;
      objects.push_back(std::move(light));
      auto at = std::make_unique<scenefile::SceneTransform>();
      at->id = id, at->position[0] = id == 101 ? -5.0f : 5.0f, at->position[2] = 6;
      objects.push_back(std::move(at));
    }
    scenefile::ChunkWriter w;
    std::string why;
    for (const auto& o : objects)
      if (!WriteObject(w, *o, why)) std::fprintf(stderr, "%s\n", why.c_str());
    return w.take();
  }();
  return bytes;
}

fxtest::GLContext* SceneWindow() {
  static fxtest::GLContext* gl = new fxtest::GLContext(320, 240);  // kept for the process
  return gl;
}

// A q3dscene on the static scene, loaded (its lists compiled) in the offscreen window.
struct StaticSceneEffect {
  StaticSceneEffect() : effect(fxtest::Mainfx(), "q3dscene") {
    if (!SceneWindow()->ok()) {
      error = SceneWindow()->error();
      return;
    }
    const std::vector<uint8_t>& bytes = StaticScene();
    effect.bindDefaults();
    effect.set<FxResource>("scene", {"bench.scene", int32_t(bytes.size()), bytes.data()});
    effect.bindContexts();
    effect.init();
    scene = static_cast<const scenefile::Scene*>(effect.thisContext()->value);
    if (!scene || scene->meshes.size() != size_t(kSceneMeshes)) error = "scene not loaded";
  }
  fxtest::EffectHarness effect;
  const scenefile::Scene* scene = nullptr;
  std::string error;
};

void BM_SceneContextFrame(benchmark::State& state) {
  StaticSceneEffect s;
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  float t = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.effect.render(t);
    s.effect.postRender();
    glFinish();
    t += 0.02f;
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = double(kSceneMeshes * kTrianglesPerMesh);
}
BENCHMARK(BM_SceneContextFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same lists under the same camera and lights, each at its mesh's place, with nothing
// else per frame: what a renderer that knows its scene by heart would do.
void BM_BareCallListLoop(benchmark::State& state) {
  StaticSceneEffect s;
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  fxtest::EffectHarness& scene = s.effect;
  const scenefile::Scene* loaded = s.scene;
  // One frame of the scene leaves its camera and lights set up; then only the lists run.
  scene.render(0);
  glEnable(GL_LIGHTING);
  struct Placed {
    GLuint list;
    float x, y, z;
  };
  std::vector<Placed> placed;
  for (const scenefile::SceneMesh* m : loaded->meshes) {
    const float* p = loaded->transform(m->id)->position;
    placed.push_back({GLuint(m->displayList), p[0], p[1], p[2]});
  }
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Placed& p : placed) {
      glPushMatrix();
      glTranslatef(p.x, p.y, p.z);
      glCallList(p.list);
      glPopMatrix();
    }
    glFinish();
  }
  scene.postRender();
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareCallListLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Geometry chain ----------------------------------------------------------------------------

// slices 100 x stacks 167 cells of two triangles: 100,200 vertices.
constexpr int32_t kSlices = 100, kStacks = 167;

void RunChain(benchmark::State& state, bool draw) {
  static fxtest::GLContext* gl = new fxtest::GLContext(256, 256);  // kept for the process
  if (!gl->ok()) {
    state.SkipWithError(gl->error().c_str());
    return;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -2, 2, -4, 4);
  glMatrixMode(GL_MODELVIEW);
  fxtest::EffectHarness sphere(fxtest::Mainfx(), "sphere"), warp(fxtest::Mainfx(), "polardistort"),
      dent(fxtest::Mainfx(), "geompulse"), drawer(fxtest::Mainfx(), "geomdraw");
  sphere.bindDefaults();
  sphere.set<int32_t>("slices", kSlices);
  sphere.set<int32_t>("stacks", kStacks);
  FxGeomList*& ball = sphere.get<FxGeomList*>("geomlist");
  warp.bindDefaults();
  FxGeomList*& warpIn = warp.set<FxGeomList*>("facelist");
  FxGeomList*& warped = warp.get<FxGeomList*>("output");
  warp.set<float>("radmul", 0.2f);
  dent.bindDefaults();
  FxGeomList*& dentIn = dent.set<FxGeomList*>("facelist");
  FxGeomList*& dented = dent.get<FxGeomList*>("output");
  dent.set<FxVector>("position", {1, 0, 0});
  drawer.bindDefaults();
  FxGeomList*& drawIn = drawer.set<FxGeomList*>("geomlist");
  drawer.set<int32_t>("fillmode", 1);  // wire: every edge, the heavier submission
  drawer.bindContexts();
  sphere.init(), warp.init(), dent.init(), drawer.init();

  // One frame before counting: the first render sizes the effects' buffers, which later frames
  // reuse; the count is of the frames after it.
  auto chain = [&](float at) {
    sphere.render(at);
    warpIn = ball;
    warp.render(at);
    dentIn = warped;
  };
  chain(0);
  dent.render(0);
  float t = 0.04f;
  long allocations = 0, markerAllocations = 0;
  for (auto _ : state) {
    glLoadIdentity();
    const long before = g_allocations.load(std::memory_order_relaxed);
    // The engine copies each sourced input from its producer before the render.
    chain(t);
    const long beforeMarker = g_allocations.load(std::memory_order_relaxed);
    dent.render(t);  // distorts, then draws its marker through GL
    const long after = g_allocations.load(std::memory_order_relaxed);
    allocations += beforeMarker - before;
    markerAllocations += after - beforeMarker;
    if (draw) {
      drawIn = dented;
      drawer.render(t);
      glFinish();
    }
    t += 0.04f;
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["vertices"] = double(FxGeomVertexCount(ball));
  // Sphere and polardistort, which call nothing outside the plug-in; geompulse, whose
  // marker goes through the GL driver.
  state.counters["allocs_sphere_polar"] = double(allocations) / double(state.iterations());
  state.counters["allocs_pulse"] = double(markerAllocations) / double(state.iterations());
}

void BM_DistortChain(benchmark::State& state) { RunChain(state, false); }
BENCHMARK(BM_DistortChain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DistortAndDraw(benchmark::State& state) { RunChain(state, true); }
BENCHMARK(BM_DistortAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
