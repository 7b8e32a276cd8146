// model_files.h - small writers shared by the demo's model generators.
#ifndef DEMO_MODELS_MODEL_FILES_H
#define DEMO_MODELS_MODEL_FILES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace models {

struct Rgb {
  double r, g, b;
};

// An uncompressed 32-bit TGA of width x height, top row first; `pixel(x, y)` gives the
// colour (0..1 a channel) of column x of row y counted from the top.
template <class Pixel>
bool WriteTga(const std::string& path, int width, int height, Pixel pixel) {
  std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width & 255), uint8_t(width >> 8),
                                uint8_t(height & 255), uint8_t(height >> 8), 32, 0x28};
  auto byte = [](double c) { return uint8_t(std::lround(std::min(1.0, std::max(0.0, c)) * 255)); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      bytes.insert(bytes.end(), {byte(c.b), byte(c.g), byte(c.r), 255});
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace models
#endif  // DEMO_MODELS_MODEL_FILES_H
