// grid_test_checks.h - reading nodes of a published grid in the grid tests, and
// grids laid out by hand as a producer lays them out.
#ifndef TESTS_PLUGINS_MAINFX_GRIDS_GRID_CHECKS_H
#define TESTS_PLUGINS_MAINFX_GRIDS_GRID_CHECKS_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vintra/records.h"

namespace gridtest {

// One node of a table: row, column and its expected values.
struct Node {
  int i, j;
  float u, v;
};

inline float U(const FxFloatGrid& g, int i, int j) { return g.texcoords[2 * (i * g.columns + j)]; }
inline float V(const FxFloatGrid& g, int i, int j) {
  return g.texcoords[2 * (i * g.columns + j) + 1];
}
inline float Shade(const FxFloatGrid& g, int i, int j, int channel) {
  return g.colours[3 * (i * g.columns + j) + channel];
}

// Within 1e-5 of the expected value, relative for large values.
inline ::testing::AssertionResult Near(float got, double want) {
  const double tolerance = 1e-5 * std::fmax(1.0, std::fabs(want));
  if (std::fabs(got - want) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " is not " << want;
}

// A grid record with its own arrays, filled by the test.
struct HandGrid {
  std::vector<float> uv, rgb;
  FxFloatGrid grid{};
  HandGrid(int rows, int columns, int flags, float uvBase, float rgbBase) {
    uv.resize(size_t(rows * columns * 2));
    rgb.resize(size_t(rows * columns * 3));
    for (size_t k = 0; k < uv.size(); ++k) uv[k] = uvBase + 0.125f * float(k);
    for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = rgbBase + 0.0625f * float(k % 5);
    grid = {rows, columns, flags, uv.data(), rgb.data()};
  }
  FxFloatGrid* get() { return &grid; }
};

}  // namespace gridtest
#endif
