// The scene context through mainfx's exports, on real OpenGL: scene files written by the
// test are drawn by "q3dscene" and read back as pixels and matrices; "q3dfindobject"
// follows an animated helper.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/libs/scene/scene_samples.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using namespace scenetest;
using fxtest::EffectHarness;
using fxtest::Pixel;

class SceneContext : public fxtest::GLTest {};

// A square of half-size `half` in the plane z = `z`, facing +z, as one triangle-list group.
std::unique_ptr<SceneMesh> Square(int32_t id, float half, float z, int32_t material) {
  auto m = std::make_unique<SceneMesh>();
  m->id = id;
  m->name = "square" + std::to_string(id);
  const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners)
    m->vertices.insert(m->vertices.end(),
                       {c[0] * half, c[1] * half, z, 0, 0, 1, (c[0] + 1) / 2, (c[1] + 1) / 2});
  for (int32_t i = 0; i < 6; ++i) m->indices.push_back(i);
  m->vertexCount = m->indexCount = 6;
  m->groups.push_back({kTriangleList, material, 0, 6});
  return m;
}

std::unique_ptr<SceneMaterial> Paint(int32_t id, float r, float g, float b) {
  auto m = Material(id);
  m->ambient[0] = m->ambient[1] = m->ambient[2] = 0;
  m->diffuse[0] = r, m->diffuse[1] = g, m->diffuse[2] = b, m->diffuse[3] = 1;
  return m;
}

// The stage most tests use: a red unit square at the origin (mesh 1), a point light above
// it (id 5), camera 1 straight above at height 5 (id 10, no target) and camera 2 at
// (0, -6, 3) looking at a target at the origin (ids 11 and 12).
std::vector<uint8_t> Stage() {
  FileBuilder f;
  f.add(Paint(0, 1, 0, 0));
  f.add(Square(1, 1, 0, 0));
  f.add(Transform(1));
  f.add(Light(5));
  f.add(Transform(5, 0, 0, 3));
  f.add(Camera(10));
  f.add(Transform(10, 0, 0, 5));
  f.add(Camera(11, 12));
  f.add(Transform(11, 0, -6, 3));
  auto target = std::make_unique<SceneTarget>();
  target->id = 12;
  f.add(std::move(target));
  f.add(Transform(12));
  return f.bytes();
}

// A q3dscene on a scene file, with its contexts bound.
struct SceneEffect {
  explicit SceneEffect(const std::vector<uint8_t>& file, const char* type = "static",
                       const char* table = "1 0")
      : bytes(file), e(fxtest::Mainfx(), "q3dscene") {
    e.bindDefaults();
    e.set<FxResource>(
        "scene", {"test.scene", int32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data()});
    e.set<int32_t>("cameratype", std::string(type) == "dynamic" ? 1 : 0);
    e.setText("cameraswitch", table);
    e.bindContexts();
  }
  Scene* scene() const { return static_cast<Scene*>(e.thisContext()->value); }
  // Render and postRender; `during` runs between them, as children would.
  template <class F>
  void frame(float t, F during) {
    ASSERT_EQ(e.render(t), 1);
    during();
    e.postRender();
  }
  void frame(float t) {
    frame(t, [] {});
  }
  std::vector<uint8_t> bytes;
  EffectHarness e;
};

std::vector<float> Matrix(GLenum which) {
  std::vector<float> m(16);
  glGetFloatv(which, m.data());
  return m;
}

// m times (x, y, z, 1), OpenGL's column-major order.
std::vector<double> Apply(const std::vector<float>& m, double x, double y, double z) {
  std::vector<double> out(4);
  for (int r = 0; r < 4; ++r)
    out[size_t(r)] =
        m[size_t(r)] * x + m[size_t(4 + r)] * y + m[size_t(8 + r)] * z + m[size_t(12 + r)];
  return out;
}

bool IsRed(const Pixel& p) { return p.r > 100 && p.g < 40 && p.b < 40; }
bool IsBlack(const Pixel& p) { return p.r < 8 && p.g < 8 && p.b < 8; }

// ---- Cameras ------------------------------------------------------------------------------------

TEST_F(SceneContext, EachCameraShowsTheLitSquareItsOwnWay) {
  SceneEffect s(Stage());
  int32_t& active = s.e.set<int32_t>("activecamera", 1);
  ASSERT_EQ(s.e.init(), 1);
  ASSERT_NE(s.scene(), nullptr);

  // Camera 1: the view is its transform's inverse, the projection 0.75 x 60 degrees at 4:3.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  s.frame(0, [] {
    const std::vector<float> view = Matrix(GL_MODELVIEW_MATRIX),
                             projection = Matrix(GL_PROJECTION_MATRIX);
    const std::vector<float> expectedView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(view[size_t(i)], expectedView[size_t(i)], 1e-6) << "view " << i;
    const double f = 1 / std::tan(45.0 / 2 * M_PI / 180), n = 0.5, far = 500;
    EXPECT_NEAR(projection[5], f, 1e-5);
    EXPECT_NEAR(projection[0], f / (4.0 / 3.0), 1e-5);
    EXPECT_NEAR(projection[10], -(far + n) / (far - n), 1e-5);
    EXPECT_NEAR(projection[14], -2 * far * n / (far - n), 1e-4);
    EXPECT_EQ(projection[11], -1);
  });
  // The square fills the middle half of the picture, lit red; the light's white marker
  // sits right in the middle.
  EXPECT_PRED1(IsRed, pixelAt(32, 20));
  EXPECT_PRED1(IsRed, pixelAt(20, 32));
  EXPECT_PRED1(IsBlack, pixelAt(32, 4));
  const Pixel marker = pixelAt(32, 32);
  EXPECT_GT(std::min({marker.r, marker.g, marker.b}), 240);

  // Camera 2 looks at its target from low in front: the square is foreshortened.
  active = 2;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  s.frame(0, [] {
    const std::vector<float> view = Matrix(GL_MODELVIEW_MATRIX);
    const std::vector<double> eye = Apply(view, 0, -6, 3), target = Apply(view, 0, 0, 0),
                              up = Apply(view, 0, 0, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(eye[size_t(k)], 0, 1e-5);
    EXPECT_NEAR(target[0], 0, 1e-5);
    EXPECT_NEAR(target[1], 0, 1e-5);
    EXPECT_NEAR(target[2], -std::sqrt(45.0), 1e-5);
    EXPECT_GT(up[1] - target[1], 0);  // the scene's z is up on the screen
  });
  EXPECT_PRED1(IsRed, pixelAt(32, 30));
  EXPECT_PRED1(IsBlack, pixelAt(32, 20));
  EXPECT_PRED1(IsBlack, pixelAt(32, 44));
}

// A cube of half-size 1 around the origin (mesh 1, material 0), its twelve triangles facing out.
std::unique_ptr<SceneMesh> Cube() {
  auto m = std::make_unique<SceneMesh>();
  m->id = 1;
  m->name = "cube";
  for (int axis = 0; axis < 3; ++axis) {
    for (const float side : {-1.0f, 1.0f}) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
      for (const auto& c : corners) {
        float p[3], n[3] = {0, 0, 0};
        p[axis] = side, p[u] = c[0] * side, p[v] = c[1];
        n[axis] = side;
        m->vertices.insert(m->vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2], 0, 0});
      }
    }
  }
  m->vertexCount = m->indexCount = 36;
  for (int32_t i = 0; i < 36; ++i) m->indices.push_back(i);
  m->groups.push_back({kTriangleList, 0, 0, 36});
  return m;
}

// Cameras turned a quarter turn (side views, views from above and below) look where their
// placement says: the cube they face sits in the middle of a 320 x 240 picture. Their view is
// the exact inverse of their placement, not one that rounding near-zero pivots threw off.
TEST(SceneCameras, QuarterTurnedCamerasFaceTheCube) {
  fxtest::GLContext gl(320, 240);
  ASSERT_TRUE(gl.ok()) << gl.error();
  struct Case {
    const char* what;
    float axis[3];
    float degrees;
    float position[3];
  } cases[] = {
      {"turned 90 degrees about x, 6 units along +y", {1, 0, 0}, 90, {0, 6, 0}},
      {"turned -90 degrees about x, 8 units along -y", {1, 0, 0}, -90, {0, -8, 0}},
      {"turned 90 degrees about y, 10 units along -x", {0, 1, 0}, 90, {-10, 0, 0}},
      {"turned -90 degrees about y, 6 units along +x", {0, 1, 0}, -90, {6, 0, 0}},
      {"turned 180 degrees about x, 6 units below", {1, 0, 0}, 180, {0, 0, -6}},
      {"not turned, 10 units above", {0, 0, 1}, 0, {0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileBuilder f;
    f.add(Paint(0, 1, 0, 0));
    f.add(Cube());
    f.add(Transform(1));
    f.add(Camera(10));
    auto& placement = f.add(Transform(10, c.position[0], c.position[1], c.position[2]));
    const double half = c.degrees * M_PI / 360;
    for (int k = 0; k < 3; ++k) placement.rotation[k] = float(c.axis[k] * std::sin(half));
    placement.rotation[3] = float(std::cos(half));
    SceneEffect s(f.bytes());
    s.e.set<int32_t>("activecamera", 1);
    ASSERT_EQ(s.e.init(), 1);
    glViewport(0, 0, 320, 240);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.frame(0);
    const std::vector<Pixel> picture = fxtest::ReadPixels(320, 240);
    double sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (IsRed(picture[size_t(y * 320 + x)])) sumX += x + 0.5, sumY += y + 0.5, ++count;
    ASSERT_GT(count, 100) << "the cube is not in the picture";
    EXPECT_NEAR(sumX / count, 160, 2);
    EXPECT_NEAR(sumY / count, 120, 2);
  }
}

TEST_F(SceneContext, CameraNumberChoosesTheView) {
  // 0 applies no camera at all: the model-view matrix stays as the frame found it. A
  // number beyond the cameras loads the identity view and applies no camera.
  struct Case {
    int32_t camera;
    float expectedZ;  // where the view puts the origin
  };
  for (const Case c : {Case{0, -2}, Case{1, -5}, Case{3, 0}, Case{-1, 0}}) {
    SCOPED_TRACE("camera " + std::to_string(c.camera));
    SceneEffect s(Stage());
    s.e.set<int32_t>("activecamera", c.camera);
    ASSERT_EQ(s.e.init(), 1);
    resetState();
    glTranslatef(0, 0, -2);
    s.frame(
        0, [&] { EXPECT_NEAR(Apply(Matrix(GL_MODELVIEW_MATRIX), 0, 0, 0)[2], c.expectedZ, 1e-6); });
  }
}

// Which camera the view of the current frame belongs to: 1, 2, or 0 for none.
int ViewCamera() {
  const std::vector<double> origin = Apply(Matrix(GL_MODELVIEW_MATRIX), 0, 0, 0);
  if (std::abs(origin[2] + 5) < 1e-4 && std::abs(origin[1]) < 1e-4) return 1;
  if (std::abs(origin[2] + std::sqrt(45.0)) < 1e-4) return 2;
  if (std::abs(origin[2]) < 1e-6) return 0;
  return -1;
}

TEST_F(SceneContext, DynamicModeFollowsTheSwitchTable) {
  struct Step {
    float time;
    int camera;
  };
  struct Case {
    const char* table;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // The default table never switches: no scene camera.
      {"1 0", {{0, 0}, {5, 0}, {100, 0}}},
      // Entry i's time hands over to entry i + 1's camera; the first entry's camera is
      // never chosen, and until the first switch there is no camera.
      {"1 5 2 10 3 0", {{4, 0}, {5, 0}, {6, 2}, {9, 2}, {11, 0}, {50, 0}}},
      {"2 1 1 2 2 3", {{0.5, 0}, {1.5, 1}, {2.5, 2}, {3.5, 2}, {99, 2}}},
      // A time of 0 or below stops the table; a camera without a time gets time 0.
      {"1 1 2 -1 1 5", {{2, 2}, {10, 2}}},
      {"1 1 2", {{2, 2}, {3, 2}}},
      // At most one step per frame, catching up frame by frame.
      {"1 1 2 2 1 3 2 0", {{10, 2}, {10, 1}, {10, 2}, {10, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    SceneEffect s(Stage(), "dynamic", c.table);
    s.e.set<int32_t>("activecamera", 1);  // ignored in dynamic mode
    ASSERT_EQ(s.e.init(), 1);
    for (const Step& step : c.steps) {
      resetState();
      s.frame(step.time, [&] { EXPECT_EQ(ViewCamera(), step.camera) << "at " << step.time; });
    }
  }
}

TEST_F(SceneContext, LongSwitchTablesAreReadWhole) {
  // Twenty pairs, alternating cameras 1 and 2 every tenth of a second: the table is
  // walked to its last entry and stops there.
  std::string table;
  for (int i = 0; i < 20; ++i)
    table += std::to_string(i % 2 + 1) + " " + std::to_string(0.1 * (i + 1)) + " ";
  SceneEffect s(Stage(), "dynamic", table.c_str());
  ASSERT_EQ(s.e.init(), 1);
  std::vector<int> seen;
  for (int frame = 0; frame < 22; ++frame) {
    resetState();
    s.frame(0.1f * float(frame) + 0.05f, [&] { seen.push_back(ViewCamera()); });
  }
  for (int frame = 0; frame < 22; ++frame)
    EXPECT_EQ(seen[size_t(frame)], frame == 0 ? 0 : std::min(frame, 19) % 2 + 1)
        << "frame " << frame;
}

// ---- Helpers and q3dfindobject ------------------------------------------------------------------

TEST_F(SceneContext, FindObjectFollowsAnAnimatedHelper) {
  FileBuilder f;
  f.add(Helper(20, "Decoy"));
  f.add(Transform(20, 9, 9, 9));
  f.add(Helper(21, "PARTICLE"));  // the default name in another case
  f.add(Transform(21));
  f.add(Controller(21, {{0, 0, 0, 0, 0, 0, 1},
                        {1, 2, 3, 0, 0, 0, 1},
                        {2, 4, 6, 0, 0, 0, 1},
                        {3, 6, 9, 0, 0, 0, 1}}));
  f.add(Helper(22, "particle"));  // a later helper of the same name never wins
  f.add(Transform(22, 7, 7, 7));
  SceneEffect s(f.bytes());
  s.e.set<float>("timescale", 1 / 1.2f);  // scene seconds = render seconds; keys every second
  ASSERT_EQ(s.e.init(), 1);

  EffectHarness find(fxtest::Mainfx(), "q3dfindobject");
  find.bindDefaults();
  FxVector& position = find.get<FxVector>("position", {-1, -1, -1});
  find.bind(FX_BIND_PARENT_CONTEXT, 0, s.e.thisContext());
  ASSERT_EQ(find.init(), 1);
  for (const float t : {1.0f, 2.0f}) {
    s.frame(t, [&] { EXPECT_EQ(find.render(t), 1); });
    EXPECT_NEAR(position.x, t, 1e-4) << "at " << t;
    EXPECT_NEAR(position.y, 2 * t, 1e-4);
    EXPECT_NEAR(position.z, 3 * t, 1e-4);
  }

  // A name no helper has leaves the output as it was.
  EffectHarness missing(fxtest::Mainfx(), "q3dfindobject");
  missing.setText("name", "nothing");
  FxVector& untouched = missing.get<FxVector>("position", {5, 5, 5});
  missing.bind(FX_BIND_PARENT_CONTEXT, 0, s.e.thisContext());
  ASSERT_EQ(missing.init(), 1);
  EXPECT_EQ(missing.render(1), 1);
  EXPECT_EQ(untouched.x, 5);
  EXPECT_EQ(untouched.z, 5);
}

// ---- Display lists, reloading and empty resources -----------------------------------------------

TEST_F(SceneContext, MeshesCompileOnceAndReloadingReleasesTheOldScene) {
  FileBuilder f;
  f.add(Paint(0, 1, 0, 0));
  f.add(Texture(3, 2, 2, 4));
  auto& textured = f.add(Paint(1, 1, 1, 1));
  auto map = std::make_unique<SceneMap>();
  map->kind = kMapBase, map->textureId = 3;
  textured.maps.push_back(map.get());
  f.add(Square(1, 1, 0, 0));
  f.add(Transform(1));
  f.add(Square(2, 0.2f, 0.5f, 1));
  f.add(Transform(2, 5, 5, 0));
  f.add(Camera(10));
  f.add(Transform(10, 0, 0, 5));
  SceneEffect s(f.bytes());
  ASSERT_EQ(s.e.init(), 1);
  const Scene* scene = s.scene();
  ASSERT_EQ(scene->meshes.size(), 2u);
  // init compiled both lists, without a camera and without drawing to the frame.
  std::vector<GLuint> lists;
  for (const SceneMesh* m : scene->meshes) {
    ASSERT_NE(m->displayList, -1);
    lists.push_back(GLuint(m->displayList));
  }
  const GLuint texture = GLuint(scene->texture(3)->glName);
  for (int i = 0; i < 5; ++i) s.frame(float(i));
  for (size_t i = 0; i < lists.size(); ++i)
    EXPECT_EQ(scene->meshes[i]->displayList, int32_t(lists[i]));
  // No list was made in between: the next free name follows the scene's.
  const GLuint next = glGenLists(1);
  EXPECT_EQ(next, *std::max_element(lists.begin(), lists.end()) + 1);
  glDeleteLists(next, 1);
  EXPECT_PRED1(IsRed, pixelAt(32, 20));

  // A new file: the old lists and texture are gone; the new mesh compiles in the first
  // frame (which shows nothing of it) and is drawn from the second.
  FileBuilder g;
  g.add(Paint(0, 0, 0, 1));
  g.add(Square(1, 1, 0, 0));
  g.add(Transform(1));
  g.add(Camera(10));
  g.add(Transform(10, 0, 0, 5));
  const std::vector<uint8_t> blue = g.bytes();
  s.e.set<FxResource>("scene", {"blue.scene", int32_t(blue.size()), blue.data()});
  ASSERT_NE(s.scene(), nullptr);
  for (GLuint list : lists) EXPECT_FALSE(glIsList(list)) << list;
  EXPECT_FALSE(glIsTexture(texture));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  s.frame(0);
  EXPECT_PRED1(IsBlack, pixelAt(32, 20));
  s.frame(0);
  const Pixel p = pixelAt(32, 20);
  EXPECT_GT(p.b, 200);
  EXPECT_LT(p.r, 20);

  // A binding without data: no scene, nothing drawn, q3dfindobject below gives 0.
  s.e.set<FxResource>("scene", {"none", 0, nullptr});
  EXPECT_EQ(s.scene(), nullptr);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  s.frame(1);
  EXPECT_PRED1(IsBlack, pixelAt(32, 20));
  EffectHarness find(fxtest::Mainfx(), "q3dfindobject");
  find.bindDefaults();
  find.get<FxVector>("position");
  find.bind(FX_BIND_PARENT_CONTEXT, 0, s.e.thisContext());
  ASSERT_EQ(find.init(), 1);
  EXPECT_EQ(find.render(1), 0);
}

TEST_F(SceneContext, ResourceWithoutDataPublishesNothing) {
  SceneEffect s({});
  s.e.thisContext()->value = &s;  // so that "not written" shows
  ASSERT_EQ(s.e.init(), 1);
  EXPECT_EQ(s.e.thisContext()->value, &s);
  s.frame(0);
}

// ---- Materials and lights -----------------------------------------------------------------------

TEST_F(SceneContext, MaterialsReflectionOnlyWithoutDepthTestAndOtherPrimitivesUndrawn) {
  // A red square in front (mesh 1) and a larger green one behind it (mesh 2), whose
  // material has only a reflection map of a white texture: drawn later, it covers the
  // red one although it lies behind.
  FileBuilder f;
  f.add(Paint(0, 1, 0, 0));
  auto& shiny = f.add(Paint(1, 0, 1, 0));
  auto white = Texture(3, 1, 1, 4);
  white->pixels = {255, 255, 255, 255};
  f.add(std::move(white));
  auto map = std::make_unique<SceneMap>();
  map->kind = kMapReflection, map->textureId = 3;
  shiny.maps.push_back(map.get());
  f.add(Square(1, 0.5f, 1, 0));
  f.add(Transform(1));
  f.add(Square(2, 1.5f, 0, 1));
  f.add(Transform(2));
  // Last, a group of another primitive: its blue material is applied, nothing is drawn.
  f.add(Paint(2, 0, 0, 1));
  auto& other = f.add(Square(3, 2, 2, 2));
  other.groups[0].primitive = 0;
  f.add(Transform(3));
  f.add(Camera(10));
  f.add(Transform(10, 0, 0, 5));
  SceneEffect s(f.bytes());
  ASSERT_EQ(s.e.init(), 1);
  EXPECT_FALSE(s.scene()->material(0)->noDepthTest);
  EXPECT_TRUE(s.scene()->material(1)->noDepthTest);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  s.frame(0, [] {
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[2], 1);
    EXPECT_EQ(colour[1], 0);
  });
  const Pixel middle = pixelAt(32, 32);
  EXPECT_GT(middle.g, 200);
  EXPECT_LT(middle.r, 20);
  EXPECT_LT(middle.b, 20);
}

// A square in front (mesh 1, drawn first by id) over a red one behind it (mesh 2), seen from
// above: a cut-out material is not drawn where its alpha is under the cut-off, and a blended one
// is drawn after the red square, over it, whatever the mesh order.
TEST_F(SceneContext, CutOutAndBlendedMaterials) {
  const struct {
    const char* what;
    int32_t mode;
    float alpha, cutoff;
    int r, g, b;  // the middle pixel
  } cases[] = {
      {"opaque green", kAlphaOpaque, 0.2f, 0.5f, 0, 255, 0},
      {"green cut out (alpha 0.2 under 0.3)", kAlphaMask, 0.2f, 0.3f, 255, 0, 0},
      {"green kept (alpha 0.2 over 0.1)", kAlphaMask, 0.2f, 0.1f, 0, 255, 0},
      {"half blue glass over red", kAlphaBlend, 0.5f, 0.5f, 128, 0, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileBuilder f;
    f.add(Paint(0, 1, 0, 0));
    auto& front = f.add(Paint(1, 0, c.mode == kAlphaBlend ? 0 : 1, c.mode == kAlphaBlend ? 1 : 0));
    front.diffuse[3] = c.alpha;
    front.alphaMode = c.mode, front.alphaCutoff = c.cutoff;
    // As converted models have it: the colour's alpha as the opacity too.
    if (c.mode != kAlphaOpaque) front.opacity = c.alpha;
    f.add(Square(1, 0.5f, 1, 1));
    f.add(Transform(1));
    f.add(Square(2, 1.5f, 0, 0));
    f.add(Transform(2));
    f.add(Camera(10));
    f.add(Transform(10, 0, 0, 5));
    SceneEffect s(f.bytes());
    ASSERT_EQ(s.e.init(), 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.frame(0);
    const Pixel middle = pixelAt(32, 32);
    EXPECT_NEAR(middle.r, c.r, 3);
    EXPECT_NEAR(middle.g, c.g, 3);
    EXPECT_NEAR(middle.b, c.b, 3);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
}

TEST_F(SceneContext, SpotLightsKeepTheirCone) {
  FileBuilder f;
  f.add(Paint(0, 1, 1, 1));
  f.add(Square(1, 2, 0, 0));
  f.add(Transform(1));
  f.add(Light(5));  // GL_LIGHT0, all around
  f.add(Transform(5, 0, 0, 3));
  auto spot = Light(6);  // GL_LIGHT1, a 30-degree hotspot pointing down
  spot->spot = 1;
  spot->hotspot = 30;
  f.add(std::move(spot));
  f.add(Transform(6, 0, 0, 3));
  f.add(Camera(10));
  f.add(Transform(10, 0, 0, 5));
  SceneEffect s(f.bytes());
  ASSERT_EQ(s.e.init(), 1);
  s.frame(0, [] {
    GLfloat cutoff = 0, direction[4] = {0, 0, 0, 0};
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_EQ(cutoff, 180);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_EQ(cutoff, 15);
    glGetLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction);
    EXPECT_NEAR(direction[2], -1, 1e-6);  // down the scene's z, seen by the camera above
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  });
  // Everything the frame changed is put back.
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

}  // namespace
