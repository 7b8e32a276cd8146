// "rectangle": a rectangle facing the screen, rotated in the screen plane
// about its centre, with a solid middle and a soft band round it.
#ifndef MAINFX_DRAWING_RECTANGLE_H
#define MAINFX_DRAWING_RECTANGLE_H

#include "framework/effectbase.h"

namespace mainfx {

class Rectangle : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kPosition = 0,   // vector "0 0 0": centre
    kWidth = 1,      // float "1": half-width along the screen's right
    kHeight = 2,     // float "1": half-height along the screen's up
    kCenterCol = 3,  // rgba "1 1 1 1"
    kBorderCol = 4,  // rgba "0 0 0 0"
    kSoftness = 5,   // float ".1"
    kRotation = 6,   // float "0": degrees about the view axis
    kColorMask = 7,  // enum, 16 masks, "rgba"
    kBlendMode = 8,  // enum(none,add,mult,alphamix,alphamask) "none"
  };

  // Draws the inner quad and a closed ring of ten strip vertices. Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // MAINFX_DRAWING_RECTANGLE_H
