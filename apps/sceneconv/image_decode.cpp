/*
 * Turns an encoded picture held in memory into four-channel pixels. The size is read from the
 * header first, so that an oversized picture is refused before memory is spent on decoding it.
 */
#include "image_decode.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <climits>

namespace sceneconv {

Image DecodeImage(const uint8_t* bytes, size_t size, std::string& why) {
  Image image;
  if (!bytes || size == 0 || size > size_t(INT_MAX)) {
    why = "no picture data";
    return image;
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) {
    why = stbi_failure_reason();
    return image;
  }
  if (w > 16384 || h > 16384) {
    why = "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
    return image;
  }
  stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
  if (!pixels) {
    why = stbi_failure_reason();
    return image;
  }
  image.width = w, image.height = h;
  // Four channels were asked for whatever the picture holds, so 640 x 480 pixels take 1,228,800
  // bytes.
  image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  return image;
}

}  // namespace sceneconv
