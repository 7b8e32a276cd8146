// "image": one textured rectangle, for a picture file or the texture of an
// "opengltexture" context.
#ifndef MAINFX_DRAWING_IMAGE_H
#define MAINFX_DRAWING_IMAGE_H

#include "framework/effectbase.h"

namespace mainfx {

class Image : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kImage = 0,      // image "bild1.jpg": texture name
    kPosition = 1,   // vector "0 0 0": centre, model coordinates
    kWidth = 2,      // float "1": full width along model x
    kHeight = 3,     // float "1": full height along model y
    kRotation = 4,   // float "0": degrees about the model z axis through the origin
    kBlendMode = 5,  // enum(none,add,mult,alphamix,alphamask) "none"
    kColorMask = 6,  // enum, 16 masks, "rgba"
    kFillColor = 7,  // rgba "1 1 1 1": the texture is modulated by it
    kUVOffset = 8,   // vector "0 0 0": texture offset, x and y used
    kUVRepeat = 9,   // vector "1 1 0": texture repeat count, x and y used
  };

  // Draws one textured quad with texture coordinates (offset + corner) ·
  // repeat. The rotation turns about the model origin, not the centre.
  // Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // MAINFX_DRAWING_IMAGE_H
