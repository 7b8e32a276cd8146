// "line": one thick segment with pointed ends, built in eye space so that its
// width is the same on screen at a given depth whatever the model transform.
#ifndef PLUGINS_MAINFX_SHAPES_LINE_LINE_H
#define PLUGINS_MAINFX_SHAPES_LINE_LINE_H

#include "vintra/effectbase.h"

namespace mainfx {

class Line : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::line): "from" and "to" are the ends in model
  // coordinates, "width" the half-thickness in eye-space units.

  // Draws a six-cornered core polygon and a band round it. Ends that meet on
  // screen (the same eye-space x and y) have no direction: nothing is drawn.
  // Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_SHAPES_LINE_LINE_H
