#include "placement.h"

#include <cstring>
#include <vector>

#include "format.h"
#include "loader.h"
#include "payload_reader.h"

namespace scenefile {

Placement PlanPlacement(const uint8_t* prefix, size_t available, size_t size) {
  if (!prefix || available > size) available = 0;
  std::vector<ArrayPlace> places;
  bool ranOut = false;
  // The ends of the levels being walked: the file, then each enclosing chunk. Children follow
  // their parent's payload directly, so the walk goes through the file in order.
  std::vector<size_t> levelEnds{size};
  size_t at = 0;
  while (!levelEnds.empty()) {
    if (at == levelEnds.back()) {
      levelEnds.pop_back();
      continue;
    }
    if (at > levelEnds.back() || levelEnds.back() - at < kChunkHeaderSize) break;  // damaged
    if (available < kChunkHeaderSize || at > available - kChunkHeaderSize) {
      ranOut = true;
      break;
    }
    int32_t header[5];
    std::memcpy(header, prefix + at, sizeof header);
    const int32_t dataSize = header[3], totalSize = header[4];
    if (dataSize < 0 || int64_t(totalSize) < int64_t(kChunkHeaderSize) + dataSize ||
        size_t(totalSize) > levelEnds.back() - at)
      break;  // damaged
    const size_t payload = at + kChunkHeaderSize;
    if (std::unique_ptr<SceneObject> object = CreateObject(uint32_t(header[1]))) {
      PayloadReader reader(prefix + payload, size_t(dataSize),
                           available > payload ? available - payload : 0, payload, places);
      std::string why;
      if (!object->read(reader, why)) {
        ranOut = reader.ranOut();
        break;
      }
    }
    if (int64_t(totalSize) != int64_t(kChunkHeaderSize) + dataSize) {
      levelEnds.push_back(at + size_t(totalSize));
      at = payload + size_t(dataSize);
    } else {
      at += size_t(totalSize);
    }
  }

  // Byte arrays (pixels) start aligned under any shift: only the others choose.
  Placement plan;
  size_t best = 0;
  for (size_t shift = 0; shift < 4; ++shift) {
    size_t aligned = 0, all = 0;
    for (const ArrayPlace& p : places) {
      if (p.alignment == 1) continue;
      all += p.bytes;
      if ((p.offset + shift) % p.alignment == 0) aligned += p.bytes;
    }
    plan.arrayBytes = all;
    if (shift == 0 || aligned > best) best = aligned, plan.shift = shift;
  }
  plan.alignedBytes = best;
  plan.needsMore = ranOut && plan.arrayBytes < size / 2;
  return plan;
}

}  // namespace scenefile
