// Shared by the TGA and GIF decoders, each of which compiles its own copy of stb_image limited
// to its one format, so that a TGA file is never read as anything else.
#pragma once

#include <cstring>

#include "violib/internal.h"

namespace vio {

// Copies stb_image's RGBA result into a new pixmap and releases it.
template <typename Free>
VioPixmap* pixmapFromStb(unsigned char* rgba, int width, int height, int format, int bits,
                         const char* formatName, const char* reason, Free release) {
  if (!rgba) return fail<VioPixmap*>(nullptr, "%s: %s", formatName, reason ? reason : "corrupt");
  VioPixmap* pixmap = newPixmap(width, height, format, bits);
  if (pixmap) std::memcpy(pixmap->pixels, rgba, static_cast<size_t>(width) * height * 4);
  release(rgba);
  return pixmap;
}

}  // namespace vio
