// "opengltexture": the rendering context that draws into the corner
// (0, 0, width, height) of the back buffer and copies that corner into a
// texture, published as output 0, that image effects can show. Its postRender
// clears the whole back buffer afterwards, so a window picture has to be
// drawn after it.
#ifndef PLUGINS_MAINFX_CONTEXTS_OPENGLTEXTURE_OPENGLTEXTURE_H
#define PLUGINS_MAINFX_CONTEXTS_OPENGLTEXTURE_OPENGLTEXTURE_H

#include "vintra/effectbase.h"

namespace mainfx {

class OpenGLTexture : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::opengltexture): "width" x "height" pixels, the
  // camera inputs of "openglrender", "flipx" mirrors the picture; output "texture".

  // Generates the texture name into output 0. Needs a current GL context.
  int32_t init(FxHostServices* hostServices) override;
  // Pushes the current matrix and all attributes, clears colour and depth,
  // sets the viewport to the texture's size and applies the camera. Returns 1.
  int32_t render(float time, int32_t unused) override;
  // Copies the corner into the texture (any GL error of the copy is read and
  // dropped), pops the attributes and the matrix, then clears the colour and
  // depth buffers of the whole window.
  void postRender() override;

 private:
  uint32_t texture_ = 0;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_CONTEXTS_OPENGLTEXTURE_OPENGLTEXTURE_H
