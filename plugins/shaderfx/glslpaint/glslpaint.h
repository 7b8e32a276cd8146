// "glslpaint": runs a fragment shader over the context's viewport, or over a rectangle of it
// given as fractions (left, bottom, width, height), blended as the other drawing effects blend.
#ifndef PLUGINS_SHADERFX_GLSLPAINT_GLSLPAINT_H
#define PLUGINS_SHADERFX_GLSLPAINT_GLSLPAINT_H

#include "plugins/shaderfx/common/shader_pass.h"

namespace shaderfx {

class GlslPaint : public ShaderPass {
 public:
  // Draws the shader for the element's time; returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_GLSLPAINT_GLSLPAINT_H
