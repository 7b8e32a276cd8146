// What every image-reader fuzz target does with one input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/violib/violib.h"

// Decodes the input; a pixmap that comes back must be as large as it says, so its last pixel is
// read. Always 0, as libFuzzer wants.
inline int FuzzImageDecoder(VioPixmap* (*decode)(const void*, size_t), const uint8_t* data,
                            size_t size) {
  VioPixmap* pixmap = decode(data, size);
  if (pixmap) {
    volatile uint8_t last = pixmap->pixels[size_t(pixmap->width) * pixmap->height * 4 - 1];
    (void)last;
  }
  vio_free_pixmap(pixmap);
  return 0;
}
