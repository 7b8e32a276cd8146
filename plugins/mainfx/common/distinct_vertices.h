// distinct_vertices.h - finds the earlier occurrence of a vertex in a list of vertices.
//
// Lists of triangles without an index repeat every shared corner (a sphere's points appear
// about six times). An effect that does something costly per vertex looks each vertex up here
// first and does it only for the vertices it has not met in this pass. A vertex is its key, a
// few floats (its position, or all its attributes), compared by their bits: the same key
// always finds the same earlier vertex, so work done once per distinct key gives exactly what
// it gives done per vertex.
#ifndef PLUGINS_MAINFX_COMMON_DISTINCT_VERTICES_H
#define PLUGINS_MAINFX_COMMON_DISTINCT_VERTICES_H

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace mainfx {

class DistinctVertices {
 public:
  static constexpr int kMaxKeyFloats = 12;  // position, normal, texture coordinate, colour
  // Passes of more vertices than this are refused (the table takes about 8 bytes a vertex and
  // 4 bytes a key float).
  static constexpr int64_t kMaxVertices = int64_t(1) << 24;

  // Starts a pass over at most `vertices` vertices with keys of `keyFloats` floats. The table
  // keeps its room between passes and grows only for a larger pass. -> false (and no pass)
  // for more than kMaxVertices vertices, a key length outside 1..kMaxKeyFloats, or when memory
  // runs out.
  bool begin(int64_t vertices, int keyFloats) {
    if (vertices < 0 || vertices > kMaxVertices || keyFloats < 1 || keyFloats > kMaxKeyFloats)
      return false;
    size_t capacity = 16;
    while (capacity < size_t(vertices) * 2) capacity *= 2;
    try {
      if (slots_.size() != capacity)
        slots_.assign(capacity, 0);
      else
        std::memset(slots_.data(), 0, capacity * sizeof slots_[0]);
      keys_.clear();
      keys_.reserve(size_t(vertices) * size_t(keyFloats));
    } catch (const std::bad_alloc&) {
      slots_.clear();
      return false;
    }
    keyFloats_ = keyFloats;
    return true;
  }

  // -> the number (0, 1, 2 ...) of the first vertex of this pass whose key has the bits of
  // `key` (keyFloats floats), or -1 when the key is new: it then gets the next number. At
  // most the pass's vertex count of keys may be added.
  int64_t find(const float* key) {
    const size_t bytes = size_t(keyFloats_) * sizeof(float);
    const size_t mask = slots_.size() - 1;
    for (size_t s = Hash(key, keyFloats_) & mask;; s = (s + 1) & mask) {
      const uint32_t slot = slots_[s];
      if (slot == 0) {
        const size_t at = keys_.size();
        keys_.resize(at + size_t(keyFloats_));
        std::memcpy(keys_.data() + at, key, bytes);
        slots_[s] = uint32_t(at / size_t(keyFloats_) + 1);
        return -1;
      }
      if (std::memcmp(keys_.data() + size_t(slot - 1) * size_t(keyFloats_), key, bytes) == 0)
        return int64_t(slot) - 1;
    }
  }

  // Keys met in this pass.
  int64_t count() const { return keyFloats_ ? int64_t(keys_.size()) / keyFloats_ : 0; }

 private:
  static size_t Hash(const float* key, int n) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < n; ++i) {
      uint32_t bits;
      std::memcpy(&bits, key + i, sizeof bits);
      h = (h ^ bits) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 29;
    }
    return size_t(h ^ (h >> 32));
  }

  std::vector<uint32_t> slots_;  // 0 = empty, else 1 + the key's number
  std::vector<float> keys_;      // the keys met in this pass, by number
  int keyFloats_ = 0;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_DISTINCT_VERTICES_H
