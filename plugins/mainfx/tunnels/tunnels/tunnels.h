// The tunnel producers "tritunnel" (a straight cylinder) and "trvextrude"
// (rings following a path of points). Both publish a geometry list of
// 2 x segments x columns triangles (output "tunnel") with texture
// coordinates and normals, rebuilt at every render.
//
// Cell (i, k) of ring i and column k is the six vertices A, B, C, B, D, C
// from vertex 6 (i columns + k): A and C on ring i at the angles
// k 2pi / (columns - 1) and (k + 1) 2pi / (columns - 1), B and D on ring
// i + 1 at the same angles. The ring closes after columns - 1 cells (the
// last column lies over the first) while u runs k / columns to
// (k + 1) / columns over the whole texture. Normals are radius (cos, sin, 0)
// of the corner's angle, not normalised.
//
// Fewer than two columns (no angle step) or no segments give an empty list
// (count 0), as do sizes whose vertices exceed the list limit (with a
// message). The list is empty (count 0) until the first render builds it.
#ifndef PLUGINS_MAINFX_TUNNELS_TUNNELS_TUNNELS_H
#define PLUGINS_MAINFX_TUNNELS_TUNNELS_TUNNELS_H

#include "plugins/mainfx/common/tunnel_geomlist.h"
#include "vintra/effectbase.h"

namespace mainfx {

class TunnelBase : public fx::EffectBase {
 protected:
  // Allocates 6 x segments x columns vertices and publishes the list.
  int32_t initList(int32_t segments, int32_t columns, const char* who);
  // Fills every cell: ring(i, &cx, &cy, &scale, &z) gives ring i's centre,
  // radius factor and z; v(i) its texture v. Sets the triangle count.
  template <typename Ring, typename V>
  void build(float radius, Ring ring, V v);

  OwnedGeomList list_;
  int32_t segments_ = 0, columns_ = 0;  // 0 when the list is empty
};

class TriTunnel : public TunnelBase {
 public:
  // Allocates and publishes the list for "segments" x "columns". Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // Ring i at z = -i, v = i / segments, radius "radius". Returns 1.
  int32_t render(float time, int32_t unused) override;
};

class TrvExtrude : public TunnelBase {
 public:
  // Allocates and publishes the list for "segments" x "columns". Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // Ring i centred at (x, y) of point i of "pos", radius "radius" times its
  // z, at z = zstep i, v = vofs + i / segments. A path that is not connected
  // or has fewer than segments + 1 points leaves the list as it was. Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_TUNNELS_TUNNELS_TUNNELS_H
