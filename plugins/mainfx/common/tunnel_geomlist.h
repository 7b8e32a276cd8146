// tunnel_geomlist.h - a geometry list owned by the effect that publishes it
// (the tunnels and lightball): the record's address stays for the effect's
// life; the arrays are allocated once, at init.
#ifndef PLUGINS_MAINFX_COMMON_TUNNEL_GEOMLIST_H
#define PLUGINS_MAINFX_COMMON_TUNNEL_GEOMLIST_H

#include <cstdint>
#include <memory>

#include "vintra/records.h"

namespace mainfx {

class OwnedGeomList {
 public:
  // The most vertices a list is given; more is refused.
  static constexpr int64_t kMaxVertices = int64_t(1) << 24;

  // Allocates zeroed arrays for `vertices` vertices (none for 0 or less):
  // positions always, the others as `flags` asks (FX_GEOM_TEXCOORDS,
  // FX_GEOM_NORMALS, FX_GEOM_COLOURS). Sets the flags and a count of 0.
  // More than kMaxVertices, or no memory, prints why on standard error
  // (naming `who`), leaves an empty list (null arrays) and returns false.
  bool allocate(int64_t vertices, int32_t flags, const char* who);

  FxGeomList* record() { return &list_; }
  FxGeomList& get() { return list_; }
  int64_t vertices() const { return vertices_; }

 private:
  FxGeomList list_{0, 0, nullptr, nullptr, nullptr, nullptr};
  int64_t vertices_ = 0;
  std::unique_ptr<float[]> positions_, normals_, texcoords_, colours_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_TUNNEL_GEOMLIST_H
