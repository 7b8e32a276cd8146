// "drawgrid": draws a grid as one textured, optionally vertex-coloured mesh
// of width x height model units, centred on the model origin in the x/y
// plane.
#ifndef PLUGINS_MAINFX_GRIDS_DRAWGRID_DRAWGRID_H
#define PLUGINS_MAINFX_GRIDS_DRAWGRID_DRAWGRID_H

#include <cstdint>
#include <memory>

#include "vintra/effectbase.h"

namespace mainfx {

class DrawGrid : public fx::EffectBase {
 public:
  // Forgets the mesh. Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // Returns 0 without drawing when no grid is connected, its value is null,
  // or it is unreadable (negative size, missing arrays), and when the mesh's
  // arrays cannot be allocated (with a message). Otherwise sets the blend
  // mode, colour mask and depth test, builds the mesh's positions and quad
  // indices when the grid's size differs from the last one (a change of
  // "width" or "height" alone keeps the mesh), binds "image" and draws all
  // quads with one indexed call, the grid's colours replacing "color" when
  // its flags say it carries colours. A grid with fewer than two rows or
  // columns has no quads: nothing is drawn. Returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  int32_t rows_ = 0, columns_ = 0;
  std::unique_ptr<float[]> vertices_;
  std::unique_ptr<uint32_t[]> indices_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GRIDS_DRAWGRID_DRAWGRID_H
