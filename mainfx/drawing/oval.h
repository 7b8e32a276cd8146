// "oval": an ellipse facing the screen, a solid centre with a soft band
// around it that fades from the centre colour to the border colour.
#ifndef MAINFX_DRAWING_OVAL_H
#define MAINFX_DRAWING_OVAL_H

#include "framework/effectbase.h"

namespace mainfx {

class Oval : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kPosition = 0,   // vector "0 0 0": centre, model coordinates
    kWidth = 1,      // float "1": radius along the screen's right
    kHeight = 2,     // float "1": radius along the screen's up
    kCenterCol = 3,  // rgba "1 1 1 1"
    kBorderCol = 4,  // rgba "0 0 0 0"
    kSoftness = 5,   // float ".1": fraction of the radius taken by the band
    kSegments = 6,   // int "32": rim segments
    kColorMask = 7,  // enum, 16 masks, "rgba"
    kBlendMode = 8,  // enum(none,add,mult,alphamix,alphamask) "none"
    kDepthTest = 9,  // enum(false,true) "false"
  };

  // Draws a fan for the solid part and a quad strip for the band; with fewer
  // than one segment nothing is drawn. Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // MAINFX_DRAWING_OVAL_H
