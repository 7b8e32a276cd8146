/*
 * Walks the chunk tree with a loop and an explicit stack of levels kept in step with a
 * ChunkWalker. Each chunk that is kept becomes an object the scene owns, is read from its payload,
 * and is then handed to its parent or registered with the scene. The first failure clears the
 * scene and ends the load with one message. Both LoadScene overloads clear the scene and share
 * this walk, differing in who keeps the bytes and whether arrays may point into them.
 */
#include "loader.h"

#include <vector>

#include "chunk_walker.h"

namespace scenefile {

std::unique_ptr<SceneObject> CreateObject(uint32_t type) {
  switch (type) {
    case kCameraChunk: return std::make_unique<SceneCamera>();
    case kControllerChunk: return std::make_unique<SceneController>();
    case kHelperChunk: return std::make_unique<SceneDummy>();
    case kTransformChunk: return std::make_unique<SceneTransform>();
    case kLightChunk: return std::make_unique<SceneLight>();
    case kMeshChunk: return std::make_unique<SceneMesh>();
    case kMapChunk: return std::make_unique<SceneMap>();
    case kMaterialChunk: return std::make_unique<SceneMaterial>();
    case kTargetChunk: return std::make_unique<SceneTarget>();
    case kTextureChunk: return std::make_unique<SceneTexture>();
    default: return nullptr;
  }
}

namespace {

std::string ChunkName(uint32_t type, size_t offset) {
  return "chunk '" + TypeText(type) + "' at byte " + std::to_string(offset);
}

// Creates, reads and registers the object of the current chunk. -> the object, or null
// with `result` set.
SceneObject* ReadObject(const ChunkView& c, SceneObject* parent, Scene& scene,
                        const LoadOptions& options, ArrayReading arrays, LoadResult& result) {
  std::unique_ptr<SceneObject> made = CreateObject(c.type);
  if (!made) {
    result = {LoadStatus::kUnknownChunk,
              "Unknown CHUNK '" + TypeBytes(c.type) + "' found, aborting", c.offset};
    return nullptr;
  }
  // Ownership passes to the scene before the payload is read, so a refusal below frees nothing
  // here: Load clears the scene instead.
  SceneObject* object = scene.adopt(std::move(made));
  object->type = c.type;
  object->fileOffset = c.offset;
  auto refuse = [&](const std::string& why) -> SceneObject* {
    result = {LoadStatus::kCorrupt, ChunkName(c.type, c.offset) + ": " + why, c.offset};
    return nullptr;
  };
  PayloadReader reader(c.payload, size_t(c.dataSize), arrays);
  std::string why;
  if (!object->read(reader, why)) return refuse(why);
  // Must run once, after read: it rewrites the vertices in place, and a second pass would move
  // them again.
  if (object->type == kMeshChunk) static_cast<SceneMesh*>(object)->applyOffset();
  // Uses only the material's own fields, so it can run before its map children arrive.
  if (object->type == kMaterialChunk) static_cast<SceneMaterial*>(object)->derive();
  if (parent) {
    parent->addChild(object);
    return object;
  }
  if (object->type == kLightChunk) {
    ++result.lightsInFile;
    // With maxLights 8 and lightCount at 8, the next light is only counted. It still returns
    // non-null, because null would abort the load.
    if (scene.lightCount >= options.maxLights) {
      ++result.lightsLeftOut;  // read, but not registered: the scene draws the first ones
      return object;
    }
  }
  if (!scene.addChild(object, why)) return refuse(why);
  return object;
}

LoadResult Load(const uint8_t* data, size_t size, Scene& scene, const LoadOptions& options,
                ArrayReading arrays) {
  LoadResult result;
  auto failWith = [&](LoadStatus status, const std::string& message, size_t offset) {
    scene.clear();
    // The new value is built before it is assigned, so message may refer to result.message itself.
    // The light counts return to 0.
    result = {status, message, offset};
    return result;
  };

  // One entry per level being walked: whom its chunks are handed to (null: the Scene),
  // and in mesh-only loads the latest mesh made on the level.
  struct Level {
    SceneObject* parent;
    SceneObject* latestMesh;
  };
  std::vector<Level> levels{{nullptr, nullptr}};
  ChunkWalker walker;
  const ChunkView* c = walker.begin(data, size);
  while (!levels.empty()) {
    // Null means either the end of a level or a failure, which failed() tells apart. The bottom
    // level was never entered, so it is popped without leaveChildren.
    if (!c) {
      if (walker.failed()) return failWith(LoadStatus::kCorrupt, walker.error(), 0);
      levels.pop_back();
      if (levels.empty()) break;
      walker.leaveChildren();
      c = walker.next();
      continue;
    }
    // Valid only until the push_back below, which may reallocate the vector.
    Level& level = levels.back();
    SceneObject* childParent = nullptr;
    if (options.meshesOnly) {
      if (c->type == kMeshChunk) {
        SceneObject* mesh = ReadObject(*c, level.parent, scene, options, arrays, result);
        if (!mesh) return failWith(result.status, result.message, result.chunkOffset);
        level.latestMesh = mesh;
      }
      // A mesh inside a top-level helper gets a null parent, and so joins the scene, if no mesh
      // came before the helper; otherwise it is handed to that earlier mesh.
      childParent = level.latestMesh ? level.latestMesh : level.parent;
    } else {
      childParent = ReadObject(*c, level.parent, scene, options, arrays, result);
      if (!childParent) return failWith(result.status, result.message, result.chunkOffset);
    }
    if (c->hasChildren()) {
      levels.push_back({childParent, nullptr});
      c = walker.enterChildren();
    } else {
      c = walker.next();
    }
  }

  scene.finish();
  if (!options.meshesOnly) {
    const SceneObject* culprit = nullptr;
    std::string why;
    if (!scene.checkReferences(&culprit, why)) {
      // Copied first because failWith clears the scene, which owns culprit.
      const size_t offset = culprit->fileOffset;
      return failWith(LoadStatus::kCorrupt, ChunkName(culprit->type, offset) + ": " + why, offset);
    }
  }
  return result;
}

}  // namespace

LoadResult LoadScene(const uint8_t* data, size_t size, Scene& scene, const LoadOptions& options) {
  scene.clear();
  return Load(data, size, scene, options,
              options.borrowBytes ? ArrayReading::kBorrow : ArrayReading::kCopy);
}

LoadResult LoadScene(OwnedBytes bytes, Scene& scene, const LoadOptions& options) {
  // Must precede setting ownedBytes, since clearing releases the block the scene holds.
  scene.clear();
  if (bytes.data) {
    void (*release)(void*) = bytes.release;
    void* allocation = bytes.allocation ? bytes.allocation : bytes.data;
    // The deleter ignores the pointer it is given and releases the allocation, which may start
    // before data.
    scene.ownedBytes = std::shared_ptr<uint8_t>(bytes.data, [release, allocation](uint8_t*) {
      if (release) release(allocation);
    });
  }
  return Load(bytes.data, bytes.data ? bytes.size : 0, scene, options,
              ArrayReading::kBorrowChangeable);
}

}  // namespace scenefile
