// "sprites": one camera-facing textured square per point of a point set, its
// size and colour weighted between tail (weight 0) and head (weight 1); a
// point is drawn only while its weight is above 0.
#ifndef MAINFX_DRAWING_SPRITES_H
#define MAINFX_DRAWING_SPRITES_H

#include "framework/effectbase.h"

namespace mainfx {

class Sprites : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kImage = 0,       // image: texture of every sprite
    kPositions = 1,   // vector-array: centres, model coordinates
    kHeadSize = 2,    // float "1": edge length at weight 1
    kTailSize = 3,    // float "1": edge length at weight 0
    kHeadColor = 4,   // rgba "1 1 1 1"
    kTailColor = 5,   // rgba "1 1 1 1"
    kColorMask = 6,   // enum, 16 masks, "rgba"
    kBlendMode = 7,   // enum(none,add,mult,alphamix,alphamask) "none"
    kDepthTest = 8,   // enum(false,true) "true"
    kDepthWrite = 9,  // enum(false,true) "false"
    kWeights = 10,    // float-array: one weight per position
  };

  // Stores nothing; succeeds.
  int32_t init(FxHostServices* hostServices) override { return 1; }
  // Returns 0 without drawing when positions or weights is not connected (or
  // empty). Otherwise draws the points that have a weight above 0, leaves the
  // depth write mask as it found it, and returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // MAINFX_DRAWING_SPRITES_H
