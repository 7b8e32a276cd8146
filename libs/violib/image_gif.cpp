// GIF decoding with stb_image, compiled here for GIF alone.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS VIO_IMAGE_MAX_SIDE
#include "violib.h"  // VIO_IMAGE_MAX_SIDE
#include <stb/stb_image.h>

#include "stb_decode.h"

namespace {

// The screen size and, for the first image, its LZW code size and that its data is all there
// (stb_image reads zeros past the end of the data instead of failing, so a truncated file would
// decode as a partly drawn picture). -> "" or what is wrong.
std::string CheckGif(const uint8_t* d, size_t size) {
  if (size < 13) return "pixel data ends early";
  if (std::string problem = SizeProblem("screen size", d[6] | d[7] << 8, d[8] | d[9] << 8);
      !problem.empty())
    return problem;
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
      if (!skipBlocks()) return "pixel data ends early";
    } else if (d[p] == 0x2C) {  // image: descriptor, local colours, code size, sub-blocks
      if (size - p < 11) return "pixel data ends early";
      const uint8_t flags = d[p + 9];
      p += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
      if (p >= size) return "pixel data ends early";
      if (d[p] > 12) return "LZW code size " + std::to_string(d[p]) + " is over 12";
      ++p;
      return skipBlocks() ? "" : "pixel data ends early";
    } else {
      return "pixel data ends early";  // the trailer or an unknown block before any image
    }
  }
  return "pixel data ends early";
}

}  // namespace

extern "C" VioPixmap* vio_decode_gif(const void* bytes, size_t size) {
  return DecodeWithStb(bytes, size, "GIF", VIO_IMAGE_GIF, 8, CheckGif);
}
