// "flash": covers the view with one blended colour quad. Per channel the
// picture becomes colour·(1 - alpha) + picture·(1 - colour): alpha 0 paints
// the colour, alpha 1 only darkens the picture by the colour (black leaves it
// as it is, white turns it black).
#ifndef PLUGINS_MAINFX_IMAGES_FLASH_FLASH_H
#define PLUGINS_MAINFX_IMAGES_FLASH_FLASH_H

#include "vintra/effectbase.h"

namespace mainfx {

class Flash : public fx::EffectBase {
 public:
  // Draws the quad (-5, -5) .. (5, 5) at z = 0 with the blend
  // colour·(1 - a) + destination·(1 - colour). Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_IMAGES_FLASH_FLASH_H
