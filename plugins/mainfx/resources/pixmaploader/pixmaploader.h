// "pixmaploader": decodes the image file held by its resource input (JPEG,
// TGA, PCX or GIF, chosen by the name's extension) through the file
// library's readers and the "memfile" driver, and publishes the pixmap.
#ifndef PLUGINS_MAINFX_RESOURCES_PIXMAPLOADER_PIXMAPLOADER_H
#define PLUGINS_MAINFX_RESOURCES_PIXMAPLOADER_PIXMAPLOADER_H

#include <cstdint>
#include <memory>

#include "libs/violib/violib.h"
#include "vintra/effectbase.h"

namespace mainfx {

class PixmapLoader : public fx::EffectBase {
 public:
  ~PixmapLoader() override;

  // Returns 0 when the resource has no name; otherwise loads (below) and
  // returns 1, also when nothing could be read.
  int32_t init(FxHostServices* hostServices) override;
  // A re-bound "name" is loaded; on success the new pixmap is published and
  // the old one freed, on failure the old one stays current and published.
  void changed(int32_t kind, uint32_t index) override;
  int32_t render(float, int32_t) override { return 1; }

 private:
  // Decodes the resource: the reader follows the last three characters of
  // its name ("jpg", "tga", "pcx", "gif", any letter case); other names,
  // names shorter than three characters, and blocks a reader rejects (the
  // library's limits apply) give null. The library's reason is printed.
  VioPixmap* load() const;
  // Makes `pixmap` current and writes the outputs: width, height, the
  // pixels as an rgba-array of width x height colours 0..1, and the pixmap.
  void publish(VioPixmap* pixmap);

  VioPixmap* pixmap_ = nullptr;
  FxArray colours_{0, nullptr};
  std::unique_ptr<float[]> colourData_;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_RESOURCES_PIXMAPLOADER_PIXMAPLOADER_H
