// chunk_walker.h - walks the chunk tree of one scene file in memory.
//
//   ChunkWalker walker;
//   for (const ChunkView* c = walker.begin(data, size); c; c = walker.next()) {
//     ... c->type, c->payload, c->dataSize ...
//     if (walker.enterChildren()) { ... walk the level with next() ...; walker.leaveChildren(); }
//   }
//   if (walker.failed()) ... walker.error() ...
//
// Every chunk is checked before it becomes current: its 20-byte header must lie inside
// the data and inside its parent, its data size must not be negative, its total size
// must cover header and payload, and the chunk must end inside its parent (or the data
// for the top level). A chunk that fails makes the walker stop: the call that would
// have returned it returns null and failed() turns true, with a message naming the
// chunk and its byte offset. Nothing outside [data, data + size) is ever read.
// The walker does not own the data, which must outlive it.
#ifndef LIBS_SCENE_CHUNK_WALKER_H
#define LIBS_SCENE_CHUNK_WALKER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scenefile {

// The current chunk.
struct ChunkView {
  uint32_t type;           // the little-endian value of the four type bytes
  int32_t dataSize;        // payload bytes, >= 0
  int32_t totalSize;       // >= 20 + dataSize
  const uint8_t* payload;  // dataSize bytes
  size_t offset;           // byte offset of the chunk's first header byte in the data
  bool hasChildren() const { return int64_t(totalSize) != 20 + int64_t(dataSize); }
};

class ChunkWalker {
 public:
  // Starts a walk over data[0 .. size). -> the first top-level chunk, or null when the
  // data is empty (not a failure) or the first chunk is damaged (failed()).
  const ChunkView* begin(const uint8_t* data, size_t size);
  // Makes the next sibling current. -> its view, or null at the end of the level (or on
  // a damaged sibling, failed()).
  const ChunkView* next();
  // When the current chunk has children: pushes it as the parent and makes its first
  // child current -> that child's view. -> null when it has none (or the first child is
  // damaged, failed()).
  const ChunkView* enterChildren();
  // Pops the parent pushed by the matching enterChildren and makes it current again.
  void leaveChildren();

  // Nesting depth of the current chunk (0 for the top level).
  size_t depth() const { return parents_.size(); }
  bool failed() const { return !error_.empty(); }
  // "chunk 'HSEM' at byte 40: ..." after a failure, else "".
  const std::string& error() const { return error_; }

 private:
  // Validates the chunk at `offset` on a level that ends at `levelEnd`; sets current_.
  bool load(size_t offset, size_t levelEnd);
  size_t levelEnd() const;

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  ChunkView current_{};
  bool valid_ = false;
  std::vector<ChunkView> parents_;
  std::string error_;
};

}  // namespace scenefile
#endif  // LIBS_SCENE_CHUNK_WALKER_H
