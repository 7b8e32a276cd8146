// "flower": a fire flower, a textured fan whose rim radius is modulated by
// a pixmap scrolled in time, read downward on one side and upward on the
// mirrored side, so the flames flicker symmetrically.
#ifndef PLUGINS_MAINFX_PARTICLES_FLOWER_FLOWER_H
#define PLUGINS_MAINFX_PARTICLES_FLOWER_FLOWER_H

#include <cstdint>

#include "libs/violib/violib.h"
#include "vintra/effectbase.h"

namespace mainfx {

// The rim radius factor of rim vertex i of n at `time` for `pixmap` (the
// first byte of each pixel, 0..255 as 0..1), before multiplying by the
// radius. With d = (time + 0.5) speed, e = d - 0.5, h = d + 0.5, f = e -
// trunc(e), step = W / (n - 1), column a = trunc(i step) and the mirrored
// column b = trunc(-i step), rows and columns wrapped by masking with H - 1
// and W - 1 (sizes that are not powers of two stay inside the picture):
//   A = f P(trunc h, a) + (1 - f) P(trunc e, a)
//   B = (1 - f) P(trunc -e, b) + f P(trunc -h, b);   result A B.
// A row that is not a finite number below 2^63 in size reads row 0.
// Needs n >= 2 and a pixmap of at least 1 x 1 with pixels.
double FlowerRim(const VioPixmap& pixmap, int32_t i, int32_t n, float time, float speed);

class Flower : public fx::EffectBase {
 public:
  // Returns 0 without drawing when no pixmap is connected or it holds no
  // pixels. Otherwise sets blend mode, colour mask, depth test and texture,
  // and draws a fan: the centre "position" with texture coordinate (0, 0),
  // then "segment" rim vertices at angles 2 pi i / (segment - 1) and radius
  // "radius" times FlowerRim, texture coordinate (0.9, 0), all coloured
  // "color". Fewer than two rim vertices draw nothing. Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_PARTICLES_FLOWER_FLOWER_H
