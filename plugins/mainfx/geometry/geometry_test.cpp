// Geometry lists through mainfx's exports: the producers (sphere, geomload), the
// in-place distorters (polardistort, geompulse) and the drawer (geomdraw), read back
// from the published records and from OpenGL's feedback mode.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "libs/scene/writer.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using fxtest::EffectHarness;

class Geometry : public fxtest::GLTest {};

struct Point {
  double x, y, z;
};

Point At(const FxGeomList* list, int64_t v) {
  const float* p = list->positions + 3 * v;
  return {p[0], p[1], p[2]};
}
double Length(const Point& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// A list of loose triangles (or quads) owned by the test.
struct TestList {
  explicit TestList(std::vector<float> xyz, int32_t flags = 0) : positions(std::move(xyz)) {
    list.flags = flags;
    list.count = int32_t(positions.size() / 3 / ((flags & FX_GEOM_QUADS) ? 4 : 3));
    list.positions = positions.data();
  }
  std::vector<float> positions;
  FxGeomList list{};
};

// ---- sphere -----------------------------------------------------------------------------------

TEST_F(Geometry, SphereCellsPolesAndRadius) {
  struct Case {
    int32_t slices, stacks, triangles;
  };
  for (const Case c : {Case{8, 8, 128}, Case{3, 5, 30}, Case{1, 1, 2}, Case{0, 8, 0},
                       Case{8, -2, 0}, Case{100000, 100000, 2 * 512 * 512}}) {
    SCOPED_TRACE(std::to_string(c.slices) + " x " + std::to_string(c.stacks));
    EffectHarness e(fxtest::Mainfx(), "sphere");
    e.bindDefaults();
    e.set<int32_t>("slices", c.slices);
    e.set<int32_t>("stacks", c.stacks);
    float& radius = e.set<float>("radius", 2.0f);
    FxGeomList*& out = e.get<FxGeomList*>("geomlist");
    ASSERT_EQ(e.init(), 1);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(e.render(0), 1);
    EXPECT_EQ(out->count, c.triangles);
    if (c.triangles == 0) continue;
    EXPECT_EQ(out->flags, FX_GEOM_TEXCOORDS | FX_GEOM_NORMALS);
    EXPECT_EQ(out->colours, nullptr);
    // The first vertex is the south pole with texture coordinate (0, 0).
    EXPECT_NEAR(At(out, 0).y, -2, 1e-6);
    EXPECT_NEAR(std::hypot(At(out, 0).x, At(out, 0).z), 0, 1e-6);
    EXPECT_EQ(out->texcoords[0], 0);
    EXPECT_EQ(out->texcoords[1], 0);
    for (int64_t v = 0; v < 3 * int64_t(c.triangles); ++v) {
      ASSERT_NEAR(Length(At(out, v)), 2, 1e-5) << "vertex " << v;
      const float* n = out->normals + 3 * v;
      ASSERT_NEAR(n[0] * 2, out->positions[3 * v], 1e-5);
      ASSERT_NEAR(n[1] * 2, out->positions[3 * v + 1], 1e-5);
    }
    // The last cell closes the band at the north pole with (1, 1).
    const int64_t last = 3 * int64_t(c.triangles) - 4;  // P11 of the last cell
    EXPECT_NEAR(At(out, last).y, 2, 1e-6);
    EXPECT_FLOAT_EQ(out->texcoords[2 * last], 1);
    EXPECT_FLOAT_EQ(out->texcoords[2 * last + 1], 1);
    // A new radius is taken on the next render, into the same arrays.
    const float* positions = out->positions;
    radius = 0.5f;
    e.render(1);
    EXPECT_EQ(out->positions, positions);
    EXPECT_NEAR(Length(At(out, 3 * int64_t(c.triangles) - 1)), 0.5, 1e-6);
  }
}

// ---- geomload ---------------------------------------------------------------------------------

// A scene file with meshes of the given ids; mesh vertex i of mesh k is `vertex(k, i)`.
std::vector<uint8_t> MeshFile(const std::vector<int32_t>& ids,
                              const std::function<Point(size_t, int32_t)>& vertex,
                              int32_t triangles = 1) {
  scenefile::ChunkWriter w;
  std::string why;
  for (size_t k = 0; k < ids.size(); ++k) {
    scenefile::SceneMesh mesh;
    mesh.id = ids[k];
    mesh.vertexCount = mesh.indexCount = 3 * triangles;
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
      const Point p = vertex(k, i);
      mesh.vertices.insert(mesh.vertices.end(),
                           {float(p.x), float(p.y), float(p.z), 0, 0, 1, float(i) / 4, float(k)});
      mesh.indices.push_back(i);
    }
    mesh.groups.push_back({scenefile::kTriangleList, 0, 0, uint32_t(mesh.vertexCount)});
    EXPECT_TRUE(WriteObject(w, mesh, why)) << why;
  }
  return w.take();
}

struct Loader {
  explicit Loader(const std::vector<uint8_t>& bytes, int32_t center = 0, float scale = 1)
      : e(fxtest::Mainfx(), "geomload"), file(bytes) {
    e.bindDefaults();
    e.set<FxResource>("file",
                      {"mesh.scene", int32_t(file.size()), file.empty() ? nullptr : file.data()});
    e.set<int32_t>("center", center);
    scaleValue = &e.set<float>("scale", scale);
    out = &e.get<FxGeomList*>("geomlist");
  }
  EffectHarness e;
  std::vector<uint8_t> file;
  float* scaleValue;
  FxGeomList** out;
};

TEST_F(Geometry, GeomloadScalesACopyAndKeepsItsMaster) {
  Loader l(MeshFile({0},
                    [](size_t, int32_t i) {
                      return Point{i == 0 ? 1.0 : 0.0, double(i), 0};
                    }),
           0, 2);
  ASSERT_EQ(l.e.init(), 1);
  ASSERT_NE(*l.out, nullptr);
  for (int frame = 0; frame < 2; ++frame) {  // the second frame starts from the master again
    ASSERT_EQ(l.e.render(frame), 1);
    const FxGeomList* list = *l.out;
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(list->flags, FX_GEOM_TEXCOORDS | FX_GEOM_NORMALS);
    EXPECT_EQ(At(list, 0).x, 2);
    EXPECT_EQ(At(list, 2).y, 4);
    EXPECT_EQ(list->normals[5], 1);
    EXPECT_EQ(list->texcoords[4], 0.5f);
    list->positions[0] = 99;  // a distorter downstream
  }
}

TEST_F(Geometry, GeomloadCentresOnABoxThatHoldsTheOrigin) {
  struct Case {
    const char* what;
    double lo, hi;   // the mesh's x values lie in lo..hi
    double movedLo;  // where the lowest x ends up
  };
  const Case cases[] = {
      {"all x between 2 and 4: the box is 0..4", 2, 4, 0},
      {"x between -3 and 1", -3, 1, -2},
      {"x between -4 and -2: the box is -4..0", -4, -2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loader l(MeshFile({0},
                      [&](size_t, int32_t i) {
                        return Point{i == 0 ? c.lo : c.hi, 0, 0};
                      }),
             1);
    ASSERT_EQ(l.e.init(), 1);
    l.e.render(0);
    EXPECT_DOUBLE_EQ(At(*l.out, 0).x, c.movedLo);
    EXPECT_DOUBLE_EQ(At(*l.out, 1).x, c.movedLo + (c.hi - c.lo));
  }
}

TEST_F(Geometry, GeomloadTakesTheMeshOfLowestId) {
  Loader l(MeshFile({5, 2, 9}, [](size_t k, int32_t) { return Point{double(k), 0, 0}; }));
  ASSERT_EQ(l.e.init(), 1);
  l.e.render(0);
  EXPECT_EQ(At(*l.out, 0).x, 1);  // the second mesh written, id 2
}

TEST_F(Geometry, GeomloadWithoutUsableDataPublishesNothingAndReloadKeepsWhatItHas) {
  // No data: nothing published, render says so.
  Loader none({});
  ASSERT_EQ(none.e.init(), 1);
  EXPECT_EQ(*none.out, nullptr);
  EXPECT_EQ(none.e.render(0), 0);

  // A file without meshes (only an unknown chunk, skipped): an empty list.
  scenefile::ChunkWriter w;
  w.begin(0x4B4E554A);
  w.end();
  Loader empty(w.take());
  ASSERT_EQ(empty.e.init(), 1);
  ASSERT_NE(*empty.out, nullptr);
  EXPECT_EQ(empty.e.render(0), 1);
  EXPECT_EQ((*empty.out)->count, 0);

  // A damaged file: refused like no data.
  std::vector<uint8_t> damaged = MeshFile({0}, [](size_t, int32_t) { return Point{1, 1, 1}; });
  damaged.resize(damaged.size() - 1);
  testing::internal::CaptureStderr();
  Loader broken(damaged);
  ASSERT_EQ(broken.e.init(), 1);
  EXPECT_NE(
      testing::internal::GetCapturedStderr().find("scene file mesh.scene: chunk 'HSEM' at byte 0"),
      std::string::npos);
  EXPECT_EQ(*broken.out, nullptr);

  // Reloading: a new file replaces the geometry; one without data or damaged leaves it.
  Loader l(MeshFile({0}, [](size_t, int32_t) { return Point{1, 0, 0}; }));
  ASSERT_EQ(l.e.init(), 1);
  FxGeomList* published = *l.out;
  std::vector<uint8_t> second = MeshFile(
      {0},
      [](size_t, int32_t) {
        return Point{3, 0, 0};
      },
      2);
  l.e.set<FxResource>("file", {"second", int32_t(second.size()), second.data()});
  l.e.render(0);
  EXPECT_EQ(*l.out, published);  // the record keeps its address
  EXPECT_EQ(published->count, 2);
  EXPECT_EQ(At(published, 5).x, 3);
  testing::internal::CaptureStderr();
  l.e.set<FxResource>("file", {"broken", int32_t(damaged.size()), damaged.data()});
  testing::internal::GetCapturedStderr();
  l.e.set<FxResource>("file", {"none", 0, nullptr});
  l.e.render(0);
  EXPECT_EQ(published->count, 2);
  EXPECT_EQ(At(published, 5).x, 3);
}

// ---- polardistort -----------------------------------------------------------------------------

TEST_F(Geometry, PolardistortMovesVerticesInPolarCoordinates) {
  struct Case {
    const char* what;
    float longmul, latmul, radmul, radadd, lengthmul, time;
    Point p;
  };
  const Case cases[] = {
      {"plain rescale: L becomes (L + 1) / 2", 1, 1, 0, 0, 0, 0, {3, 0, 4}},
      {"radius added", 1, 1, 0, 1, 0, 0, {0, 2, 0}},
      {"every factor", 2, 0.5f, 0.3f, 0.2f, 1.5f, 0.7f, {1, -2, 0.5}},
      {"the origin stays finite", 1, 1, 1, 1, 1, 1, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestList input({float(c.p.x), float(c.p.y), float(c.p.z), 0, 0, 0, 0, 0, 0});
    EffectHarness e(fxtest::Mainfx(), "polardistort");
    e.bindDefaults();
    e.set<FxGeomList*>("facelist", &input.list);
    e.set<float>("longmul", c.longmul);
    e.set<float>("latmul", c.latmul);
    e.set<float>("radmul", c.radmul);
    e.set<float>("radadd", c.radadd);
    e.set<float>("lengthmul", c.lengthmul);
    FxGeomList*& out = e.get<FxGeomList*>("output");
    ASSERT_EQ(e.init(), 1);
    ASSERT_EQ(e.render(c.time), 1);
    EXPECT_EQ(out, &input.list);

    const double L = Length(c.p);
    const double phi = L > 0 ? std::asin(c.p.y / L) : 0, lambda = std::atan2(c.p.z, c.p.x);
    const double L2 =
        L + c.radadd + c.radmul * std::cos(c.latmul * phi) * std::sin(c.longmul * lambda);
    const double lambda2 = lambda + std::sin(c.time + c.lengthmul * L2);
    const double g = 0.5 * (L2 + 1);
    const Point got = At(out, 0);
    EXPECT_NEAR(got.x, g * std::cos(phi) * std::cos(lambda2), 1e-5);
    EXPECT_NEAR(got.y, g * std::sin(phi), 1e-5);
    EXPECT_NEAR(got.z, g * std::cos(phi) * std::sin(lambda2), 1e-5);
  }
  // The plain rescale case by hand: (3, 0, 4) has length 5 and ends at length 3, same direction.
  TestList input({3, 0, 4, 0, 0, 0, 0, 0, 0});
  EffectHarness e(fxtest::Mainfx(), "polardistort");
  e.bindDefaults();
  e.set<FxGeomList*>("facelist", &input.list);
  e.set<float>("radmul", 0), e.set<float>("radadd", 0), e.set<float>("lengthmul", 0);
  e.init();
  e.render(0);
  EXPECT_NEAR(input.positions[0], 1.8, 1e-6);
  EXPECT_NEAR(input.positions[2], 2.4, 1e-6);
}

TEST_F(Geometry, DistortersWithoutAListPublishNull) {
  for (const char* type : {"polardistort", "geompulse"}) {
    EffectHarness e(fxtest::Mainfx(), type);
    e.bindDefaults();
    FxGeomList*& out = e.get<FxGeomList*>("output", reinterpret_cast<FxGeomList*>(0x1));
    ASSERT_EQ(e.init(), 1);
    EXPECT_EQ(e.render(0), 1) << type;
    EXPECT_EQ(out, nullptr) << type;
  }
}

// ---- geompulse --------------------------------------------------------------------------------

TEST_F(Geometry, GeompulsePushesVerticesInsideTheThreshold) {
  struct Case {
    const char* what;
    Point p;
    Point expected;
  };
  // Force at (1, 0, 0); threshold, force and distfactor 1.
  const Case cases[] = {
      {"distance 0.5 moves out by 2", {1.5, 0, 0}, {3.5, 0, 0}},
      {"distance 0.25 moves out by 4", {1, -0.25, 0}, {1, -4.25, 0}},
      {"distance 1 stays", {1, 0, 1}, {1, 0, 1}},
      {"beyond stays", {5, 5, 5}, {5, 5, 5}},
      {"at the force position stays", {1, 0, 0}, {1, 0, 0}},
  };
  std::vector<float> xyz;
  for (const Case& c : cases) xyz.insert(xyz.end(), {float(c.p.x), float(c.p.y), float(c.p.z)});
  xyz.insert(xyz.end(), {5, 5, 5});  // fill the second triangle
  TestList input(xyz);
  EffectHarness e(fxtest::Mainfx(), "geompulse");
  e.bindDefaults();
  e.set<FxVector>("position", {1, 0, 0});
  e.set<FxGeomList*>("facelist", &input.list);
  FxGeomList*& out = e.get<FxGeomList*>("output");
  ASSERT_EQ(e.init(), 1);
  const auto drawn = fxtest::CaptureFeedback([&] { e.render(0); });
  EXPECT_EQ(out, &input.list);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Point got = At(out, int64_t(i));
    EXPECT_NEAR(got.x, cases[i].expected.x, 1e-6) << cases[i].what;
    EXPECT_NEAR(got.y, cases[i].expected.y, 1e-6) << cases[i].what;
    EXPECT_NEAR(got.z, cases[i].expected.z, 1e-6) << cases[i].what;
  }
  // The marker: one white point at the force position; lighting is on afterwards.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].kind, GLenum(GL_POINT_TOKEN));
  EXPECT_NEAR(drawn[0].vertices[0].x, 64, 1e-3);  // x = 1: the window's right edge
  EXPECT_NEAR(drawn[0].vertices[0].y, 32, 1e-3);
  EXPECT_EQ(drawn[0].vertices[0].r, 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(size, 5);
}

// ---- geomdraw ---------------------------------------------------------------------------------

struct Drawer {
  explicit Drawer(FxGeomList* list) : e(fxtest::Mainfx(), "geomdraw") {
    e.bindDefaults();
    e.set<FxGeomList*>("geomlist", list);
    e.bindContexts();
  }
  EffectHarness e;
};

// Window x, y of every vertex of every primitive fed back while `draw` runs.
std::vector<std::vector<std::pair<float, float>>> Primitives(GLenum token,
                                                             const std::function<void()>& draw) {
  std::vector<std::vector<std::pair<float, float>>> out;
  for (const auto& p : fxtest::CaptureFeedback(draw)) {
    const bool line = p.kind == GL_LINE_TOKEN || p.kind == GL_LINE_RESET_TOKEN;
    if ((token == GL_LINE_TOKEN) != line || (!line && p.kind != token)) continue;
    std::vector<std::pair<float, float>> v;
    for (const auto& f : p.vertices) v.push_back({f.x, f.y});
    out.push_back(v);
  }
  return out;
}

TEST_F(Geometry, GeomdrawSolidAndWireFills) {
  // Two triangles side by side, and a quad, in the window's model coordinates.
  TestList triangles({-1, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0});
  TestList quad({-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}, FX_GEOM_QUADS);
  using Edge = std::vector<std::pair<float, float>>;
  struct Case {
    const char* what;
    FxGeomList* list;
    int32_t fill;
    GLenum token;
    std::vector<Edge> expected;  // window coordinates (64 x 64, identity matrices)
  };
  const std::vector<Case> cases = {
      {"solid triangles",
       &triangles.list,
       0,
       GL_POLYGON_TOKEN,
       {{{0, 0}, {32, 0}, {32, 32}}, {{32, 32}, {64, 32}, {64, 64}}}},
      {"wire triangles: three edges each",
       &triangles.list,
       1,
       GL_LINE_TOKEN,
       {{{0, 0}, {32, 0}},
        {{32, 0}, {32, 32}},
        {{32, 32}, {0, 0}},
        {{32, 32}, {64, 32}},
        {{64, 32}, {64, 64}},
        {{64, 64}, {32, 32}}}},
      {"wire quad: four edges",
       &quad.list,
       1,
       GL_LINE_TOKEN,
       {{{16, 16}, {48, 16}}, {{48, 16}, {48, 48}}, {{48, 48}, {16, 48}}, {{16, 48}, {16, 16}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetState();
    Drawer d(c.list);
    d.e.set<int32_t>("fillmode", c.fill);
    ASSERT_EQ(d.e.init(), 1);
    int32_t result = 0;
    auto got = Primitives(c.token, [&] { result = d.e.render(0); });
    EXPECT_EQ(result, 1);
    if (c.token == GL_POLYGON_TOKEN) {
      // Mesa may start a triangle at another corner: compare as sets.
      ASSERT_EQ(got.size(), c.expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        std::sort(got[i].begin(), got[i].end());
        Edge want = c.expected[i];
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got[i], want) << "triangle " << i;
      }
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// Wire fill draws an edge that two primitives share once, where it first appears, unless
// drawing it twice would show (blending that adds up, no depth test); ends with different
// attributes make different edges; a list whose shared vertices move apart gets its edges
// worked out again on the next frame.
TEST_F(Geometry, GeomdrawWireDrawsASharedEdgeOnceWhereThatLooksTheSame) {
  using Edge = std::vector<std::pair<float, float>>;
  // A square as two triangles that share the diagonal from (-1, -1) to (1, 1).
  const std::vector<float> square = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
  const Edge a{{0, 0}, {64, 0}}, b{{64, 0}, {64, 64}}, diagonal{{64, 64}, {0, 0}};
  const Edge secondDiagonal{{0, 0}, {64, 64}}, top{{64, 64}, {0, 64}}, left{{0, 64}, {0, 0}};
  const std::vector<Edge> shared = {a, b, diagonal, top, left};
  const std::vector<Edge> every = {a, b, diagonal, secondDiagonal, top, left};
  struct Case {
    const char* what;
    int32_t blend, depth;
    bool colours;  // the second triangle's first corner in another colour
    std::vector<Edge> first,
        afterMove;  // afterMove: the second triangle's (1, 1) moved to (0, 0.5)
  };
  const Edge movedFrom{{0, 0}, {32, 48}}, movedTo{{32, 48}, {0, 64}};
  const std::vector<Edge> moved = {a, b, diagonal, movedFrom, movedTo, left};
  const Case cases[] = {
      {"no blending", 0, 0, false, shared, moved},
      {"adding with the depth test", 1, 1, false, shared, moved},
      {"alpha test only", 4, 0, false, shared, moved},
      {"adding without the depth test", 1, 0, false, every, moved},
      {"mixing without the depth test", 3, 0, false, every, moved},
      {"ends of another colour", 0, 0, true, every, moved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetState();
    TestList list(square);
    std::vector<float> colours(18, 1.0f);
    if (c.colours) {
      colours[9] = 0.5f;
      list.list.colours = colours.data();
      list.list.flags |= FX_GEOM_COLOURS;
    }
    Drawer d(&list.list);
    d.e.set<int32_t>("fillmode", 1);
    d.e.set<int32_t>("blendmode", c.blend);
    d.e.set<int32_t>("depthtest", c.depth);
    ASSERT_EQ(d.e.init(), 1);
    EXPECT_EQ(Primitives(GL_LINE_TOKEN, [&] { d.e.render(0); }), c.first);
    EXPECT_EQ(Primitives(GL_LINE_TOKEN, [&] { d.e.render(0); }), c.first) << "the second frame";
    list.positions[12] = 0, list.positions[13] = 0.5f;
    EXPECT_EQ(Primitives(GL_LINE_TOKEN, [&] { d.e.render(0); }), c.afterMove);
  }
}

// Solid fill draws a list that repeats its vertices as indices over the distinct ones: what
// reaches OpenGL must stay each primitive's own corners with their own colours, frame after
// frame, when shared corners move apart (once, or at every frame) and for quads.
TEST_F(Geometry, GeomdrawSolidDrawsARepeatingListAsItsOwnPrimitives) {
  // A 4 x 4 grid of cells over the window, 96 corners of which 25 are distinct.
  std::vector<float> grid;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      const float x0 = column * 0.5f - 1, y0 = row * 0.5f - 1, x1 = x0 + 0.5f, y1 = y0 + 0.5f;
      grid.insert(grid.end(), {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x0, y1, 0});
    }
  std::vector<float> quads;  // the same cells as quads
  for (size_t t = 0; t < grid.size(); t += 18) {
    const float* c = &grid[t];
    quads.insert(quads.end(), {c[0], c[1], 0, c[3], c[4], 0, c[6], c[7], 0, c[15], c[16], 0});
  }
  // Window x, y and red of each corner of each primitive fed back, corners sorted (Mesa may
  // start a polygon at another corner).
  using Corner = std::array<float, 3>;
  auto corners = [](const std::function<void()>& draw) {
    std::vector<std::vector<Corner>> out;
    for (const auto& p : fxtest::CaptureFeedback(draw)) {
      std::vector<Corner> v;
      for (const auto& f : p.vertices) v.push_back({f.x, f.y, f.r});
      std::sort(v.begin(), v.end());
      out.push_back(v);
    }
    return out;
  };
  // The reference: the list's vertices in order, one array draw.
  auto expected = [&](const TestList& l, GLenum mode) {
    return corners([&] {
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_COLOR_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, l.positions.data());
      glColorPointer(3, GL_FLOAT, 0, l.list.colours);
      glDrawArrays(mode, 0, GLsizei(l.positions.size() / 3));
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
    });
  };
  auto drawn = [&](Drawer& d) { return corners([&] { d.e.render(0); }); };
  struct Case {
    const char* what;
    const std::vector<float>* xyz;
    int32_t flags;
    int corners;
    GLenum mode;
  };
  const Case cases[] = {{"triangles", &grid, 0, 3, GL_TRIANGLES},
                        {"quads", &quads, FX_GEOM_QUADS, 4, GL_QUADS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetState();
    TestList list(*c.xyz, c.flags | FX_GEOM_COLOURS);
    std::vector<float> colours(list.positions.size());
    for (size_t i = 0; i < colours.size(); i += 3) {
      // Equal corners get equal colours, so that they are shared: the colour follows the position.
      colours[i] = (list.positions[i] + 1) / 4 + (list.positions[i + 1] + 1) / 8;
    }
    list.list.colours = colours.data();
    Drawer d(&list.list);
    ASSERT_EQ(d.e.init(), 1);
    EXPECT_EQ(drawn(d), expected(list, c.mode)) << "the first frame";
    EXPECT_EQ(drawn(d), expected(list, c.mode)) << "the second frame";
    // The first corner of one cell moves apart from its equals in the others, with its own colour.
    list.positions[3 * size_t(c.corners) * 5] = 0.25f, colours[3 * size_t(c.corners) * 5] = 0.875f;
    EXPECT_EQ(drawn(d), expected(list, c.mode)) << "after a corner moved apart";
    // A list whose equal corners change at every frame.
    for (int frame = 0; frame < 6; ++frame) {
      const size_t k = 3 * size_t(c.corners) * size_t(frame + 7);
      colours[k] = float(frame) / 16;
      EXPECT_EQ(drawn(d), expected(list, c.mode)) << "changing frame " << frame;
    }
  }
}

TEST_F(Geometry, GeomdrawWithoutAListDrawsNothingAndTransformsCarryOver) {
  resetState();
  Drawer none(nullptr);
  ASSERT_EQ(none.e.init(), 1);
  EXPECT_TRUE(fxtest::CaptureFeedback([&] { EXPECT_EQ(none.e.render(0), 1); }).empty());

  // Two drawers in one context: the second is placed relative to the first.
  TestList triangle({0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0});
  resetState();
  Drawer first(&triangle.list), second(&triangle.list);
  first.e.set<FxVector>("position", {0.25f, 0, 0});
  second.e.set<FxVector>("position", {0.25f, 0, 0});
  second.e.set<FxVector>("rotation", {0, 0, 90});
  ASSERT_EQ(first.e.init(), 1);
  ASSERT_EQ(second.e.init(), 1);
  auto got = Primitives(GL_POLYGON_TOKEN, [&] {
    first.e.render(0);
    second.e.render(0);
  });
  ASSERT_EQ(got.size(), 2u);
  // The second triangle's corner (0.1, 0) turns to (0, 0.1) and sits at x = 0.5.
  std::sort(got[1].begin(), got[1].end());
  EXPECT_NEAR(got[1][0].first, 32 + 0.5 * 32 - 0.1 * 32, 1e-3);
  EXPECT_NEAR(got[1][2].first, 32 + 0.5 * 32, 1e-3);
  EXPECT_NEAR(got[1][2].second, 32 + 0.1 * 32, 1e-3);
}

TEST_F(Geometry, GeomdrawStateFromItsProperties) {
  TestList triangle({-1, -1, 0, 1, -1, 0, 0, 1, 0});
  struct Case {
    const char* what;
    int32_t blend, mask, cull, depth;
    GLboolean maskRed, cullOn;
    GLenum cullFace;
    GLboolean depthOn;
  };
  const Case cases[] = {
      {"blend none ignores the colour mask", 0, 0, 0, 0, GL_TRUE, GL_FALSE, GL_BACK, GL_FALSE},
      {"blend add takes it", 1, 0, 2, 1, GL_FALSE, GL_TRUE, GL_BACK, GL_TRUE},
      {"cull front", 0, 15, 1, 0, GL_TRUE, GL_TRUE, GL_FRONT, GL_FALSE},
      {"cull all", 0, 15, 3, 0, GL_TRUE, GL_TRUE, GL_FRONT_AND_BACK, GL_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetState();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCullFace(GL_BACK);
    Drawer d(&triangle.list);
    d.e.set<int32_t>("blendmode", c.blend);
    d.e.set<int32_t>("colormask", c.mask);
    d.e.set<int32_t>("cullmode", c.cull);
    d.e.set<int32_t>("depthtest", c.depth);
    ASSERT_EQ(d.e.init(), 1);
    d.e.render(0);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], c.maskRed);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.cullOn);
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(GLenum(face), c.cullFace);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.depthOn);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

TEST_F(Geometry, GeomdrawSendsTextureCoordinatesOnlyForUvMapping) {
  std::vector<float> uv = {0.25f, 0.5f, 1, 0, 0, 1};
  TestList triangle({-1, -1, 0, 1, -1, 0, 0, 1, 0}, FX_GEOM_TEXCOORDS);
  triangle.list.texcoords = uv.data();
  for (int32_t mapping : {0, 3}) {
    SCOPED_TRACE("mapping " + std::to_string(mapping));
    resetState();
    glTexCoord2f(0.75f, 0.75f);
    Drawer d(&triangle.list);
    d.e.set<int32_t>("mappingmode", mapping);
    ASSERT_EQ(d.e.init(), 1);
    std::vector<GLfloat> buffer(1024);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    d.e.render(0);
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);
    // Token, count, then x y z r g b a s t q r per vertex: the first vertex's s is at 2 + 7.
    std::vector<float> s;
    for (int v = 0; v < 3; ++v) s.push_back(buffer[2 + 11 * v + 7]);
    std::sort(s.begin(), s.end());
    if (mapping == 3)
      EXPECT_EQ(s, (std::vector<float>{0, 0.25f, 1}));
    else
      EXPECT_EQ(s, (std::vector<float>{0.75f, 0.75f, 0.75f}));
    glDisable(GL_TEXTURE_2D);
  }
}

}  // namespace
