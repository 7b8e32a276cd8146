// "oval": an ellipse facing the screen, a solid centre with a soft band
// around it that fades from the centre colour to the border colour.
#ifndef PLUGINS_MAINFX_SHAPES_OVAL_OVAL_H
#define PLUGINS_MAINFX_SHAPES_OVAL_OVAL_H

#include "vintra/effectbase.h"

namespace mainfx {

class Oval : public fx::EffectBase {
 public:
  // Draws a fan for the solid part and a quad strip for the band; with fewer
  // than one segment nothing is drawn. Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_SHAPES_OVAL_OVAL_H
