// Fuzz target: the GIF reader, decoding from memory.
#include <cstdint>

#include "violib/violib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VioPixmap* pixmap = vio_decode_gif(data, size);
  if (pixmap) {
    // Touch the last pixel: the pixmap must be as large as it says.
    volatile uint8_t last = pixmap->pixels[size_t(pixmap->width) * pixmap->height * 4 - 1];
    (void)last;
  }
  vio_free_pixmap(pixmap);
  return 0;
}
