// TGA decoding with stb_image, compiled here for TGA alone.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib/stb_decode.h"
#include <stb/stb_image.h>

namespace {

// stb_image reads zeros past the end of the data instead of failing, so a truncated file would
// decode as a picture with black at the bottom. This walk checks that the pixel data is all there.
bool pixelDataComplete(const uint8_t* d, size_t size) {
  if (size < 18) return false;
  const unsigned type = d[2], depth = d[16];
  const size_t width = d[12] | d[13] << 8, height = d[14] | d[15] << 8;
  const size_t colourMap = d[1] == 1 ? size_t(d[5] | d[6] << 8) * ((d[7] + 7) / 8) : 0;
  const size_t pixelBytes = (depth + 7) / 8;
  size_t p = 18 + d[0] + colourMap;
  const size_t pixels = width * height;
  if (p > size || pixelBytes == 0) return false;
  if (type < 8) return (size - p) / pixelBytes >= pixels;
  for (size_t done = 0; done < pixels;) {
    if (p >= size) return false;
    const uint8_t packet = d[p++];
    const size_t count = (packet & 0x7f) + 1;
    const size_t bytes = (packet & 0x80) ? pixelBytes : count * pixelBytes;
    if (size - p < bytes) return false;
    p += bytes;
    done += count;
  }
  return true;
}

}  // namespace

extern "C" VioPixmap* vio_decode_tga(const void* bytes, size_t size) {
  if (!bytes || size == 0 || size > 0x7fffffff)
    return vio::fail<VioPixmap*>(nullptr, "TGA: no data");
  const auto* data = static_cast<const stbi_uc*>(bytes);
  const int length = static_cast<int>(size);
  if (!pixelDataComplete(data, size))
    return vio::fail<VioPixmap*>(nullptr, "%s: pixel data ends early", "TGA");
  int width = 0, height = 0, channels = 0;
  // The header alone first: refuse sizes out of range before stb_image allocates for them.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return vio::fail<VioPixmap*>(nullptr, "TGA: %s", stbi_failure_reason());
  if (static_cast<long>(width) * height > VIO_IMAGE_MAX_PIXELS)
    return vio::fail<VioPixmap*>(nullptr, "TGA: image size %dx%d out of range", width, height);
  unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  return vio::pixmapFromStb(rgba, width, height, VIO_IMAGE_TGA, channels * 8, "TGA",
                            stbi_failure_reason(), stbi_image_free);
}
