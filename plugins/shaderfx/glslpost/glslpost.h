// "glslpost": replaces the picture drawn so far in its context (the viewport) with the output of
// a shader, which reads that picture as iChannel0 by default. The picture is copied once per
// frame.
#ifndef PLUGINS_SHADERFX_GLSLPOST_GLSLPOST_H
#define PLUGINS_SHADERFX_GLSLPOST_GLSLPOST_H

#include "plugins/shaderfx/common/shader_pass.h"

namespace shaderfx {

class GlslPost : public ShaderPass {
 public:
  // Copies the picture and draws the shader over the viewport; returns 1.
  int32_t render(float time, int32_t unused) override;
};

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_GLSLPOST_GLSLPOST_H
