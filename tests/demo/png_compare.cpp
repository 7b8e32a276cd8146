/*
 * Compares two PNG files pixel by pixel and can write a picture of where they differ. A load
 * failure or a size mismatch ends the comparison early with a message. Otherwise one pass gathers
 * the counts and fills the difference picture; the verdict is left to the caller.
 */
#include "png_compare.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace demotest {

namespace {

struct Picture {
  // The pixels come from stb_image, so they are released with its own free function.
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
  int width = 0, height = 0;
};

bool Load(const std::string& path, Picture& p, std::string& error) {
  int channels = 0;
  // The final 3 forces RGB whatever the file holds, so the comparison can rely on three bytes per
  // pixel.
  p.pixels.reset(stbi_load(path.c_str(), &p.width, &p.height, &channels, 3));
  if (!p.pixels)
    error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot read");
  return p.pixels != nullptr;
}

}  // namespace

Comparison ComparePngFiles(const std::string& actualPath, const std::string& referencePath,
                           const Tolerance& tolerance, const std::string& differencePath) {
  Comparison c;
  Picture a, r;
  if (!Load(actualPath, a, c.error) || !Load(referencePath, r, c.error)) return c;
  if (a.width != r.width || a.height != r.height) {
    c.error = "the frame is " + std::to_string(a.width) + "x" + std::to_string(a.height) +
              ", the reference " + std::to_string(r.width) + "x" + std::to_string(r.height);
    return c;
  }
  c.readable = true;
  c.width = a.width;
  c.height = a.height;
  const size_t n = size_t(a.width) * size_t(a.height);
  std::unique_ptr<unsigned char[]> diff(new unsigned char[n * 3]);
  for (size_t i = 0; i < n; ++i) {
    int largest = 0;
    for (int k = 0; k < 3; ++k) {
      const int d = std::abs(int(a.pixels.get()[i * 3 + k]) - int(r.pixels.get()[i * 3 + k]));
      largest = std::max(largest, d);
      // Differences are brightened fourfold and capped: 6 shows as 24, and 64 or more as 255.
      diff[i * 3 + k] = (unsigned char)std::min(255, d * 4);
    }
    c.largestChannelDifference = std::max(c.largestChannelDifference, largest);
    // A pixel is judged by its largest channel difference, so it counts once at most, and a
    // difference equal to the tolerance passes.
    if (largest > tolerance.channel) {
      ++c.differingPixels;
      diff[i * 3] = 255;
      diff[i * 3 + 1] = diff[i * 3 + 2] = 0;
    }
  }
  if (!differencePath.empty())
    stbi_write_png(differencePath.c_str(), a.width, a.height, 3, diff.get(), a.width * 3);
  return c;
}

bool WritePng(const std::string& path, int width, int height, const unsigned char* rgb) {
  return stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3) != 0;
}

}  // namespace demotest
