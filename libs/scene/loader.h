// loader.h - turns the bytes of a scene file into a Scene.
//
//   scenefile::Scene scene;
//   scenefile::LoadResult r = scenefile::LoadScene(bytes, size, scene);
//   if (r.status != scenefile::LoadStatus::kOk) ... r.message ...   // scene is empty
//
// The loader walks the chunk tree level by level in file order: it creates the object of
// each chunk, reads its payload, hands it to its parent (the Scene for top-level chunks,
// the enclosing chunk's object otherwise; only materials keep children, their maps) and
// then reads the chunk's children. At the end the scene is finished (cameras and meshes
// ordered by id, camera 1 active when there is one, the controllers' track tables built)
// and every reference the drawing side follows is checked.
//
// A damaged or inconsistent file (a header or chunk running past its parent or the data,
// a payload shorter than its fields, a negative count or size, an id outside 0..999, a
// reference to an empty table slot, a mesh whose
// vertex format is too short for the floats drawing reads, a group beyond its vertices)
// is refused: the result says kCorrupt with one message naming the chunk and its byte
// offset, and the scene is left empty. Nothing outside the data is read. Nesting has no
// depth limit and no recursion.
//
// Lights beyond options.maxLights (what OpenGL offers) are left out: the scene keeps the first
// ones in file order, and the result counts the others for the caller to mention.
//
// Loading needs no OpenGL: texture images stay in memory for the drawing side to upload.
//
// The large arrays are copied out of the bytes, or point into them (LoadOptions::borrowBytes,
// or a block the scene takes over): then loading costs little beyond walking the chunks.
#ifndef LIBS_SCENE_LOADER_H
#define LIBS_SCENE_LOADER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene.h"

namespace scenefile {

enum class LoadStatus {
  kOk,
  kCorrupt,       // refused; message says what and where
  kUnknownChunk,  // full load met a type that has no class; message is the exact text
                  // "Unknown CHUNK 'XXXX' found, aborting" that the scene context shows
  kUnreadable,    // ReadScene could not read the file; message says why
};

struct LoadOptions {
  // Keep only meshes: every other chunk is skipped without being read (and without an
  // error for unknown types); a chunk's children are read with the latest mesh of its
  // level as their parent (the level's own parent while there is none), so only meshes
  // that reach the top level stay. References are not checked.
  bool meshesOnly = false;
  // Lights beyond this many are left out (OpenGL offers at least 8).
  int32_t maxLights = 8;
  // The caller keeps the bytes alive and unchanged for as long as the scene uses its
  // objects: the large arrays (vertices, indices, samples, pixels) whose first element
  // lies aligned for its type and that loading does not change (a mesh's vertices change
  // when it has an offset) point into the bytes instead of being copied.
  bool borrowBytes = false;
};

// A block of bytes and the function that releases it (free, vio_free ...).
struct OwnedBytes {
  uint8_t* data = nullptr;
  size_t size = 0;
  void (*release)(void*) = nullptr;
  // What release is given, when the bytes do not start where their allocation does.
  void* allocation = nullptr;
};

struct LoadResult {
  LoadStatus status = LoadStatus::kOk;
  std::string message;        // "" when kOk
  size_t chunkOffset = 0;     // byte offset of the chunk the message is about
  int32_t lightsInFile = 0;   // top-level lights the file holds
  int32_t lightsLeftOut = 0;  // of those, the ones beyond options.maxLights
  bool ok() const { return status == LoadStatus::kOk; }
};

// Loads data[0 .. size) into scene, which is cleared first. An empty block (size 0 or
// null data) gives an empty scene and kOk.
LoadResult LoadScene(const uint8_t* data, size_t size, Scene& scene,
                     const LoadOptions& options = {});

// Loads a block that the scene takes over (for example the bytes of a whole file as
// vio_load gives them): every large array points into the block, which loading changes
// in place (an array that does not start aligned for its type is moved down by a few
// bytes over fields already read; a mesh's offset is applied there). No array is copied.
// The scene releases the block when it is cleared or destroyed; a failed load releases
// it at once. options.borrowBytes has no effect here.
LoadResult LoadScene(OwnedBytes bytes, Scene& scene, const LoadOptions& options = {});

// A new object of the class for a chunk type, or null for an unknown type.
std::unique_ptr<SceneObject> CreateObject(uint32_t type);

}  // namespace scenefile
#endif  // LIBS_SCENE_LOADER_H
