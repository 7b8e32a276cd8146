// "line": one thick segment with pointed ends, built in eye space so that its
// width is the same on screen at a given depth whatever the model transform.
#ifndef MAINFX_DRAWING_LINE_H
#define MAINFX_DRAWING_LINE_H

#include "framework/effectbase.h"

namespace mainfx {

class Line : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kFrom = 0,       // vector "-1 -1 0": start point, model coordinates
    kTo = 1,         // vector "1 1 0": end point
    kWidth = 2,      // float ".1": half-thickness in eye-space units
    kCenterCol = 3,  // rgba "1 1 1 1"
    kBorderCol = 4,  // rgba "0 0 0 0"
    kSoftness = 5,   // float ".1"
    kColorMask = 6,  // enum, 16 masks, "rgba"
    kBlendMode = 7,  // enum(none,add,mult,alphamix,alphamask) "none"
  };

  // Draws a six-cornered core polygon and a band round it. Ends that meet on
  // screen (the same eye-space x and y) have no direction: nothing is drawn.
  // Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // MAINFX_DRAWING_LINE_H
