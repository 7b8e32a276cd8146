// GIF decoding with stb_image, compiled here for GIF alone.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib/stb_decode.h"
#include <stb/stb_image.h>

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
  if (!bytes || size == 0 || size > 0x7fffffff)
    return vio::fail<VioPixmap*>(nullptr, "GIF: no data");
  const auto* data = static_cast<const stbi_uc*>(bytes);
  const int length = static_cast<int>(size);
  if (!pixelDataComplete(data, size))
    return vio::fail<VioPixmap*>(nullptr, "%s: pixel data ends early", "GIF");
  int width = 0, height = 0, channels = 0;
  // The header alone first: refuse sizes out of range before stb_image allocates for them.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return vio::fail<VioPixmap*>(nullptr, "GIF: %s", stbi_failure_reason());
  if (static_cast<long>(width) * height > VIO_IMAGE_MAX_PIXELS)
    return vio::fail<VioPixmap*>(nullptr, "GIF: image size %dx%d out of range", width, height);
  unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  return vio::pixmapFromStb(rgba, width, height, VIO_IMAGE_GIF, 8, "GIF",
                            stbi_failure_reason(), stbi_image_free);
}
