// drawing_checks.h - what the drawing tests compare: the vertices that
// reached OpenGL (read back in feedback mode), and property arrays laid out
// as the engine's producers lay them out.
//
// Mesa hands every primitive back as triangles in an order of its own, so
// vertices are compared as sets of distinct (position, colour, texture
// coordinate) entries, in window coordinates of the 64 x 64 test window.
#ifndef TESTS_SUPPORT_DRAWING_CHECKS_H
#define TESTS_SUPPORT_DRAWING_CHECKS_H

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "gl_fixture.h"
#include "vintra/records.h"

namespace drawtest {

constexpr double kPi = 3.141592653589793;
inline const FxRGBA kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kWhite{1, 1, 1, 1};

constexpr int kSize = 64;  // the test window, square

struct Vert {
  float x, y;          // window coordinates
  FxRGBA c;            // colour
  float s = 0, t = 0;  // texture coordinates, when captured
};

// Window coordinates of (x, y) with identity projection and model-view
// matrices and the full 64 x 64 viewport.
inline float Win(double ndc) { return float((ndc + 1) * kSize / 2); }
inline Vert At(double x, double y, FxRGBA c) { return {Win(x), Win(y), c}; }
inline Vert AtTex(double x, double y, FxRGBA c, float s, float t) {
  return {Win(x), Win(y), c, s, t};
}

// The distinct vertices that `draw` sends, read in feedback mode.
std::vector<Vert> DrawnVertices(const std::function<void()>& draw);
// The same with texture coordinates (GL_3D_COLOR_TEXTURE feedback).
std::vector<Vert> DrawnTexturedVertices(const std::function<void()>& draw);

// Every drawn vertex is one of the expected ones and every expected one was
// drawn: positions within `tolerance` window units, colours (and texture
// coordinates when `withTexture`) within 1e-3.
::testing::AssertionResult SameVertices(const std::vector<Vert>& drawn,
                                        const std::vector<Vert>& expected, bool withTexture = false,
                                        float tolerance = 2e-3f);

// An array property value: the header points into `values`.
struct Array {
  std::vector<float> values;
  FxArray header{};
  Array() = default;
  Array(std::initializer_list<float> v, int floatsPerElement);
  Array(const Array&) = delete;
  FxArray* value() { return &header; }
};

// A 2 x 2 RGBA texture with nearest filtering and repeat wrapping: red at the
// lower left, green lower right, blue upper left, white upper right.
GLuint MakeCheckerTexture();

// The whole back buffer, bottom row first.
std::vector<fxtest::Pixel> ReadBack();

// Depth of the model-view stack; effects must leave it as they found it.
int ModelViewDepth();

}  // namespace drawtest
#endif
