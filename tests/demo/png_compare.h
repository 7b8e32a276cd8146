// png_compare.h - compares a captured frame with its stored reference, within a tolerance that
// absorbs the rounding differences of a software renderer, and writes a picture of the
// differences for a person to look at.
#ifndef TESTS_DEMO_PNG_COMPARE_H
#define TESTS_DEMO_PNG_COMPARE_H

#include <string>

namespace demotest {

struct Tolerance {
  int channel = 16;             // a pixel differs when one of its channels differs by more
  double pixelFraction = 0.01;  // the frames match while at most this share of pixels differ
};

struct Comparison {
  bool readable = false;  // both files read as PNG pictures of the same size
  std::string error;      // why not, when not readable
  int width = 0, height = 0;
  long differingPixels = 0;
  int largestChannelDifference = 0;
  bool matches(const Tolerance& t) const {
    return readable && double(differingPixels) <= t.pixelFraction * double(width) * double(height);
  }
};

// Compares two PNG files as RGB pictures. When `differencePath` is not empty, writes there a PNG
// whose pixels are the channel differences, four times brighter, differing pixels in full red.
Comparison ComparePngFiles(const std::string& actualPath, const std::string& referencePath,
                           const Tolerance& tolerance, const std::string& differencePath = {});

// Writes `rgb` (width * height pixels, 3 bytes each, top row first) as a PNG file. -> success.
bool WritePng(const std::string& path, int width, int height, const unsigned char* rgb);

}  // namespace demotest
#endif
