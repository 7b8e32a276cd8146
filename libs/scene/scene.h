// scene.h - one loaded scene file: the objects, the tables indexed by id and the lists.
//
// A Scene owns every object loaded into it. The tables and lists hold non-owning
// pointers into those objects; a table slot is null while no object has that id.
// Filled by LoadScene (loader.h), which calls addChild for every top-level object and
// finish() at the end.
#ifndef LIBS_SCENE_SCENE_H
#define LIBS_SCENE_SCENE_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "objects.h"

namespace scenefile {

class Scene {
 public:
  Scene() { clear(); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Back to empty: no objects, every slot null, counts 0, no camera.
  void clear();

  // Takes ownership of an object (top-level or nested); -> the same pointer.
  SceneObject* adopt(std::unique_ptr<SceneObject> object);

  // Registers a top-level object: controllers, lights and helpers are appended to
  // their lists (a new light gets the next light index); helpers, cameras, meshes
  // and targets go to the node table, transforms, materials and textures to their
  // tables, each at its id, a later object replacing an earlier one of the same id.
  // Maps and other types are ignored. -> true, or false with `why` when the object's
  // id lies outside 0..999 for a table it belongs in.
  bool addChild(SceneObject* object, std::string& why);

  // Appends cameras and meshes from the node table in ascending id order and makes
  // camera 1 active when there is a camera; builds the controllers' track tables and
  // spline tracks.
  void finish();

  // The first object whose references the drawing side would follow to an empty slot
  // (a node, light or helper without the transform of its id, a camera target or a
  // controller's transform that is missing, a map without its texture). -> true when
  // there is none, else false with `why` and *object set to the culprit.
  bool checkReferences(const SceneObject** object, std::string& why) const;

  // Table lookups; null for an empty slot or an id outside the table.
  SceneObject* node(int32_t id) const { return inTable(id) ? nodes[size_t(id)] : nullptr; }
  SceneTransform* transform(int32_t id) const {
    return inTable(id) ? transforms[size_t(id)] : nullptr;
  }
  SceneMaterial* material(int32_t id) const {
    return inTable(id) ? materials[size_t(id)] : nullptr;
  }
  SceneTexture* texture(int32_t id) const { return inTable(id) ? textures[size_t(id)] : nullptr; }
  static bool inTable(int32_t id) { return id >= 0 && id < kTableSize; }

  bool empty() const { return objects.empty(); }

  int32_t lightingOn = 0;    // set by drawing when the scene has lights
  int32_t lightCount = 0;    // lights registered so far
  int32_t activeCamera = 0;  // 1-based index into cameras; 0 = no scene camera

  std::vector<SceneMesh*> meshes;             // by ascending id, filled by finish
  std::vector<SceneCamera*> cameras;          // by ascending id, filled by finish
  std::vector<SceneController*> controllers;  // file order
  std::vector<SceneLight*> lights;            // file order
  std::vector<SceneDummy*> helpers;           // file order
  std::array<SceneMaterial*, kTableSize> materials;
  std::array<SceneTexture*, kTableSize> textures;
  std::array<SceneTransform*, kTableSize> transforms;
  std::array<SceneObject*, kTableSize> nodes;  // cameras, meshes, targets, helpers

  // Every top-level object in file order (what the writer writes back).
  std::vector<SceneObject*> topLevel;
  // Every object, owned, in the order read.
  std::vector<std::unique_ptr<SceneObject>> objects;
  // The bytes the scene was loaded from, when it took them over (LoadScene of OwnedBytes):
  // the objects' arrays point into them.
  std::shared_ptr<uint8_t> ownedBytes;
};

}  // namespace scenefile
#endif  // LIBS_SCENE_SCENE_H
