// "repeatimage": a row of textured squares (or rectangles of a fixed
// height-to-width ratio) whose centres, colours and sizes run from first to
// last values or are taken from connected arrays.
#ifndef MAINFX_DRAWING_REPEATIMAGE_H
#define MAINFX_DRAWING_REPEATIMAGE_H

#include "framework/effectbase.h"

namespace mainfx {

class RepeatImage : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kNum = 0,          // int "8": number of copies
    kFirstPos = 1,     // vector "0 0 0"
    kLastPos = 2,      // vector "0 0 0"
    kPositions = 3,    // vector-array: centres, replace the two above
    kFirstColor = 4,   // rgba "1 1 1 1"
    kLastColor = 5,    // rgba "1 1 1 1"
    kColors = 6,       // rgba-array: colours, replace the two above
    kFirstSize = 7,    // float "1": width of the first copy
    kLastSize = 8,     // float "1"
    kSizes = 9,        // float-array: widths, replace the two above
    kBlendMode = 10,   // enum(none,add,mult,alphamix,alphamask) "none"
    kColorMask = 11,   // enum, 16 masks, "rgba"
    kImage = 12,       // image: texture name
    kWHMul = 13,       // float "1.0": height-to-width ratio of every copy
  };

  // Stores nothing; succeeds.
  int32_t init(FxHostServices* hostServices) override { return 1; }
  // Draws exactly "num" copies (none when num < 1); a connected array is
  // sampled at num evenly spaced places from its first to its last element.
  // Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // MAINFX_DRAWING_REPEATIMAGE_H
