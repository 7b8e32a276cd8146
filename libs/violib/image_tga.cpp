// TGA decoding with stb_image, compiled here for TGA alone.
//
// TGA holds colour-mapped, true-colour and grey pictures, plain or run-length encoded, after an
// 18-byte header. Byte 17 says where the first stored pixel goes: bit 5 top (else bottom), bit 4
// right (else left). stb_image follows bit 5 only, so pictures stored right to left are mirrored
// back here.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib.h"  // VIO_IMAGE_MAX_SIDE
#include <stb/stb_image.h>

#include <algorithm>

#include "stb_decode.h"

namespace {

// The image size, and that the pixel data is all there (stb_image reads zeros past the end
// instead of failing, so a truncated file would decode as a picture with black at the bottom).
// -> "" or what is wrong.
std::string CheckTga(const uint8_t* d, size_t size) {
  if (size < 18) return "pixel data ends early";
  const unsigned type = d[2], depth = d[16];
  const size_t width = d[12] | d[13] << 8, height = d[14] | d[15] << 8;
  if (std::string problem = SizeProblem("image size", long(width), long(height)); !problem.empty())
    return problem;
  const size_t colourMap = d[1] == 1 ? size_t(d[5] | d[6] << 8) * ((d[7] + 7) / 8) : 0;
  const size_t pixelBytes = (depth + 7) / 8;
  size_t p = 18 + d[0] + colourMap;
  const size_t pixels = width * height;
  if (p > size || pixelBytes == 0) return "pixel data ends early";
  if (type < 8) return (size - p) / pixelBytes >= pixels ? "" : "pixel data ends early";
  for (size_t done = 0; done < pixels;) {
    if (p >= size) return "pixel data ends early";
    const uint8_t packet = d[p++];
    const size_t count = (packet & 0x7f) + 1;
    const size_t bytes = (packet & 0x80) ? pixelBytes : count * pixelBytes;
    if (size - p < bytes) return "pixel data ends early";
    p += bytes;
    done += count;
  }
  return "";
}

}  // namespace

extern "C" VioPixmap* vio_decode_tga(const void* bytes, size_t size) {
  VioPixmap* pixmap = DecodeWithStb(bytes, size, "TGA", VIO_IMAGE_TGA, 0, CheckTga);
  const bool rightToLeft = pixmap && (static_cast<const uint8_t*>(bytes)[17] & 0x10);
  for (int32_t y = 0; rightToLeft && y < pixmap->height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixmap->pixels + size_t(y) * pixmap->width * 4);
    std::reverse(row, row + pixmap->width);
  }
  return pixmap;
}
