// GIF decoding with stb_image, compiled here for GIF alone.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib/violib.h"  // VIO_IMAGE_MAX_SIDE
#include <stb/stb_image.h>

#include "violib/stb_decode.h"

namespace {

// stb_image reads zeros past the end of the data instead of failing, so a truncated file would
// decode as a partly drawn picture. This walk checks that the first image's data is all there.
bool pixelDataComplete(const uint8_t* d, size_t size) {
  if (size < 13) return false;
  size_t p = 13 + ((d[10] & 0x80) ? 3u << ((d[10] & 7) + 1) : 0);
  // Skips a chain of sub-blocks ended by an empty one. -> false when the data ends inside it.
  auto skipBlocks = [&]() {
    for (;;) {
      if (p >= size) return false;
      const size_t length = d[p++];
      if (length == 0) return true;
      if (size - p < length) return false;
      p += length;
    }
  };
  while (p < size) {
    if (d[p] == 0x21) {  // extension: label, then sub-blocks
      p += 2;
      if (!skipBlocks()) return false;
    } else if (d[p] == 0x2C) {  // image: descriptor, local colours, code size, sub-blocks
      if (size - p < 11) return false;
      const uint8_t flags = d[p + 9];
      p += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0) + 1;
      return skipBlocks();
    } else {
      return false;  // the trailer or an unknown block before any image
    }
  }
  return false;
}

}  // namespace

extern "C" VioPixmap* vio_decode_gif(const void* bytes, size_t size) {
  return decodeWithStb(bytes, size, "GIF", VIO_IMAGE_GIF, 8, pixelDataComplete);
}
