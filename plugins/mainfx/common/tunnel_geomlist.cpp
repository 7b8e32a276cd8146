/*
 * Allocates the arrays of a geometry list and points its record at them only once every requested
 * array exists. The count in the record stays 0 even on success, while vertices_ holds the
 * capacity.
 */
#include "tunnel_geomlist.h"

#include <cstdio>
#include <new>

namespace mainfx {

bool OwnedGeomList::allocate(int64_t vertices, int32_t flags, const char* who) {
  // The record drops its pointers before the arrays are freed, so it never points at released
  // memory. The flags stay set even when allocation fails, so they don't prove that an array
  // exists.
  list_ = {flags, 0, nullptr, nullptr, nullptr, nullptr};
  positions_.reset();
  normals_.reset();
  texcoords_.reset();
  colours_.reset();
  vertices_ = 0;
  if (vertices <= 0) return true;
  if (vertices > kMaxVertices) {
    std::fprintf(stderr, "%s: %lld vertices is more than the limit of %lld; the list stays empty\n",
                 who, static_cast<long long>(vertices), static_cast<long long>(kMaxVertices));
    return false;
  }
  const size_t n = size_t(vertices);
  auto make = [n](size_t per) {
    return std::unique_ptr<float[]>(new (std::nothrow) float[n * per]());
  };
  positions_ = make(3);
  if (flags & FX_GEOM_NORMALS) normals_ = make(3);
  if (flags & FX_GEOM_TEXCOORDS) texcoords_ = make(2);
  if (flags & FX_GEOM_COLOURS) colours_ = make(3);
  // Only arrays that the flags ask for count as failures; the others are null by design.
  if (!positions_ || (flags & FX_GEOM_NORMALS && !normals_) ||
      (flags & FX_GEOM_TEXCOORDS && !texcoords_) || (flags & FX_GEOM_COLOURS && !colours_)) {
    positions_.reset();
    normals_.reset();
    texcoords_.reset();
    colours_.reset();
    std::fprintf(stderr, "%s: no memory for %lld vertices; the list stays empty\n", who,
                 static_cast<long long>(vertices));
    return false;
  }
  vertices_ = vertices;
  list_.positions = positions_.get();
  list_.normals = normals_.get();
  list_.texcoords = texcoords_.get();
  list_.colours = colours_.get();
  return true;
}

}  // namespace mainfx
