// JPEG decoding with stb_image, for the web build, which has no libjpeg (the native build uses
// image_jpeg.cpp). stb_image's inverse transform and chroma upsampling round a little
// differently from libjpeg's, by a step or two of 255 in a few pixels.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib.h"  // VIO_IMAGE_MAX_SIDE
#include <stb/stb_image.h>

#include "stb_decode.h"

namespace {

// The start marker, and the end marker that a whole file has (stb_image would decode a truncated
// file as a partly grey picture). -> "" or what is wrong.
std::string CheckJpeg(const uint8_t* d, size_t size) {
  if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return "not a JPEG file";
  // Padding after the end marker is common; look at the last bytes for it.
  const size_t from = size > 64 ? size - 64 : 2;
  for (size_t i = size - 1; i > from; --i)
    if (d[i - 1] == 0xFF && d[i] == 0xD9) return "";
  return "pixel data ends early";
}

}  // namespace

extern "C" VioPixmap* vio_decode_jpeg(const void* bytes, size_t size) {
  return DecodeWithStb(bytes, size, "JPEG", VIO_IMAGE_JPEG, 0, CheckJpeg);
}
