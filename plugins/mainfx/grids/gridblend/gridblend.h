// "gridblend": mixes two grids of the same size into a third.
#ifndef PLUGINS_MAINFX_GRIDS_GRIDBLEND_GRIDBLEND_H
#define PLUGINS_MAINFX_GRIDS_GRIDBLEND_GRIDBLEND_H

#include "plugins/mainfx/common/grid_record.h"
#include "vintra/effectbase.h"

namespace mainfx {

class GridBlend : public fx::EffectBase {
 public:
  // Publishes nothing yet (output "output" null). Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // With "grid_a" and "grid_b" of the same rows and columns: creates the
  // output grid on the first such render (flags of grid_a, or of grid_b when
  // they differ and grid_b's are larger) and publishes it, resizes it when
  // the inputs' size changed since, and mixes with the weight "blend" of
  // grid_a (clamped to 0..1, NaN counts as 0); see gridnodes::Blend. Returns
  // 1. A missing or unreadable input, or inputs of different sizes, leave
  // the output exactly as it was (possibly still unpublished) and return 0:
  // a consumer then draws the last mix, or nothing.
  int32_t render(float time, int32_t unused) override;

 private:
  OwnedGrid grid_;
  bool created_ = false;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GRIDS_GRIDBLEND_GRIDBLEND_H
