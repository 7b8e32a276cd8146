// image_decode.h - texture pictures (PNG, JPEG, TGA, BMP, GIF ...) to RGBA pixels.
#ifndef APPS_SCENECONV_IMAGE_DECODE_H
#define APPS_SCENECONV_IMAGE_DECODE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sceneconv {

struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

// Decodes a picture in memory. -> the image, or one of width 0 with `why` set.
// Pictures over 16384 pixels on a side are refused.
Image DecodeImage(const uint8_t* bytes, size_t size, std::string& why);

}  // namespace sceneconv
#endif  // APPS_SCENECONV_IMAGE_DECODE_H
