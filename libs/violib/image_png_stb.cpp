// PNG decoding with stb_image, for the web build, which has no libpng (the native build uses
// image_png.cpp). A PNG file is the signature, then chunks (length, type, data, CRC), IHDR
// first and IEND last. stb_image reads every colour type and depth, interlacing and tRNS
// transparency; 16-bit channels are reduced to their high byte as the native reader does.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib.h"  // VIO_IMAGE_MAX_SIDE
#include <stb/stb_image.h>

#include "stb_decode.h"

namespace {

// The signature, and the IEND chunk that a whole file ends with (stb_image would decode a
// truncated file as a partly empty picture). -> "" or what is wrong.
std::string CheckPng(const uint8_t* d, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(d, kSignature, 8) != 0) return "not a PNG file";
  const size_t from = size > 64 ? size - 64 : 8;
  for (size_t i = size - 4; i >= from && i + 4 <= size; --i)
    if (std::memcmp(d + i, "IEND", 4) == 0) return "";
  return "the file ends before its IEND chunk";
}

}  // namespace

extern "C" VioPixmap* vio_decode_png(const void* bytes, size_t size) {
  return DecodeWithStb(bytes, size, "PNG", VIO_IMAGE_PNG, 0, CheckPng);
}
