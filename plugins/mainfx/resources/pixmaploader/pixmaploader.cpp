/*
 * Turns an image resource held in memory into a pixmap and a float copy of its colours. Both init
 * and changed call load, which lends the bytes to the memfile driver for one read, then publish,
 * which points the outputs at storage this object owns.
 */
#include "pixmaploader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "mainfx/properties.h"
#include "memfile.h"

namespace mainfx {

namespace P = props::pixmaploader;

PixmapLoader::~PixmapLoader() { vio_free_pixmap(pixmap_); }

int32_t PixmapLoader::init(FxHostServices* hostServices) {
  host = hostServices;
  vio_free_pixmap(pixmap_);
  pixmap_ = nullptr;
  const FxResource* r = inputValue(P::kName);
  if (!r || !r->name || !r->name[0]) return 0;
  if (VioPixmap* p = load()) publish(p);
  return 1;
}

void PixmapLoader::changed(int32_t kind, uint32_t index) {
  if (kind != fx::kBindInput || index != P::kName.index) return;
  const FxResource* r = inputValue(P::kName);
  if (!r || !r->name || !r->name[0]) return;
  VioPixmap* fresh = load();
  if (!fresh) return;  // the old pixmap stays current and published
  VioPixmap* old = pixmap_;
  publish(fresh);
  // Freed last, once the pixmap output no longer points at it.
  vio_free_pixmap(old);
}

VioPixmap* PixmapLoader::load() const {
  const FxResource* r = inputValue(P::kName);
  // The file name's extension picks the reader, as for every image the engine reads.
  if (!memfile::EnsureMounted() || !vio_select("memfile")) return nullptr;
  // A null byte pointer leaves no block set, so the driver's open returns null.
  memfile::SetBlock(r->bytes, r->bytes ? r->size : 0);
  VioPixmap* p = vio_read_image(r->name);
  memfile::ClearBlock();
  vio_end_select("memfile");
  if (!p) std::fprintf(stderr, "pixmaploader: %s: %s\n", r->name, vio_error());
  return p;
}

void PixmapLoader::publish(VioPixmap* pixmap) {
  pixmap_ = pixmap;
  const size_t pixels = size_t(pixmap->width) * size_t(pixmap->height);
  colourData_.reset(new (std::nothrow) float[pixels * 4]);
  if (colourData_) {
    // Four floats per pixel: 32 x 16 pixels give 2048 floats, and a byte of 51 becomes 0.2.
    for (size_t k = 0; k < pixels * 4; ++k)
      colourData_[k] = float(pixmap->pixels[k]) * (1.0f / 255.0f);
    // The count is in colours, not floats: 512 for 32 x 16.
    colours_ = {int32_t(pixels), colourData_.get()};
  } else {
    std::fprintf(
        stderr, "pixmaploader: no memory for the colours of a %d x %d picture; \"data\" is empty\n",
        pixmap->width, pixmap->height);
    colours_ = {0, nullptr};
  }
  out(P::kWidth, pixmap->width);
  out(P::kHeight, pixmap->height);
  out(P::kData, &colours_);
  out(P::kPixmap, pixmap);
}

}  // namespace mainfx
