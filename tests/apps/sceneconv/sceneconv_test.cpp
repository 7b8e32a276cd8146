// sceneconv on small files the test writes: a glTF cube with a camera and an animated
// node, an OBJ cube with a material and a texture, --info, and the list of what a
// file holds that the scene cannot carry.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/scene/loader.h"
#include "vintra/math3d.h"

namespace {

namespace fs = std::filesystem;
using namespace scenefile;

struct ToolRun {
  int status;
  std::string out, err;
};

class SceneConv : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("sceneconv_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  ToolRun run(const std::string& args) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string command = std::string(FX_BUILD_DIR) + "/bin/sceneconv " + args + " >" +
                                out.string() + " 2>" + err.string();
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(out), read(err)};
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 public:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  LoadResult load(const std::string& name, Scene& scene) {
    const std::string text = read(dir / name);
    bytes = std::vector<uint8_t>(text.begin(), text.end());
    return LoadScene(bytes.data(), bytes.size(), scene);
  }

  fs::path dir;
  std::vector<uint8_t> bytes;
};

std::string Base64(const std::vector<uint8_t>& data) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = uint32_t(data[i]) << 16;
    if (i + 1 < data.size()) v |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= data[i + 2];
    out += k[v >> 18 & 63];
    out += k[v >> 12 & 63];
    out += i + 1 < data.size() ? k[v >> 6 & 63] : '=';
    out += i + 2 < data.size() ? k[v & 63] : '=';
  }
  return out;
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, const std::vector<T>& values) {
  const auto* p = reinterpret_cast<const uint8_t*>(values.data());
  bytes.insert(bytes.end(), p, p + values.size() * sizeof(T));
}

// The 36 corners of a cube from -1 to 1, two triangles a face, counter-clockwise outside.
std::vector<float> CubeTriangles() {
  std::vector<float> out;
  const int faces[6][4][3] = {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
                              {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
                              {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
                              {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
                              {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                              {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}};
  for (const auto& f : faces)
    for (int c : {0, 1, 2, 0, 2, 3})
      for (int k = 0; k < 3; ++k) out.push_back(float(f[c][k]));
  return out;
}

// A cube turned a quarter about z, a camera at (0, 0, 10) with a vertical angle of 0.8
// radians, and a node "Mover" that moves from (0, 0, 0) at 0 s to (4, 0, 0) at 2 s.
std::string CubeGltf() {
  std::vector<uint8_t> buffer;
  Append(buffer, CubeTriangles());                       // 432 bytes of positions
  Append(buffer, std::vector<float>{0, 2});              // 8 bytes of key times
  Append(buffer, std::vector<float>{0, 0, 0, 4, 0, 0});  // 24 bytes of translations
  const float h = float(std::sqrt(0.5));
  return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1, 2]}],
  "nodes": [
    {"name": "Cube", "mesh": 0, "rotation": [0, 0, )" +
         std::to_string(h) + ", " + std::to_string(h) + R"(]},
    {"name": "Camera", "camera": 0, "translation": [0, 0, 10]},
    {"name": "Mover"}
  ],
  "meshes": [{"name": "Cube", "primitives": [{"attributes": {"POSITION": 0}}]}],
  "cameras": [{"type": "perspective", "perspective": {"yfov": 0.8, "aspectRatio": 1.5, "znear": 0.5, "zfar": 200}}],
  "animations": [{"channels": [{"sampler": 0, "target": {"node": 2, "path": "translation"}}],
                  "samplers": [{"input": 1, "output": 2, "interpolation": "LINEAR"}]}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 36, "type": "VEC3", "min": [-1, -1, -1], "max": [1, 1, 1]},
    {"bufferView": 1, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [2]},
    {"bufferView": 2, "componentType": 5126, "count": 2, "type": "VEC3"}
  ],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 432},
    {"buffer": 0, "byteOffset": 432, "byteLength": 8},
    {"buffer": 0, "byteOffset": 440, "byteLength": 24}
  ],
  "buffers": [{"byteLength": 464, "uri": "data:application/octet-stream;base64,)" +
         Base64(buffer) + R"("}]
})";
}

const SceneObject* Named(const Scene& scene, uint32_t type, const std::string& name) {
  for (const SceneObject* o : scene.topLevel)
    if (o->type == type && o->name == name) return o;
  return nullptr;
}

TEST_F(SceneConv, GltfCubeCameraAndAnimatedNode) {
  write("cube.gltf", CubeGltf());
  const ToolRun r = run((dir / "cube.gltf").string() + " " + (dir / "cube.scene").string());
  ASSERT_EQ(r.status, 0) << r.err;
  Scene scene;
  LoadResult loaded = load("cube.scene", scene);
  ASSERT_TRUE(loaded.ok()) << loaded.message;

  ASSERT_EQ(scene.meshes.size(), 1u);
  const SceneMesh& cube = *scene.meshes[0];
  EXPECT_EQ(cube.name, "Cube");
  EXPECT_EQ(cube.vertexCount, 36);
  EXPECT_EQ(cube.indexCount, 36);
  EXPECT_EQ(cube.vertexFormat, kVertexPosition | kVertexNormal);
  ASSERT_EQ(cube.groups.size(), 1u);
  EXPECT_EQ(cube.groups[0].end, 36u);
  // The mesh keeps its own coordinates; its node's quarter turn is in its transform.
  EXPECT_NEAR(cube.vertex(0)[0], 1, 1e-6);
  EXPECT_NEAR(cube.vertex(0)[1], -1, 1e-6);
  EXPECT_NEAR(cube.vertex(0)[3], 1, 1e-5);  // the generated normal of the +x face
  const SceneTransform* placed = scene.transform(cube.id);
  ASSERT_NE(placed, nullptr);
  // Drawn through the quaternion-to-matrix helper, the stored rotation turns x into y.
  fx::Quat q{placed->rotation[0], placed->rotation[1], placed->rotation[2], placed->rotation[3]};
  fx::Matrix4 m;
  fx::QuatToMatrix(m, q);
  fx::Vec3 x{1, 0, 0};
  fx::TransformPoint(x, x, m);
  EXPECT_NEAR(x.x, 0, 1e-5);
  EXPECT_NEAR(x.y, 1, 1e-5);

  ASSERT_EQ(scene.cameras.size(), 1u);
  const SceneCamera& camera = *scene.cameras[0];
  EXPECT_EQ(camera.targetId, -1);
  EXPECT_NEAR(camera.fieldOfView * 0.75, 0.8 * 180 / M_PI, 0.01);  // drawn with 0.75 x fov
  EXPECT_FLOAT_EQ(camera.nearClip, 0.5f);
  EXPECT_FLOAT_EQ(camera.farClip, 200);
  EXPECT_FLOAT_EQ(scene.transform(camera.id)->position[2], 10);

  const auto* mover = static_cast<const SceneDummy*>(Named(scene, kHelperChunk, "Mover"));
  ASSERT_NE(mover, nullptr);
  ASSERT_EQ(scene.controllers.size(), 1u);
  const SceneController& track = *scene.controllers[0];
  EXPECT_EQ(track.transformId, mover->id);
  EXPECT_EQ(track.sampleCount, 21);  // 0 .. 2 s every 0.1 s
  ASSERT_EQ(track.positionKeys.size(), 21u);
  struct At {
    size_t key;
    float time, x;
  };
  for (const At a : {At{5, 0.5f, 1}, At{15, 1.5f, 3}}) {
    EXPECT_NEAR(track.positionKeys[a.key].time, a.time, 1e-6);
    EXPECT_NEAR(track.positionKeys[a.key].value[0], a.x, 1e-5) << "at " << a.time;
    EXPECT_NEAR(track.positionKeys[a.key].value[1], 0, 1e-6);
  }
  // The spline track between the samples.
  for (const At a : {At{0, 0.55f, 1.1f}, At{0, 1.25f, 2.5f}}) {
    float position[3], rotation[4];
    ASSERT_TRUE(track.evaluate(a.time, position, rotation));
    EXPECT_NEAR(position[0], a.x, 1e-5) << "at " << a.time;
    EXPECT_NEAR(rotation[3], 1, 1e-6);
  }
  EXPECT_EQ(r.err, "");  // nothing left out

  const ToolRun info = run("--info " + (dir / "cube.scene").string());
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(
      info.out.find("meshes 1, cameras 1, lights 2, helpers 1, targets 0, materials 1, textures 0, "
                    "transforms 5, controllers 1"),
      std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("mesh 0 \"Cube\": 36 vertices, 36 indices, 1 groups"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("controller 2: transform 2, 21 samples every 1, track 0 .. 2"),
            std::string::npos)
      << info.out;
}

// An OBJ cube with one line, material "red" (half transparent) and a 2 x 2 texture.
void WriteObjCube(SceneConv& t) {
  std::string obj = "mtllib cube.mtl\n";
  const std::vector<float> corners = CubeTriangles();
  for (size_t i = 0; i < corners.size(); i += 3)
    obj += "v " + std::to_string(corners[i]) + " " + std::to_string(corners[i + 1]) + " " +
           std::to_string(corners[i + 2]) + "\n";
  obj += "vt 0 0\nvt 1 0\nvt 1 1\n";
  obj += "usemtl red\n";
  for (int f = 0; f < 12; ++f)
    obj += "f " + std::to_string(3 * f + 1) + "/1 " + std::to_string(3 * f + 2) + "/2 " +
           std::to_string(3 * f + 3) + "/3\n";
  obj += "l 1 2\n";
  t.write("cube.obj", obj);
  t.write("cube.mtl", "newmtl red\nKd 1 0 0\nKa 0.1 0.1 0.1\nd 0.5\nmap_Kd checker.ppm\n");
  // 2 x 2 pixels: top row red, green; bottom row blue, white.
  t.write("checker.ppm",
          std::string("P6\n2 2\n255\n") + std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff", 12));
}

TEST_F(SceneConv, ObjCubeWithMaterialTextureAndUnsupportedLines) {
  WriteObjCube(*this);
  const ToolRun r = run((dir / "cube.obj").string() + " " + (dir / "cube.scene").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("sceneconv: unsupported: points and lines of mesh"), std::string::npos)
      << r.err;
  Scene scene;
  LoadResult loaded = load("cube.scene", scene);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  ASSERT_EQ(scene.meshes.size(), 1u);
  const SceneMesh& cube = *scene.meshes[0];
  EXPECT_EQ(cube.vertexCount, 36);
  EXPECT_EQ(cube.vertexFormat, kVertexPosition | kVertexNormal | kVertexTexCoord);
  EXPECT_EQ(cube.vertex(1)[6], 1);  // second corner of the first face: vt 1 0
  EXPECT_EQ(cube.vertex(1)[7], 0);

  const SceneMaterial* red = nullptr;
  for (const SceneMaterial* m : scene.materials)
    if (m && m->name == "red") red = m;
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(cube.groups[0].materialId, red->id);
  EXPECT_EQ(red->diffuse[0], 1);
  EXPECT_EQ(red->diffuse[1], 0);
  EXPECT_EQ(red->opacity, 0.5f);
  ASSERT_EQ(red->maps.size(), 1u);
  EXPECT_EQ(red->maps[0]->kind, kMapBase);
  const SceneTexture* checker = scene.texture(red->maps[0]->textureId);
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(checker->width, 2);
  EXPECT_EQ(checker->bytesPerPixel, 4);
  // Row 0 of the texture is the picture's bottom row (blue, white).
  const std::vector<uint8_t> expected = {0,   0, 255, 255, 255, 255, 255, 255,
                                         255, 0, 0,   255, 0,   255, 0,   255};
  EXPECT_EQ(checker->pixels, expected);
}

TEST_F(SceneConv, ReflectionMapsByMaterialName) {
  WriteObjCube(*this);
  write("sky.ppm", std::string("P6\n1 1\n255\n") + std::string("\x10\x20\x30", 3));
  const std::string files = (dir / "cube.obj").string() + " " + (dir / "cube.scene").string();
  ToolRun r = run("--reflection red=" + (dir / "sky.ppm").string() + " " + files);
  ASSERT_EQ(r.status, 0) << r.err;
  Scene scene;
  LoadResult loaded = load("cube.scene", scene);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  const SceneMaterial* red = scene.materials[size_t(scene.meshes[0]->groups[0].materialId)];
  ASSERT_EQ(red->maps.size(), 2u);
  EXPECT_EQ(red->maps[0]->kind, kMapBase);
  EXPECT_EQ(red->maps[1]->kind, kMapReflection);
  const SceneTexture* sky = scene.texture(red->maps[1]->textureId);
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->pixels, (std::vector<uint8_t>{0x10, 0x20, 0x30, 255}));

  // A material the file lacks, an image that cannot be read, a malformed option.
  r = run("--reflection blue=" + (dir / "sky.ppm").string() + " " + files);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no material named 'blue'"), std::string::npos) << r.err;
  r = run("--reflection red=" + (dir / "none.ppm").string() + " " + files);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("reflection map"), std::string::npos) << r.err;
  EXPECT_EQ(run("--reflection red " + files).status, 2);
  EXPECT_EQ(run("--reflection =sky.ppm " + files).status, 2);
}

// A seed of the converter's fuzz target (fuzz/apps/sceneconv/seeds: a kind byte, then the
// file), written out as a model.
void WriteSeed(SceneConv& t, const std::string& seed, const std::string& name) {
  std::ifstream in(std::string(FX_TEST_DATA_DIR) + "/../fuzz/apps/sceneconv/seeds/" + seed,
                   std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 1u) << seed;
  t.write(name, bytes.substr(1));
}

// Two nodes share one glTF camera: each is a camera at its own place. Nine point lights: the
// first eight are kept, the ninth is named as left out.
TEST_F(SceneConv, EveryCameraNodeAndTheFirstEightLights) {
  WriteSeed(*this, "shared_camera_nine_lights.gltf", "shared.gltf");
  const ToolRun r = run((dir / "shared.gltf").string() + " " + (dir / "shared.scene").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.err,
      "sceneconv: unsupported: 1 light(s) after the first 8 (OpenGL offers 8): 'L8' left out\n");
  Scene scene;
  const LoadResult loaded = load("shared.scene", scene);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  ASSERT_EQ(scene.cameras.size(), 2u);
  struct Expected {
    const char* name;
    float x, z;
  };
  for (const Expected e : {Expected{"CamA", 0, 10}, Expected{"CamB", 10, 0}}) {
    const auto* camera = static_cast<const SceneCamera*>(Named(scene, kCameraChunk, e.name));
    ASSERT_NE(camera, nullptr) << e.name;
    EXPECT_NEAR(camera->fieldOfView * 0.75, 0.8 * 180 / M_PI, 0.01)
        << e.name;  // yfov 0.8, no aspect given
    EXPECT_FLOAT_EQ(scene.transform(camera->id)->position[0], e.x) << e.name;
    EXPECT_FLOAT_EQ(scene.transform(camera->id)->position[2], e.z) << e.name;
  }
  ASSERT_EQ(scene.lights.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(scene.lights[i]->name, "L" + std::to_string(i));
}

// COLLADA with cameras and a light but no mesh (the library calls such a scene incomplete and
// gives no error text): converted, each node's camera with the vertical angle the file gives.
TEST_F(SceneConv, ColladaCamerasAndLightsWithoutMeshes) {
  WriteSeed(*this, "cameras.dae", "cameras.dae");
  const ToolRun r = run((dir / "cameras.dae").string() + " " + (dir / "cameras.scene").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.err,
      "sceneconv: unsupported: the model has no meshes: its cameras, lights and nodes are converted\n");
  Scene scene;
  const LoadResult loaded = load("cameras.scene", scene);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  EXPECT_EQ(scene.meshes.size(), 0u);
  ASSERT_EQ(scene.cameras.size(), 3u);  // ViewA and ViewC share one camera
  ASSERT_EQ(scene.lights.size(), 1u);
  struct Expected {
    const char* name;
    float yfov, x, y, z;
  };
  for (const Expected e : {Expected{"n-a", 45, 0, 0, 10}, Expected{"n-b", 30, 10, 0, 0},
                           Expected{"n-c", 45, 0, 5, 5}}) {
    const auto* camera = static_cast<const SceneCamera*>(Named(scene, kCameraChunk, e.name));
    ASSERT_NE(camera, nullptr) << e.name;
    EXPECT_NEAR(camera->fieldOfView * 0.75, e.yfov, 0.01) << e.name;
    const SceneTransform* t = scene.transform(camera->id);
    EXPECT_FLOAT_EQ(t->position[0], e.x) << e.name;
    EXPECT_FLOAT_EQ(t->position[1], e.y) << e.name;
    EXPECT_FLOAT_EQ(t->position[2], e.z) << e.name;
  }
}

TEST_F(SceneConv, FailuresSayWhy) {
  write("junk.obj", "this is not a model\n");
  ToolRun r = run((dir / "missing.gltf").string() + " " + (dir / "out.scene").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("sceneconv: cannot read"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.scene"));

  write("broken.scene", std::string("\0\0\0\0HSEM\0\0\0\0\x10\0\0\0\x08\0\0\0", 20));
  r = run("--info " + (dir / "broken.scene").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "sceneconv: " + (dir / "broken.scene").string() +
          ": chunk 'HSEM' at byte 0: total size 8 is smaller than the header and its data size 16\n");
  EXPECT_EQ(run("--interval 0 a b").status, 2);
}

// Real files that the library refuses or reads as nothing to draw: each failure names the file
// and says why in words an author can act on.
TEST_F(SceneConv, ModelsWithoutSurfacesAndUnpaddedGlbSayWhy) {
  write("points.ply",
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n");
  write("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2 3\n");
  write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n");
  // A GLB whose JSON chunk is 45 bytes: the format pads chunks to a multiple of 4.
  const std::string json = R"({"asset":{"version":"2.0"},"scenes":[{}]}    )";
  ASSERT_EQ(json.size(), 45u);
  std::string glb = "glTF";
  for (uint32_t word : {2u, uint32_t(12 + 8 + json.size()), uint32_t(json.size())})
    glb.append(reinterpret_cast<const char*>(&word), 4);
  write("unpadded.glb", glb + "JSON" + json);
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"points.ply", ": the model has points but no faces: there is no surface to draw"},
      {"points.obj", ": the model has points but no faces: there is no surface to draw"},
      {"lines.obj", ": the model has lines but no faces: there is no surface to draw"},
      {"unpadded.glb", ": GLB: the JSON chunk is 45 bytes long, not a multiple of 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun r = run((dir / c.file).string() + " " + (dir / "out.scene").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sceneconv: cannot read " + (dir / c.file).string() + c.message),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.scene"));
  }
}

// Three squares side by side in one mesh, each with its own material: "Leaves" cut out (alpha
// mode MASK, cut-off 0.3), "Glass" see-through (BLEND) and "Stone" opaque (no mode). The node is
// scaled by `scale` and moved to `at` (x), as models in real units are.
std::string AlphaSquaresGltf(float scale, float at) {
  std::vector<uint8_t> buffer;
  for (int square = 0; square < 3; ++square) {
    const float x = float(square) * 2;
    Append(buffer, std::vector<float>{x, 0, 0, x + 1, 0, 0, x + 1, 1, 0, x, 0, 0, x + 1, 1, 0, x, 1,
                                      0});  // 72 bytes
  }
  std::string accessors, views, primitives;
  for (int square = 0; square < 3; ++square) {
    const std::string k = std::to_string(square), x = std::to_string(square * 2);
    const std::string x1 = std::to_string(square * 2 + 1);
    accessors += std::string(square ? "," : "") + R"({"bufferView": )" + k +
                 R"(, "componentType": 5126, "count": 6, "type": "VEC3", "min": [)" + x +
                 ", 0, 0], \"max\": [" + x1 + ", 1, 0]}";
    views += std::string(square ? "," : "") + R"({"buffer": 0, "byteOffset": )" +
             std::to_string(72 * square) + R"(, "byteLength": 72})";
    primitives += std::string(square ? "," : "") + R"({"attributes": {"POSITION": )" + k +
                  R"(}, "material": )" + k + "}";
  }
  return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Squares", "mesh": 0, "scale": [)" +
         std::to_string(scale) + ", " + std::to_string(scale) + ", " + std::to_string(scale) +
         R"(], "translation": [)" + std::to_string(at) + R"(, 0, 0]}],
  "meshes": [{"name": "Squares", "primitives": [)" +
         primitives + R"(]}],
  "materials": [
    {"name": "Leaves", "alphaMode": "MASK", "alphaCutoff": 0.3},
    {"name": "Glass", "alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.7, 1, 0.4]}},
    {"name": "Stone"}
  ],
  "accessors": [)" +
         accessors + R"(],
  "bufferViews": [)" +
         views + R"(],
  "buffers": [{"byteLength": 216, "uri": "data:application/octet-stream;base64,)" +
         Base64(buffer) + R"("}]
})";
}

// Alpha modes reach the scene file's materials, and --info names them.
TEST_F(SceneConv, GltfAlphaModesAreCarried) {
  write("squares.gltf", AlphaSquaresGltf(1, 0));
  const ToolRun r = run((dir / "squares.gltf").string() + " " + (dir / "out.scene").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Scene scene;
  ASSERT_TRUE(load("out.scene", scene).ok());
  const struct {
    const char* name;
    int32_t mode;
    float cutoff;
  } cases[] = {
      {"Leaves", kAlphaMask, 0.3f}, {"Glass", kAlphaBlend, 0.5f}, {"Stone", kAlphaOpaque, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* m = static_cast<const SceneMaterial*>(Named(scene, kMaterialChunk, c.name));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->alphaMode, c.mode);
    EXPECT_FLOAT_EQ(m->alphaCutoff, c.cutoff);
  }
  const ToolRun info = run("--info " + (dir / "out.scene").string());
  EXPECT_NE(info.out.find("\"Leaves\": diffuse 1 1 1 1, opacity 1, alpha mask 0.3, 0 maps"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("\"Glass\": diffuse 0.5 0.7 1 0.4, opacity 0.4, alpha blend, 0 maps"),
            std::string::npos)
      << info.out;
}

// A model 6 cm across far from the origin: --info gives its bounds and a hint; --fit 1 scales
// and centres it to a radius of 1 and records that; lights are added when the model has none
// unless --light none.
TEST_F(SceneConv, FitAndDefaultLights) {
  write("small.gltf", AlphaSquaresGltf(0.012f, 40));  // 5 x 1 units: 6 x 1.2 cm
  ToolRun r = run((dir / "small.gltf").string() + " " + (dir / "as_is.scene").string());
  ASSERT_EQ(r.status, 0) << r.err;
  ToolRun info = run("--info " + (dir / "as_is.scene").string());
  EXPECT_NE(info.out.find("bounds: 40 0 0 .. 40.06 0.012 0, centre 40.03 0.006 0, radius 0.0305"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("hint: the model is smaller than the 3D camera's near distance (the 3D "
                          "camera sees from 0.1 to 100 units away); convert it again with --fit 1"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("lights 2,"), std::string::npos) << info.out;

  r = run("--fit 1 --light none " + (dir / "small.gltf").string() + " " +
          (dir / "fitted.scene").string());
  ASSERT_EQ(r.status, 0) << r.err;
  info = run("--info " + (dir / "fitted.scene").string());
  EXPECT_NE(info.out.find("lights 0,"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("helper 0 \"sceneconv --fit 1: scale 32.68"), std::string::npos)
      << info.out;
  EXPECT_EQ(info.out.find("hint:"), std::string::npos) << info.out;
  Scene scene;
  ASSERT_TRUE(load("fitted.scene", scene).ok());
  ASSERT_EQ(scene.meshes.size(), 1u);
  const SceneMesh& mesh = *scene.meshes[0];
  const SceneTransform* at = scene.transform(mesh.id);
  ASSERT_NE(at, nullptr);
  float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
  for (int32_t v = 0; v < mesh.vertexCount; ++v)
    for (int k = 0; k < 3; ++k) {
      const float p = mesh.vertex(size_t(v))[k] + at->position[k];  // no rotation here
      low[k] = std::min(low[k], p), high[k] = std::max(high[k], p);
    }
  const float radius = 0.5f * std::sqrt((high[0] - low[0]) * (high[0] - low[0]) +
                                        (high[1] - low[1]) * (high[1] - low[1]));
  // Within what float positions near x = 40 hold, scaled 33 times.
  EXPECT_NEAR(radius, 1, 1e-3);
  EXPECT_NEAR(low[0] + high[0], 0, 1e-3);
  EXPECT_NEAR(low[1] + high[1], 0, 1e-3);

  EXPECT_EQ(run("--fit 0 a b").status, 2);
  EXPECT_EQ(run("--light some a b").status, 2);
}

}  // namespace
