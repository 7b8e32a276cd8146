// "sprites": one camera-facing textured square per point of a point set, its
// size and colour weighted between tail (weight 0) and head (weight 1); a
// point is drawn only while its weight is above 0.
#ifndef PLUGINS_MAINFX_IMAGES_SPRITES_SPRITES_H
#define PLUGINS_MAINFX_IMAGES_SPRITES_SPRITES_H

#include <vector>

#include "vintra/effectbase.h"

namespace mainfx {

class Sprites : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::sprites): "positions" are the centres in model
  // coordinates, "weights" one weight per position; "tailsize"/"headsize" the edge length and
  // "tailcolor"/"headcolor" the colour at weight 0 and 1.

  // Stores nothing; succeeds.
  int32_t init(FxHostServices* hostServices) override { return 1; }
  // Returns 0 without drawing when positions or weights is not connected (or
  // empty). Otherwise draws the points that have a weight above 0, leaves the
  // depth write mask as it found it, and returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  // The frame's corners, drawn with one array draw.
  struct SpriteVertex {
    float texcoord[2];
    float colour[4];
    float position[3];
  };
  std::vector<SpriteVertex> vertices_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_IMAGES_SPRITES_SPRITES_H
