// "metaface": draws a geometry list as textured triangles, keeping only the
// parts where a field read from a pixmap through the turning vertex normals
// lies above a threshold (see libs/clip/threshold_clip.h). A second texture can be
// added on the second texture unit as a sphere-mapped reflection.
#ifndef PLUGINS_MOREFX_METAFACE_METAFACE_H
#define PLUGINS_MOREFX_METAFACE_METAFACE_H

#include <vector>

#include "libs/clip/threshold_clip.h"
#include "vintra/effectbase.h"

namespace morefx {

class Metaface : public fx::EffectBase {
 public:
  // Looks up the second texture unit's selector (glActiveTextureARB) when the
  // context offers GL_ARB_multitexture. Returns 1.
  int32_t init(FxHostServices* host) override;

  // Without a geometry list or a metamap draws nothing and changes no GL
  // state. Otherwise sets blending (when a blend mode is chosen), depth test,
  // textures and the object's transform, and draws the kept triangles; a list
  // without normals keeps nothing. Always returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  std::vector<clip::ClipVertex> kept_;  // reused from frame to frame
};

}  // namespace morefx
#endif  // PLUGINS_MOREFX_METAFACE_METAFACE_H
