// "pantaline": one textured rectangle, axis-aligned, drawn without depth test.
#ifndef PLUGINS_EXTRAFX_PANTALINE_PANTALINE_H
#define PLUGINS_EXTRAFX_PANTALINE_PANTALINE_H

#include "vintra/effectbase.h"

namespace extrafx {

class Pantaline : public fx::EffectBase {
 public:
  int32_t init(FxHostServices*) override { return 1; }

  // Draws the quad of width x height centred on position, texture coordinate
  // (0, 0) at its lower left. The blend mode and colour mask are always set
  // (with blend mode none only the colour mask changes). Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace extrafx
#endif  // PLUGINS_EXTRAFX_PANTALINE_PANTALINE_H
