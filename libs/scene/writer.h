// writer.h - writes scene files: the exact inverse of the reader.
//
// ChunkWriter builds any chunk tree byte by byte (tools and tests use it, also to make
// files the reader must refuse); WriteObject and WriteScene write objects in the layout
// their read() takes, so reading what was written gives the same fields back.
//
//   scenefile::ChunkWriter w;
//   w.begin(scenefile::kMaterialChunk);
//   ... write the material's payload (WritePayload) ...
//   w.begin(scenefile::kMapChunk); ...; w.end();   // a child
//   w.end();
//   std::vector<uint8_t> file = w.take();
#ifndef LIBS_SCENE_WRITER_H
#define LIBS_SCENE_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene.h"

namespace scenefile {

class ChunkWriter {
 public:
  // Opens a chunk of `type` (a child of the open chunk, if any). Its payload is what is
  // written until the first child begins or the chunk ends.
  void begin(uint32_t type);
  // Closes the innermost open chunk and fills in its data and total sizes.
  void end();
  void putInt(int32_t v) { put(&v, 4); }
  void putFloat(float v) { put(&v, 4); }
  void put(const void* bytes, size_t n);
  // Appends a payload already laid out (from SceneObject::write).
  void putBytes(const std::vector<uint8_t>& bytes) { put(bytes.data(), bytes.size()); }

  size_t openChunks() const { return open_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // -> the bytes written (every chunk must be closed) and starts afresh.
  std::vector<uint8_t> take();

 private:
  struct Open {
    size_t start;
    bool payloadDone;  // a child has begun
  };
  std::vector<uint8_t> bytes_;
  std::vector<Open> open_;
};

// Writes one object as a chunk of its type (a material with its maps as children).
// -> true, or false with `why` when the object's arrays disagree with its counts.
bool WriteObject(ChunkWriter& writer, const SceneObject& object, std::string& why);

// The whole scene: its top-level objects in file order. -> true with the file in
// `bytes`, or false with `why`.
bool WriteScene(const Scene& scene, std::vector<uint8_t>& bytes, std::string& why);

}  // namespace scenefile
#endif  // LIBS_SCENE_WRITER_H
