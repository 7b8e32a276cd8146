// distinct_points.h - finds the earlier occurrence of a point in a list of points.
//
// Lists of triangles without an index repeat every shared corner (a sphere's points
// appear about six times). An effect that computes something costly per point looks each
// point up here first and computes only the points it has not met in this pass. Points
// are compared by their bits, so the same input always finds the same result: a
// computation done once per distinct point gives exactly what it gives done per vertex.
#ifndef PLUGINS_MAINFX_DRAWING_DISTINCT_POINTS_H
#define PLUGINS_MAINFX_DRAWING_DISTINCT_POINTS_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace mainfx {

class DistinctPoints {
 public:
  // Starts a pass over at most `points` points; the table keeps its room between passes
  // and grows only for a larger list.
  void begin(int64_t points) {
    size_t capacity = 16;
    while (capacity < size_t(points) * 2) capacity *= 2;
    if (slots_.size() != capacity) slots_.assign(capacity, 0);
    else std::memset(slots_.data(), 0, capacity * sizeof slots_[0]);
    keys_.clear();
    if (keys_.capacity() < size_t(points)) keys_.reserve(size_t(points));
  }

  // -> the number (0, 1, 2 ...) of the first point of this pass with the bits of p, or
  // -1 when p is new, which then gets the next number.
  int64_t find(const float p[3]) {
    Key k;
    std::memcpy(k.bits, p, sizeof k.bits);
    const size_t mask = slots_.size() - 1;
    for (size_t s = Hash(k) & mask;; s = (s + 1) & mask) {
      const uint32_t slot = slots_[s];
      if (slot == 0) {
        keys_.push_back(k);
        slots_[s] = uint32_t(keys_.size());
        return -1;
      }
      if (std::memcmp(keys_[slot - 1].bits, k.bits, sizeof k.bits) == 0) return int64_t(slot) - 1;
    }
  }

 private:
  struct Key {
    uint32_t bits[3];
  };
  static size_t Hash(const Key& k) {
    uint64_t h = k.bits[0] * 0x9E3779B97F4A7C15ull;
    h ^= k.bits[1] + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= k.bits[2] + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 32));
  }

  std::vector<uint32_t> slots_;  // 0 = empty, else 1 + the point's number
  std::vector<Key> keys_;        // the points met in this pass, by number
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_DRAWING_DISTINCT_POINTS_H
