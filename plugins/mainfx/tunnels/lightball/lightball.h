// "lightball": a fan of "num" triangles as a geometry list (output
// "tunnel"), its texture coordinates turned by "dist" radians, usually drawn
// with an additive blend by the geometry drawer.
#ifndef PLUGINS_MAINFX_TUNNELS_LIGHTBALL_LIGHTBALL_H
#define PLUGINS_MAINFX_TUNNELS_LIGHTBALL_LIGHTBALL_H

#include "plugins/mainfx/common/tunnel_geomlist.h"
#include "vintra/effectbase.h"

namespace mainfx {

class LightBall : public fx::EffectBase {
 public:
  // Allocates 3 x num vertices with texture coordinates and colours and
  // publishes the list; its flags announce texture coordinates only (the
  // colours, white apex and black rim, are filled but not announced). Fewer
  // than two triangles (no angle step) give an empty list. Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // Triangle i of n: the apex "pos" with texture coordinate (0.5, 0.5), and
  // two rim points at the angles 2 pi i / (n - 1) and 2 pi (i + 1) / (n - 1)
  // on the circle of "radius" about the origin in the plane z = 0, with
  // texture coordinates 0.5 + 0.45 (cos, sin) of the angle plus "dist". The
  // last triangle lies over the first. Returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  OwnedGeomList list_;
  int32_t triangles_ = 0;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_TUNNELS_LIGHTBALL_LIGHTBALL_H
