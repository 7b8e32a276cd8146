// model_files.h - vectors and file writers shared by the demo's model generators.
#ifndef DEMO_MODELS_MODEL_FILES_H
#define DEMO_MODELS_MODEL_FILES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace models {

constexpr double kPi = 3.141592653589793;

struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// a at length 1; the zero vector gives (0, 0, 1).
inline V3 Unit(V3 a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0 ? a * (1 / l) : V3{0, 0, 1};
}

struct Rgb {
  double r, g, b;
};

// Writes `size` bytes to a new file at `path`. -> false when it cannot be written whole.
inline bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// An uncompressed 32-bit TGA of width x height, top row first; `pixel(x, y)` gives the
// colour (0..1 a channel) of column x of row y counted from the top.
template <class Pixel>
bool WriteTga(const std::string& path, int width, int height, Pixel pixel) {
  std::vector<uint8_t> bytes = {0,
                                0,
                                2,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                uint8_t(width & 255),
                                uint8_t(width >> 8),
                                uint8_t(height & 255),
                                uint8_t(height >> 8),
                                32,
                                0x28};
  auto byte = [](double c) { return uint8_t(std::lround(std::min(1.0, std::max(0.0, c)) * 255)); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      bytes.insert(bytes.end(), {byte(c.b), byte(c.g), byte(c.r), 255});
    }
  return WriteFile(path, bytes.data(), bytes.size());
}

}  // namespace models
#endif  // DEMO_MODELS_MODEL_FILES_H
