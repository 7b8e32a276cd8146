// Shared by the TGA and GIF decoders, each of which compiles its own copy of stb_image limited
// to its one format, so that a TGA file is never read as anything else. Include it after
// <stb/stb_image.h>: the function below calls that file's own (static) copy of stb_image.
#pragma once

#include <cstring>
#include <string>

#include "internal.h"

namespace {

// A picture's size as its header gives it: "" when it is within the limits, else what is wrong
// ("image size 0x0", "image size 20000x20 is over the limit of 16384 a side").
inline std::string SizeProblem(const char* what, long width, long height) {
  const std::string size =
      std::string(what) + " " + std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) return size;
  if (width > VIO_IMAGE_MAX_SIDE || height > VIO_IMAGE_MAX_SIDE)
    return size + " is over the limit of " + std::to_string(VIO_IMAGE_MAX_SIDE) + " a side";
  if (width * height > VIO_IMAGE_MAX_PIXELS)
    return size + " is over the limit of " + std::to_string(VIO_IMAGE_MAX_PIXELS) + " pixels";
  return "";
}

// Decodes `size` bytes with this file's stb_image into a new pixmap. `check` reads the header
// and checks that the pixel data is all there (stb_image reads zeros past the end instead of
// failing): it returns "" or what is wrong, so that sizes out of range and fields stb_image
// refuses without a reason are named before stb_image allocates for them.
// `bits` is the depth recorded in the pixmap, or 0 for 8 bits per channel of the file.
VioPixmap* DecodeWithStb(const void* bytes, size_t size, const char* name, int format, int bits,
                         std::string (*check)(const uint8_t*, size_t)) {
  if (!bytes || size == 0 || size > 0x7fffffff)
    return vio::Fail<VioPixmap*>(nullptr, "%s: no data", name);
  const auto* data = static_cast<const stbi_uc*>(bytes);
  const int length = static_cast<int>(size);
  const std::string problem = check(data, size);
  if (!problem.empty()) return vio::Fail<VioPixmap*>(nullptr, "%s: %s", name, problem.c_str());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return vio::Fail<VioPixmap*>(nullptr, "%s: %s", name,
                                 stbi_failure_reason() ? stbi_failure_reason() : "corrupt");
  if (static_cast<long>(width) * height > VIO_IMAGE_MAX_PIXELS)
    return vio::Fail<VioPixmap*>(nullptr, "%s: image size %dx%d out of range", name, width, height);
  unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (!rgba) {
    const char* reason = stbi_failure_reason();
    return vio::Fail<VioPixmap*>(nullptr, "%s: %s", name, reason ? reason : "corrupt");
  }
  VioPixmap* pixmap = vio::NewPixmap(width, height, format, bits ? bits : channels * 8);
  if (pixmap) std::memcpy(pixmap->pixels, rgba, static_cast<size_t>(width) * height * 4);
  stbi_image_free(rgba);
  return pixmap;
}

}  // namespace
