// scene_samples.h - small scene objects with known fields, and a file builder, for the
// scene file tests.
#ifndef TESTS_LIBS_SCENE_SCENE_SAMPLES_H
#define TESTS_LIBS_SCENE_SCENE_SAMPLES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/scene/loader.h"
#include "libs/scene/writer.h"

namespace scenetest {

using namespace scenefile;

// Collects objects and writes them as one file.
class FileBuilder {
 public:
  // Takes ownership and hands back a reference, so a test can go on changing the object before
  // calling bytes(). The pointer must not be null. The reference stays good while further objects
  // are added, because the vector moves the pointers and not the objects.
  template <class T>
  T& add(std::unique_ptr<T> object) {
    // Bound before the move, which leaves object null.
    T& ref = *object;
    objects_.push_back(std::move(object));
    return ref;
  }
  // Writes the objects in the order they were added. A failed write is reported with its reason
  // but does not stop the loop. The objects stay in the builder, so a later call writes them all
  // again.
  std::vector<uint8_t> bytes() {
    ChunkWriter w;
    std::string why;
    for (auto& o : objects_) EXPECT_TRUE(WriteObject(w, *o, why)) << why;
    return w.take();
  }

 private:
  std::vector<std::unique_ptr<SceneObject>> objects_;
};

inline std::unique_ptr<SceneTransform> Transform(int32_t id, float x = 0, float y = 0,
                                                 float z = 0) {
  auto t = std::make_unique<SceneTransform>();
  t->id = id;
  t->position[0] = x, t->position[1] = y, t->position[2] = z;
  return t;
}

inline std::unique_ptr<SceneCamera> Camera(int32_t id, int32_t target = -1) {
  auto c = std::make_unique<SceneCamera>();
  c->id = id;
  c->targetId = target;
  c->name = "camera" + std::to_string(id);
  c->fieldOfView = 60, c->farClip = 500, c->nearClip = 0.5f;
  return c;
}

inline std::unique_ptr<SceneDummy> Helper(int32_t id, const std::string& name) {
  auto h = std::make_unique<SceneDummy>();
  h->id = id;
  h->name = name;
  return h;
}

inline std::unique_ptr<SceneLight> Light(int32_t id) {
  auto l = std::make_unique<SceneLight>();
  l->id = id;
  l->name = "lamp";
  return l;
}

// A mesh of `triangles` triangles in format position + normal + texcoord, vertex i at
// (i, 2i, 3i), one triangle-list group with the given material.
inline std::unique_ptr<SceneMesh> Mesh(int32_t id, int32_t triangles = 1, int32_t material = 0) {
  auto m = std::make_unique<SceneMesh>();
  m->id = id;
  m->name = "mesh" + std::to_string(id);
  // Triangles share no vertices, so both counts are equal and the indices simply run 0, 1, 2 and
  // so on.
  m->vertexCount = m->indexCount = 3 * triangles;
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    const float f = float(i);
    // Eight floats per vertex. Vertex 2 becomes 2, 4, 6, then normal 0, 0, 1, then texcoord 0.25,
    // 0.75. Past vertex 8 the texcoords leave the range 0 to 1.
    m->vertices.insert(m->vertices.end(), {f, 2 * f, 3 * f, 0, 0, 1, f / 8, 1 - f / 8});
    m->indices.push_back(i);
  }
  m->groups.push_back({kTriangleList, material, 0, uint32_t(m->vertexCount)});
  return m;
}

inline std::unique_ptr<SceneMaterial> Material(int32_t id) {
  auto m = std::make_unique<SceneMaterial>();
  m->id = id;
  m->name = "paint";
  return m;
}

inline std::unique_ptr<SceneTexture> Texture(int32_t id, int32_t w, int32_t h, int32_t bpp) {
  auto t = std::make_unique<SceneTexture>();
  t->id = id;
  t->flags = kTextureHasImage;
  t->width = w, t->height = h, t->bytesPerPixel = bpp;
  // Rows follow each other without padding. Values wrap at 256: byte 37 is 259, stored as 3.
  for (int32_t i = 0; i < w * h * bpp; ++i) t->pixels.push_back(uint8_t(i * 7));
  return t;
}

// A kind-4 controller over transform `transform` with the given (position, quaternion)
// samples, stride 7.
inline std::unique_ptr<SceneController> Controller(int32_t transform,
                                                   const std::vector<std::vector<float>>& samples,
                                                   int32_t interval = 10) {
  auto c = std::make_unique<SceneController>();
  c->id = 900 + transform;
  c->transformId = transform;
  // Counts the inner vectors, not the floats. Each must hold seven values to fit the stride;
  // nothing here checks that.
  c->sampleCount = int32_t(samples.size());
  c->sampleInterval = interval;
  for (const auto& s : samples) c->samples.insert(c->samples.end(), s.begin(), s.end());
  return c;
}

}  // namespace scenetest
#endif  // TESTS_LIBS_SCENE_SCENE_SAMPLES_H
