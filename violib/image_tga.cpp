// TGA decoding with stb_image, compiled here for TGA alone.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib/stb_decode.h"
#include <stb/stb_image.h>

extern "C" VioPixmap* vio_decode_tga(const void* bytes, size_t size) {
  if (!bytes || size == 0 || size > 0x7fffffff)
    return vio::fail<VioPixmap*>(nullptr, "TGA: no data");
  const auto* data = static_cast<const stbi_uc*>(bytes);
  const int length = static_cast<int>(size);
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
