/*
 * Keeps a scene's objects together with the raw-pointer tables and lists that index them. Adopting
 * an object makes the scene its owner; addChild then files top-level objects by type, and finish
 * derives the mesh and camera lists from the node table once all of them are in. checkReferences
 * changes nothing in the scene and stops at the first id that leads to an empty slot.
 */
#include "scene.h"

namespace scenefile {

void Scene::clear() {
  meshes.clear();
  cameras.clear();
  controllers.clear();
  lights.clear();
  helpers.clear();
  materials.fill(nullptr);
  textures.fill(nullptr);
  transforms.fill(nullptr);
  nodes.fill(nullptr);
  topLevel.clear();
  // Objects are destroyed before ownedBytes is released, because their arrays may point into those
  // bytes.
  objects.clear();
  ownedBytes.reset();
  lightingOn = lightCount = activeCamera = 0;
}

SceneObject* Scene::adopt(std::unique_ptr<SceneObject> object) {
  object->scene = this;
  // When the vector grows it moves the unique_ptrs, not the objects, so pointers handed out
  // earlier stay valid.
  objects.push_back(std::move(object));
  return objects.back().get();
}

bool Scene::addChild(SceneObject* object, std::string& why) {
  topLevel.push_back(object);
  const uint32_t type = object->type;
  const bool tabled = type == kHelperChunk || type == kCameraChunk || type == kMeshChunk ||
                      type == kTargetChunk || type == kTransformChunk || type == kMaterialChunk ||
                      type == kTextureChunk;
  if (tabled && !inTable(object->id)) {
    why = "id " + std::to_string(object->id) + " outside 0.." + std::to_string(kTableSize - 1);
    return false;
  }
  // Only the cases for tabled types use slot: for other types the id was not range-checked, and a
  // negative one would become a huge index here.
  const size_t slot = size_t(object->id);
  switch (type) {
    case kControllerChunk: controllers.push_back(static_cast<SceneController*>(object)); break;
    case kHelperChunk:
      helpers.push_back(static_cast<SceneDummy*>(object));
      nodes[slot] = object;
      break;
    case kCameraChunk:
    case kMeshChunk:
    case kTargetChunk: nodes[slot] = object; break;
    case kTransformChunk: transforms[slot] = static_cast<SceneTransform*>(object); break;
    case kMaterialChunk: materials[slot] = static_cast<SceneMaterial*>(object); break;
    case kTextureChunk: textures[slot] = static_cast<SceneTexture*>(object); break;
    case kLightChunk: {
      auto* light = static_cast<SceneLight*>(object);
      // The count before the increment is the index, so the first light gets 0; it is set before
      // derive runs.
      light->lightIndex = lightCount++;
      light->derive();
      lights.push_back(light);
      break;
    }
    default:  // maps at the top level, and anything else, are ignored
      break;
  }
  return true;
}

// Both lists are emptied first, so a repeated call does not duplicate entries. Walking the slots
// upwards gives id order: cameras with ids 7 and 3 are listed as 3, 7, and an activeCamera of 1
// then means id 3.
void Scene::finish() {
  cameras.clear();
  meshes.clear();
  for (SceneObject* o : nodes) {
    if (!o) continue;
    if (o->type == kCameraChunk) {
      cameras.push_back(static_cast<SceneCamera*>(o));
      if (activeCamera == 0) activeCamera = 1;
    } else if (o->type == kMeshChunk) {
      meshes.push_back(static_cast<SceneMesh*>(o));
    }
  }
  for (SceneController* c : controllers) c->buildTracks();
}

bool Scene::checkReferences(const SceneObject** culprit, std::string& why) const {
  auto fail = [&](const SceneObject* o, const std::string& what) {
    *culprit = o;
    why = what;
    return false;
  };
  auto needsTransform = [&](const SceneObject* o, int32_t id, const char* role) {
    if (transform(id)) return true;
    return fail(o, std::string(role) + " " + std::to_string(id) + " has no transform of that id");
  };
  for (const SceneObject* o : nodes) {
    if (!o || o->type == kTargetChunk) continue;
    if (!needsTransform(o, o->id, "node")) return false;
    if (o->type == kCameraChunk && o->targetId != -1 &&
        !needsTransform(o, o->targetId, "camera target"))
      return false;
  }
  // Helpers are also checked through their own list, since a later node with the same id may have
  // taken their slot in nodes.
  for (const SceneDummy* h : helpers)
    if (!needsTransform(h, h->id, "helper")) return false;
  for (const SceneLight* l : lights)
    if (!needsTransform(l, l->id, "light")) return false;
  for (const SceneController* c : controllers)
    if (c->animates() && !needsTransform(c, c->transformId, "animated transform")) return false;
  for (const SceneMaterial* m : materials) {
    if (!m) continue;
    for (const SceneMap* map : m->maps)
      if (!texture(map->textureId))
        return fail(map, "map of material " + std::to_string(m->id) + " uses texture id " +
                             std::to_string(map->textureId) + ", which no texture has");
  }
  return true;
}

}  // namespace scenefile
