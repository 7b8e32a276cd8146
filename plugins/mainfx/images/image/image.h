// "image": one textured rectangle, for a picture file or the texture of an
// "opengltexture" context.
#ifndef PLUGINS_MAINFX_IMAGES_IMAGE_IMAGE_H
#define PLUGINS_MAINFX_IMAGES_IMAGE_IMAGE_H

#include "vintra/effectbase.h"

namespace mainfx {

class Image : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::image): "image" is a texture name, "position" the
  // centre, "width" and "height" the full size along model x and y, "rotation" degrees about
  // the model z axis through the origin, "fillcolor" modulates the texture, "uvoffset" and
  // "uvrepeat" (x and y used) place it.

  // Draws one textured quad with texture coordinates (offset + corner) ·
  // repeat. The rotation turns about the model origin, not the centre.
  // Returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_IMAGES_IMAGE_IMAGE_H
