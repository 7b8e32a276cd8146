// "rectangle": a rectangle facing the screen, rotated in the screen plane
// about its centre, with a solid middle and a soft band round it.
#ifndef PLUGINS_MAINFX_SHAPES_RECTANGLE_RECTANGLE_H
#define PLUGINS_MAINFX_SHAPES_RECTANGLE_RECTANGLE_H

#include "vintra/effectbase.h"

namespace mainfx {

class Rectangle : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::rectangle): "position" is the centre, "width" and
  // "height" the half-extents along the screen's right and up, "rotation" degrees about the
  // view axis, "softness" the fraction of the size the soft band takes.

  // Draws the inner quad and a closed ring of ten strip vertices. Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_SHAPES_RECTANGLE_RECTANGLE_H
