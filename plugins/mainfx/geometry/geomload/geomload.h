// "geomload": the mesh of lowest id in a scene file, as a geometry list.
//
// The file is read with the mesh-only loader (every chunk but meshes is skipped), the
// mesh is converted once into a master list (optionally centred on the origin by its
// bounding box, which always includes the origin), and every render copies the master
// into the published list with the positions scaled. Distorters downstream therefore
// start from the loaded shape each frame.
#ifndef PLUGINS_MAINFX_GEOMETRY_GEOMLOAD_GEOMLOAD_H
#define PLUGINS_MAINFX_GEOMETRY_GEOMLOAD_GEOMLOAD_H

#include "plugins/mainfx/common/geomlist_buffer.h"
#include "vintra/effectbase.h"

namespace mainfx {

class GeomLoad : public fx::EffectBase {
 public:
  // Loads and converts the file input. A resource without data, or a damaged file
  // (reported on standard error), publishes nothing. Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // A new file binding reloads; when the new file has no data or is damaged, the
  // previous geometry stays.
  void changed(int32_t kind, uint32_t index) override;
  // Publishes the scaled copy. Returns 0 while nothing is published, else 1.
  int32_t render(float time, int32_t unused) override;

 private:
  // Loads the file input; -> false (nothing changed) when there is nothing to convert.
  bool load();

  bool loaded_ = false;
  GeomListBuffer master_, published_;
  int64_t vertices_ = 0;         // n: vertices in both lists
  int32_t meshVertexCount_ = 0;  // positions are copied only when this is not 0
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GEOMETRY_GEOMLOAD_GEOMLOAD_H
