// "repeatimage": a row of textured squares (or rectangles of a fixed
// height-to-width ratio) whose centres, colours and sizes run from first to
// last values or are taken from connected arrays.
#ifndef PLUGINS_MAINFX_IMAGES_REPEATIMAGE_REPEATIMAGE_H
#define PLUGINS_MAINFX_IMAGES_REPEATIMAGE_REPEATIMAGE_H

#include "vintra/effectbase.h"

namespace mainfx {

class RepeatImage : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::repeatimage): "num" copies; centre, colour and
  // width run from "first*" to "last*" or come from connected "positions", "colors" and
  // "sizes" arrays; "whmul" is every copy's height-to-width ratio.

  // Stores nothing; succeeds.
  int32_t init(FxHostServices* hostServices) override { return 1; }
  // Draws exactly "num" copies (none when num < 1); a connected array is
  // sampled at num evenly spaced places from its first to its last element.
  // Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_IMAGES_REPEATIMAGE_REPEATIMAGE_H
