// geomlist_buffer.h - a geometry list owned by the effect that produces it.
//
// The record's address stays the same for the owner's life, so it can be published
// once; resizing replaces only the arrays.
#ifndef PLUGINS_MAINFX_COMMON_GEOMLIST_BUFFER_H
#define PLUGINS_MAINFX_COMMON_GEOMLIST_BUFFER_H

#include <cstdint>
#include <exception>
#include <vector>

#include "vintra/records.h"

namespace mainfx {

class GeomListBuffer {
 public:
  // Makes room for `vertices` vertices, all zero: positions always, normals, texture
  // coordinates and colours when asked (their pointers are null otherwise). Flags and
  // count are left to the caller. -> false when memory runs out or the size is
  // negative; the list is then empty (count 0, all pointers null).
  bool resize(int64_t vertices, bool normals, bool texcoords, bool colours) {
    clear();
    if (vertices < 0) return false;
    try {
      const size_t n = size_t(vertices);
      positions_.assign(3 * n, 0.0f);
      if (normals) normals_.assign(3 * n, 0.0f);
      if (texcoords) texcoords_.assign(2 * n, 0.0f);
      if (colours) colours_.assign(3 * n, 0.0f);
    } catch (const std::exception&) {  // out of memory, or beyond what a vector holds
      clear();
      return false;
    }
    list_.positions = positions_.data();
    list_.normals = normals ? normals_.data() : nullptr;
    list_.texcoords = texcoords ? texcoords_.data() : nullptr;
    list_.colours = colours ? colours_.data() : nullptr;
    return true;
  }
  // Releases the arrays; the list becomes empty.
  void clear() {
    list_ = FxGeomList{};
    std::vector<float>().swap(positions_);
    std::vector<float>().swap(normals_);
    std::vector<float>().swap(texcoords_);
    std::vector<float>().swap(colours_);
  }
  FxGeomList* list() { return &list_; }
  const FxGeomList* list() const { return &list_; }
  // Vertices the arrays have room for.
  int64_t capacity() const { return int64_t(positions_.size() / 3); }

 private:
  FxGeomList list_{};
  std::vector<float> positions_, normals_, texcoords_, colours_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_GEOMLIST_BUFFER_H
