// Writes the fuzz target's seed files with the scene writer: one scene with every
// object class, and a few small ones, into the directory given.
//
//   scene_fuzz_seeds DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libs/scene/writer.h"

namespace {

using namespace scenefile;

// Returns true only if the file opened, took each byte and closed without error. The bytes are
// taken out of the writer, so each writer is saved once.
bool Save(const std::string& path, ChunkWriter& w) {
  std::vector<uint8_t> bytes = w.take();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the condition so that the handle is released even after a short write,
  // and a flush that fails at close counts as a failure.
  return std::fclose(f) == 0 && ok;
}

void Put(ChunkWriter& w, const SceneObject& o) {
  std::string why;
  if (!WriteObject(w, o, why)) std::fprintf(stderr, "scene_fuzz_seeds: %s\n", why.c_str());
}

SceneTransform Transform(int32_t id) {
  SceneTransform t;
  t.id = id;
  t.position[0] = float(id);
  return t;
}

// Vertices are not shared: each triangle gets three of its own, at eight floats apiece, and the
// indices simply count up. Mesh(0, 2) has 6 vertices, 48 floats and indices 0 to 5, with one group
// spanning them all.
SceneMesh Mesh(int32_t id, int32_t triangles) {
  SceneMesh m;
  m.id = id;
  m.name = "mesh";
  m.vertexCount = m.indexCount = 3 * triangles;
  for (int32_t i = 0; i < m.vertexCount; ++i) {
    m.vertices.insert(m.vertices.end(), {float(i % 3), float(i % 5), 1, 0, 0, 1, 0.5f, 0.5f});
    m.indices.push_back(i);
  }
  m.groups.push_back({kTriangleList, 0, 0, uint32_t(m.vertexCount)});
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const usage = "usage: scene_fuzz_seeds DIR\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(usage, stdout);
    return 0;
  }
  // A leading dash is refused so that a mistyped option does not become a directory name.
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code error;
  // The error code overload does not throw; a directory that could not be made shows up when Save
  // fails to open its file.
  std::filesystem::create_directories(dir, error);
  bool ok = true;

  ChunkWriter all;
  SceneCamera camera;
  camera.id = 1, camera.targetId = 2, camera.name = "cam";
  Put(all, camera);
  SceneTarget target;
  target.id = 2;
  Put(all, target);
  SceneDummy helper;
  helper.id = 3, helper.name = "particle";
  Put(all, helper);
  SceneLight light;
  light.id = 4, light.spot = 1, light.attenuate = 1, light.attenuationEnd = 10;
  Put(all, light);
  // Ids 0 to 5 cover the mesh (0), camera, target, helper and light (1 to 4) of this scene.
  for (int32_t id = 0; id < 6; ++id) Put(all, Transform(id));
  Put(all, Mesh(0, 2));
  SceneMaterial material;
  material.id = 0;
  SceneMap base, reflection;
  base.textureId = 7;
  reflection.kind = kMapReflection, reflection.textureId = 8;
  // The maps are held by address, so base and reflection must outlive the Put below. Their texture
  // ids, 7 and 8, match the two textures that follow.
  material.maps = {&base, &reflection};
  Put(all, material);
  SceneTexture image, blank;
  image.id = 7, image.flags = kTextureHasImage, image.width = 2, image.height = 2,
  image.bytesPerPixel = 3;
  // 2 x 2 pixels of 3 bytes make 12.
  image.pixels.assign(12, 0x80);
  blank.id = 8;
  Put(all, image);
  Put(all, blank);
  SceneController controller;
  controller.transformId = 3, controller.sampleCount = 3, controller.sampleInterval = 4;
  // Seven values per sample: 3 samples, 21 values.
  controller.samples = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, -1, 0};
  Put(all, controller);
  // The compound assignment still calls Save after an earlier failure, so one bad file does not
  // stop the others.
  ok &= Save(dir + "/every_class.scene", all);

  ChunkWriter mesh;
  Put(mesh, Mesh(5, 1));
  Put(mesh, Transform(5));
  ok &= Save(dir + "/one_mesh.scene", mesh);

  ChunkWriter nested;
  nested.begin(kTargetChunk);
  nested.putInt(0), nested.putInt(0), nested.putInt(-1), nested.putInt(0);
  // Written before end(), so the mesh chunk lies inside the target chunk instead of at top level.
  Put(nested, Mesh(1, 1));
  nested.end();
  ok &= Save(dir + "/nested.scene", nested);
  return ok ? 0 : 1;
}
