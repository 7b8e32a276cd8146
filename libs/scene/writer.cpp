/*
 * Serialises scene objects as nested chunks in one growing byte buffer. A chunk's sizes are known
 * only once its content is written, so begin reserves a zeroed header and remembers its offset,
 * put adds to the data size as payload arrives, and end patches the total in. WriteObject recurses
 * into a material's maps between begin and end, which is what nests them.
 */
#include "writer.h"

#include <cstring>

namespace scenefile {

void ChunkWriter::begin(uint32_t type) {
  if (!open_.empty()) open_.back().payloadDone = true;
  const size_t start = bytes_.size();
  bytes_.resize(start + kChunkHeaderSize, 0);
  std::memcpy(bytes_.data() + start + 4, &type, 4);
  // Data size marks where the payload ends until the chunk closes.
  open_.push_back({start, false});
}

void ChunkWriter::put(const void* bytes, size_t n) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (!open_.empty() && !open_.back().payloadDone) {
    // Still in the payload: keep a running data size in the header.
    int32_t dataSize;
    std::memcpy(&dataSize, bytes_.data() + open_.back().start + 12, 4);
    dataSize += int32_t(n);
    std::memcpy(bytes_.data() + open_.back().start + 12, &dataSize, 4);
  }
  bytes_.insert(bytes_.end(), b, b + n);
}

void ChunkWriter::end() {
  if (open_.empty()) return;
  const size_t start = open_.back().start;
  // The total covers header, payload and finished children: a childless chunk with 8 payload bytes
  // gets data size 8 and total kChunkHeaderSize + 8.
  const int32_t total = int32_t(bytes_.size() - start);
  std::memcpy(bytes_.data() + start + 16, &total, 4);
  open_.pop_back();
}

std::vector<uint8_t> ChunkWriter::take() {
  while (!open_.empty()) end();
  std::vector<uint8_t> out;
  out.swap(bytes_);
  return out;
}

bool WriteObject(ChunkWriter& writer, const SceneObject& object, std::string& why) {
  std::vector<uint8_t> payload;
  // The payload is laid out before begin, so an object that fails here adds no bytes of its own.
  if (!object.write(payload, why)) {
    why = "chunk '" + TypeText(object.type) + "' of id " + std::to_string(object.id) + ": " + why;
    return false;
  }
  writer.begin(object.type);
  writer.putBytes(payload);
  if (object.type == kMaterialChunk)
    for (const SceneMap* map : static_cast<const SceneMaterial&>(object).maps)
      if (!WriteObject(writer, *map, why)) return false;
  writer.end();
  return true;
}

bool WriteScene(const Scene& scene, std::vector<uint8_t>& bytes, std::string& why) {
  ChunkWriter writer;
  for (const SceneObject* o : scene.topLevel)
    if (!WriteObject(writer, *o, why)) return false;
  bytes = writer.take();
  return true;
}

}  // namespace scenefile
