// The four soft-edged shapes: the exact vertices they send (read back in
// feedback mode, window coordinates of the 64 x 64 window with identity
// projection), what they show, and how they treat degenerate input.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "plugins/mainfx/shapes/lineshape/lineshape.h"
#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"
#include "vintra/effectbase.h"

namespace {

using drawtest::Array;
using drawtest::At;
using drawtest::DrawnVertices;
using drawtest::SameVertices;
using drawtest::Vert;
using fxtest::EffectHarness;

using drawtest::kBlue;
using drawtest::kGreen;
using drawtest::kPi;
using drawtest::kRed;
using drawtest::kWhite;
// Differs from kRed in hue and alpha, so a vertex on the outer edge of a shape cannot pass for one
// on the inner edge. The blue also counts as lit in the area checks.
const FxRGBA kBorder{0, 0, 1, 0.5f};

class Shapes : public fxtest::GLTest {};

// Eye-space (x, y) of a model point under the current model-view matrix.
std::pair<double, double> EyeOf(double x, double y, double z) {
  // OpenGL returns the matrix column by column, so m[12] and m[13] hold the translation. There is
  // no division by w, so the result holds for the turns and scales used here, not for a
  // perspective matrix. Call it while the test's matrix is still the current one.
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13]};
}

int LitPixels(const std::vector<fxtest::Pixel>& pixels) {
  // Alpha is left out of the test, so a pixel drawn in a colour whose alpha is 0 still counts,
  // while one drawn in black does not. Shapes measured this way need a colour other than black out
  // to their edges.
  int n = 0;
  for (const auto& p : pixels) n += (p.r | p.g | p.b) != 0;
  return n;
}

// The area (in units of the identity view, 2 x 2) that `render` covers on a
// cleared window: a missing strip or triangle shows here even when every
// vertex is right.
::testing::AssertionResult CoversArea(const std::function<void()>& render, double expected) {
  // Clears the colour buffer itself, so what an earlier render left in the window does not count
  // towards the area.
  glClear(GL_COLOR_BUFFER_BIT);
  render();
  // The view spans 2 x 2 units, so with 64 x 64 pixels one pixel stands for 4 / 4096, about
  // 0.00098 units.
  const double pixelArea = 4.0 / (drawtest::kSize * drawtest::kSize);
  std::vector<fxtest::Pixel> all = drawtest::ReadBack();
  const double area = LitPixels(all) * pixelArea;
  // The tolerance is relative. An expected area of 0.5 is 512 pixels and may be off by about 30;
  // an expected area of 0 allows no lit pixel at all.
  if (std::fabs(area - expected) <= 0.06 * expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "covers " << area << ", expected " << expected;
}

// ---------------------------------------------------------------------------
// oval
// ---------------------------------------------------------------------------

struct OvalCase {
  const char* name;
  // The inner rim lies at 1 - softness times the radii: on the outer rim at 0, at the centre at 1,
  // and on the opposite side of the centre above 1.
  float softness;
  int32_t segments;
  std::function<void()> modelView;  // applied to an identity model-view matrix
};

// Checks the oval twice for each case: the places of its vertices first, then the area it fills.
// The turned case shows that the model-view matrix moves the centre but neither turns nor
// foreshortens the rim.
TEST_F(Shapes, OvalRimBandAndFacing) {
  const OvalCase cases[] = {
      {"four segments", 0.2f, 4, [] {}},
      {"twelve segments", 0.2f, 12, [] {}},
      {"facing the screen when turned", 0.2f, 4,
       [] {
         // The last call acts on the point first: (0.1, 0.2, 0) tips about x to a y of about
         // 0.153, then the quarter turn takes the centre to about (-0.153, 0.1). The rim must
         // still have its width along the window's x.
         glRotatef(90, 0, 0, 1);
         glRotatef(40, 1, 0, 0);
       }},
      {"hard edge", 0.0f, 4, [] {}},
      {"pure gradient", 1.0f, 4, [] {}},
      {"inner edge through the centre", 1.5f, 4, [] {}},
      {"one segment: rim points coincide", 0.2f, 1, [] {}},
      {"zero segments", 0.2f, 0, [] {}},
      {"negative segments", 0.2f, -3, [] {}},
  };
  const double width = 0.5, height = 0.25;
  for (const OvalCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    c.modelView();
    EffectHarness e(fxtest::Mainfx(), "oval");
    ASSERT_TRUE(e.created());
    e.set<FxVector>("position", {0.1f, 0.2f, 0});
    e.set<float>("width", float(width));
    e.set<float>("height", float(height));
    e.set<FxRGBA>("centercol", kRed);
    e.set<FxRGBA>("bordercol", kBorder);
    e.set<float>("softness", c.softness);
    e.set<int32_t>("segments", c.segments);
    e.set<int32_t>("colormask", 15);
    e.set<int32_t>("blendmode", 0);
    e.set<int32_t>("depthtest", 0);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);

    // Stays empty below one segment, which is how those cases demand that nothing is sent. The
    // inner rim is listed once although render sends it in both the fan and the strip, so the
    // comparison must not depend on order or repeats.
    std::vector<Vert> expected;
    auto [cx, cy] = EyeOf(0.1, 0.2, 0);
    if (c.segments >= 1) {
      const double r = 1 - c.softness;
      expected.push_back(At(cx, cy, kRed));
      // Runs to i == segments as render does: the last angle is a full turn and falls on the first
      // rim point again.
      for (int i = 0; i <= c.segments; ++i) {
        double a = 2 * i * kPi / c.segments;
        expected.push_back(At(cx + r * width * std::cos(a), cy + r * height * std::sin(a), kRed));
        expected.push_back(At(cx + width * std::cos(a), cy + height * std::sin(a), kBorder));
      }
    }
    int32_t result = 0;
    auto drawn = DrawnVertices([&] { result = e.render(0); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(SameVertices(drawn, expected));

    // Whatever the softness up to 1, the shape covers the rim polygon.
    const double n = c.segments;
    // A polygon of n corners on an ellipse has area n/2 · sin(2π/n) · width · height: 0.25 for
    // four segments and 0.375 for twelve. Below two segments the formula would divide by zero or
    // leave a tiny rounding error in place of 0, and CoversArea accepts no deviation from 0, hence
    // the plain 0.
    const double polygon = c.segments >= 2 ? n / 2 * std::sin(2 * kPi / n) * width * height : 0;
    // Above 1 the inner rim has crossed the centre, so the quads of the band intersect themselves
    // and the polygon's area is no measure of what they fill. Only the vertices are compared then.
    if (c.softness <= 1) {
      // Feedback mode returns vertices without writing pixels, so the oval has to be drawn a
      // second time to measure its area.
      EXPECT_TRUE(CoversArea([&] { e.render(0); }, polygon));
    }
  }
}

// Tells radii from diameters: if width were the full extent, the oval would end at columns 24 and
// 40 and the lit pixels at 17 and 46 would be black.
TEST_F(Shapes, OvalSizesAreRadii) {
  EffectHarness e(fxtest::Mainfx(), "oval");
  e.set<FxVector>("position", {0, 0, 0});
  e.set<float>("width", 0.5f);  // spans x -0.5 .. 0.5: window columns 16 .. 48
  e.set<float>("height", 0.25f);
  e.set<FxRGBA>("centercol", kWhite);
  e.set<FxRGBA>("bordercol", kWhite);
  e.set<float>("softness", 0.0f);
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  e.render(0);
  EXPECT_EQ(pixelAt(17, 32), (fxtest::Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(46, 32), (fxtest::Pixel{255, 255, 255, 255}));
  // The centre of column 14 is at x = 14.5 / 32 - 1, about -0.55, just beyond the radius of 0.5.
  EXPECT_EQ(pixelAt(14, 32), (fxtest::Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(32, 42), (fxtest::Pixel{0, 0, 0, 0}));  // y 0.31, above the 0.25 radius
}

TEST_F(Shapes, OvalDepthTestOption) {
  for (int32_t depthTest : {0, 1}) {
    SCOPED_TRACE(depthTest);
    resetState();
    glClearDepth(0);  // every fragment at z = 0 (depth 0.5) is behind this
    glClear(GL_DEPTH_BUFFER_BIT);
    // Sets the clear value back to 1, since it is context state and a later depth clear would
    // otherwise fill the buffer with 0 again.
    glClearDepth(1);
    EffectHarness e(fxtest::Mainfx(), "oval");
    e.set<float>("width", 0.5f);
    e.set<float>("height", 0.5f);
    e.set<FxRGBA>("centercol", kWhite);
    e.set<int32_t>("depthtest", depthTest);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    e.render(0);
    EXPECT_EQ(pixelAt(32, 32).r, depthTest ? 0 : 255);
    // The oval leaves the depth test as its option set it and does not restore the earlier state,
    // so effects drawn afterwards inherit it.
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depthTest ? GL_TRUE : GL_FALSE);
  }
}

// ---------------------------------------------------------------------------
// rectangle
// ---------------------------------------------------------------------------

TEST_F(Shapes, RectangleCornersTurnAboutTheCentreInTheScreenPlane) {
  // The expected corners are turned in plain two-dimensional eye space round the transformed
  // centre. That holds for the tilted model too, because the rectangle turns about the view axis
  // and not about the model's own z axis.
  struct Case {
    const char* name;
    float rotation;
    std::function<void()> modelView;
  } cases[] = {
      {"upright", 0, [] {}},
      {"quarter turn", 90, [] {}},
      {"thirty degrees", 30, [] {}},
      {"model turned away", 90, [] { glRotatef(50, 1, 0, 0); }},
  };
  // r must stay equal to 1 minus the softness set below, 0.2.
  const double w = 0.5, h = 0.25, r = 0.8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    c.modelView();
    EffectHarness e(fxtest::Mainfx(), "rectangle");
    e.set<FxVector>("position", {0.2f, -0.1f, 0});
    e.set<float>("width", float(w));
    e.set<float>("height", float(h));
    e.set<FxRGBA>("centercol", kRed);
    e.set<FxRGBA>("bordercol", kBorder);
    e.set<float>("softness", 0.2f);
    e.set<float>("rotation", c.rotation);
    e.set<int32_t>("colormask", 15);
    e.set<int32_t>("blendmode", 0);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);

    auto [cx, cy] = EyeOf(0.2, -0.1, 0);
    const double a = c.rotation * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    std::vector<Vert> expected;
    // Gives eight distinct places, four outer and four inner corners, where render sends fourteen
    // vertices with repeats. For the quarter turn the outer corner (0.5, 0.25) lands at (-0.25,
    // 0.5) from the centre.
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        for (double k : {1.0, r}) {
          double x = sx * w * k, y = sy * h * k;
          expected.push_back(
              At(cx + ca * x - sa * y, cy + sa * x + ca * y, k == 1.0 ? kBorder : kRed));
        }
    // Taken before drawing to show that render pops the matrix it pushes. A push left open would
    // make the depth one greater and leave the rectangle's own transform in force for whatever is
    // drawn next.
    const int depth = drawtest::ModelViewDepth();
    int32_t result = 0;
    EXPECT_TRUE(SameVertices(DrawnVertices([&] { result = e.render(0); }), expected));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(drawtest::ModelViewDepth(), depth);
    // Width and height are half-extents, so the full area is 2w · 2h = 0.5. Core and band have to
    // fill it together.
    EXPECT_TRUE(CoversArea([&] { e.render(0); }, 4 * w * h));
  }
}

// ---------------------------------------------------------------------------
// line
// ---------------------------------------------------------------------------

// The six corners of a line from a to b (eye space) at `offset` from its
// core: tip at a, a's left, b's left, tip at b, b's right, a's right.
void AddLineOutline(std::vector<Vert>& out, double ax, double ay, double bx, double by,
                    double offset, FxRGBA c) {
  // The two ends must differ in x or y, or the division by len gives no usable direction. For (0,
  // 0) to (0.3, 0.4) len is 0.5 and the direction (0.6, 0.8); with an offset of 0.1 the tip at a
  // is (-0.06, -0.08) and a's left corner (-0.08, 0.06).
  double len = std::hypot(bx - ax, by - ay), dx = (bx - ax) / len, dy = (by - ay) / len;
  double nx = -dy, ny = dx;
  out.push_back(At(ax - offset * dx, ay - offset * dy, c));
  out.push_back(At(ax + offset * nx, ay + offset * ny, c));
  out.push_back(At(bx + offset * nx, by + offset * ny, c));
  out.push_back(At(bx + offset * dx, by + offset * dy, c));
  out.push_back(At(bx - offset * nx, by - offset * ny, c));
  out.push_back(At(ax - offset * nx, ay - offset * ny, c));
}

// The model-view matrix must move the ends but leave the thickness alone. In the scaled case the
// ends come to x = -0.25 and 0.25, while the half-thickness stays 0.1 and the core's is 0.05.
TEST_F(Shapes, LineHasPointedEndsAndAnEyeSpaceWidth) {
  struct Case {
    const char* name;
    FxVector from, to;
    float width, softness;
    std::function<void()> modelView;
  } cases[] = {
      {"horizontal, model scaled by a half",
       {-0.5f, 0, 0},
       {0.5f, 0, 0},
       0.1f,
       0.5f,
       [] { glScalef(0.5f, 0.5f, 1); }},
      {"diagonal", {0, 0, 0}, {0.3f, 0.4f, 0}, 0.1f, 0.2f, [] {}},
      {"ends at different depths", {-0.5f, 0.2f, 0.4f}, {0.5f, -0.2f, -0.3f}, 0.05f, 0.1f, [] {}},
      {"model turned", {-0.5f, 0, 0}, {0.5f, 0, 0}, 0.1f, 0.1f, [] { glRotatef(30, 0, 0, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    c.modelView();
    EffectHarness e(fxtest::Mainfx(), "line");
    e.set<FxVector>("from", c.from);
    e.set<FxVector>("to", c.to);
    e.set<float>("width", c.width);
    e.set<FxRGBA>("centercol", kRed);
    e.set<FxRGBA>("bordercol", kBorder);
    e.set<float>("softness", c.softness);
    e.set<int32_t>("colormask", 15);
    e.set<int32_t>("blendmode", 0);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    // Depth is dropped here, so for ends at different depths the expected direction and length are
    // those seen on screen, not those in space.
    auto [ax, ay] = EyeOf(c.from.x, c.from.y, c.from.z);
    auto [bx, by] = EyeOf(c.to.x, c.to.y, c.to.z);
    std::vector<Vert> expected;
    AddLineOutline(expected, ax, ay, bx, by, (1 - c.softness) * c.width, kRed);
    AddLineOutline(expected, ax, ay, bx, by, c.width, kBorder);
    const int depth = drawtest::ModelViewDepth();
    int32_t result = 0;
    EXPECT_TRUE(SameVertices(DrawnVertices([&] { result = e.render(0); }), expected));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(drawtest::ModelViewDepth(), depth);
    // A band 2·width wide along the line, and a tip of area width² at each end.
    const double w = c.width, length = std::hypot(bx - ax, by - ay);
    // In the scaled case this is 2 · 0.1 · 0.5 + 2 · 0.1² = 0.12, about 123 pixels.
    EXPECT_TRUE(CoversArea([&] { e.render(0); }, 2 * w * length + 2 * w * w));
  }
}

TEST_F(Shapes, LineWithoutAScreenDirectionDrawsNothing) {
  struct Case {
    const char* name;
    FxVector from, to;
  } cases[] = {
      {"both ends equal", {0.2f, 0.3f, 0}, {0.2f, 0.3f, 0}},
      {"ends differ in depth only", {0.2f, 0.3f, -0.5f}, {0.2f, 0.3f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHarness e(fxtest::Mainfx(), "line");
    e.set<FxVector>("from", c.from);
    e.set<FxVector>("to", c.to);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    // The line finds out that it has no direction only after pushing the matrix, so the path that
    // draws nothing must still reach the pop.
    const int depth = drawtest::ModelViewDepth();
    int32_t result = 0;
    EXPECT_TRUE(SameVertices(DrawnVertices([&] { result = e.render(0); }), {}));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(drawtest::ModelViewDepth(), depth);
  }
}

// ---------------------------------------------------------------------------
// lineshape
// ---------------------------------------------------------------------------

struct LineShapeInputs {
  // Keeps a reference only, so the harness must outlive it. The tests use it as a temporary for a
  // single bind call.
  explicit LineShapeInputs(EffectHarness& e) : e(e) {}
  EffectHarness& e;
  // Sets the inputs of a lineshape, with a null pointer standing for an array that is not
  // connected. The effect reads the arrays through these pointers at render time, so they and
  // their elements must stay alive until the last render. Tail values come before head values in
  // the arguments.
  void bind(FxArray* vertices, float tailWidth, float headWidth, FxRGBA tail, FxRGBA head,
            float softness, FxArray* widths = nullptr, FxArray* colors = nullptr) {
    e.set<FxArray*>("vertices", vertices);
    e.set<float>("headwidth", headWidth);
    e.set<float>("tailwidth", tailWidth);
    e.set<FxArray*>("widths", widths);
    e.set<FxRGBA>("headcolor", head);
    e.set<FxRGBA>("tailcolor", tail);
    e.set<FxArray*>("colors", colors);
    e.set<float>("softness", softness);
    e.set<int32_t>("colormask", 15);
    e.set<int32_t>("blendmode", 0);
  }
};

// The colour of a fringe's outer edge: the hue is kept and only alpha drops to 0. In blend mode 0
// that hue still reaches the window, so the area checks count the full width, fringe included.
FxRGBA Clear(FxRGBA c) { return {c.r, c.g, c.b, 0}; }

// The vertices of a straight polyline along x at y = 0: core and fringes at
// each point, pointed caps at both ends.
std::vector<Vert> StraightLineShape(const std::vector<double>& xs, const std::vector<double>& w,
                                    const std::vector<FxRGBA>& c, double r) {
  // The three lists must have the same length, one entry for each point, and must not be empty.
  // With a tail at x = -0.5, width 0.1 and r = 0.5, the core lies at y = ±0.05, the fringe ends at
  // ±0.1, and the two tail tips are at x = -0.55 and -0.6. The other corners of the caps coincide
  // with the core and fringe points at the ends, so only the tips are added.
  std::vector<Vert> v;
  const size_t n = xs.size();
  for (size_t i = 0; i < n; ++i) {
    for (double side : {1.0, -1.0}) {
      v.push_back(At(xs[i], side * r * w[i], c[i]));
      v.push_back(At(xs[i], side * w[i], Clear(c[i])));
    }
  }
  // Tail tip points back along -x, head tip forward along +x.
  v.push_back(At(xs[0] - r * w[0], 0, c[0]));
  v.push_back(At(xs[0] - w[0], 0, Clear(c[0])));
  v.push_back(At(xs[n - 1] + r * w[n - 1], 0, c[n - 1]));
  v.push_back(At(xs[n - 1] + w[n - 1], 0, Clear(c[n - 1])));
  return v;
}

TEST_F(Shapes, LineShapeRunsFromTailToHeadWithCaps) {
  Array points({-0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0}, 3);
  EffectHarness e(fxtest::Mainfx(), "lineshape");
  LineShapeInputs(e).bind(points.value(), 0.1f, 0.3f, kBlue, kRed, 0.5f);
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  // The middle of three points lies at t = 1/2, hence equal parts of blue and red here and a width
  // of 0.2 below, halfway from 0.1 to 0.3.
  const FxRGBA mid{0.5f, 0, 0.5f, 1};
  auto expected = StraightLineShape({-0.5, 0, 0.5}, {0.1, 0.2, 0.3}, {kBlue, mid, kRed}, 0.5);
  const int depth = drawtest::ModelViewDepth();
  int32_t result = 0;
  EXPECT_TRUE(SameVertices(DrawnVertices([&] { result = e.render(0); }), expected));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(drawtest::ModelViewDepth(), depth);
  // Two trapezoids (0.1 + 0.2)·0.5 and (0.2 + 0.3)·0.5, and caps of 0.1² and 0.3².
  EXPECT_TRUE(CoversArea([&] { e.render(0); }, 0.15 + 0.25 + 0.01 + 0.09));
}

TEST_F(Shapes, LineShapeSamplesItsArraysOverThePoints) {
  // Nine points; widths has 3 entries, so point i takes entry trunc(i/8 * 2):
  // 0,0,0,0,1,1,1,1,2. colors has 2 entries: entry 1 only at the last point.
  std::vector<double> xs;
  Array points;
  for (int i = 0; i < 9; ++i) {
    xs.push_back(-0.8 + 0.2 * i);
    points.values.insert(points.values.end(), {float(xs.back()), 0, 0});
  }
  // Filled in only after the loop, because growing the vector can move its elements and would
  // leave an earlier pointer dangling.
  points.header = {9, points.values.data()};
  Array widths({0.02f, 0.05f, 0.1f}, 1);
  Array colors({0, 0, 1, 1, 1, 0, 0, 1}, 4);
  Array empty;  // connected, but without elements: the head/tail values apply

  struct Case {
    const char* name;
    FxArray* widths;
    FxArray* colors;
    std::vector<double> w;
    std::vector<FxRGBA> c;
  } cases[] = {
      {"both arrays",
       widths.value(),
       colors.value(),
       {0.02, 0.02, 0.02, 0.02, 0.05, 0.05, 0.05, 0.05, 0.1},
       {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kRed}},
      {"empty arrays interpolate", empty.value(), empty.value(), {}, {}},
      {"no arrays interpolate", nullptr, nullptr, {}, {}},
  };
  // Taken by non-const reference because cases with empty lists get their expected widths and
  // colours filled in first.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.w.empty()) {  // tail width 0.04 and green up to head width 0.08 and white
      for (int i = 0; i < 9; ++i) {
        // Point 2, for example, has t = 0.25, so its width is 0.03 + 0.02 = 0.05 and its colour
        // (0.25, 1, 0.25).
        double t = i / 8.0;
        c.w.push_back(0.04 * (1 - t) + 0.08 * t);
        c.c.push_back({float(t), 1, float(t), 1});
      }
    }
    EffectHarness e(fxtest::Mainfx(), "lineshape");
    LineShapeInputs(e).bind(points.value(), 0.04f, 0.08f, kGreen, kWhite, 0.25f, c.widths,
                            c.colors);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    EXPECT_TRUE(
        SameVertices(DrawnVertices([&] { e.render(0); }), StraightLineShape(xs, c.w, c.c, 0.75)));
  }
}

// In both cases the last segment has no length on screen, so the head's direction is zero and its
// core, fringe and cap all shrink to the head point. The middle point takes its direction from its
// two neighbours and so still gets one along x.
TEST_F(Shapes, LineShapeCollapsesWhereItHasNoDirection) {
  // Colours one per point tell the points apart.
  Array colors({0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1}, 4);
  struct Case {
    const char* name;
    std::vector<float> points;
  } cases[] = {
      {"repeated head point", {-0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0}},
      {"head differs in depth only", {-0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Array points;
    points.values = c.points;
    points.header = {3, points.values.data()};
    EffectHarness e(fxtest::Mainfx(), "lineshape");
    LineShapeInputs(e).bind(points.value(), 0.1f, 0.1f, kWhite, kWhite, 0.5f, nullptr,
                            colors.value());
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    auto drawn = DrawnVertices([&] { e.render(0); });
    int headVertices = 0;
    for (const Vert& v : drawn) {
      // Normalising a zero vector by plain division would give NaN, so this is checked before the
      // positions are compared.
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
      // Alpha is not tested, so the vertices of the head's transparent fringe are included. Blue
      // and green vertices fail on red.
      if (v.c.r == 1 && v.c.g == 0) {  // the head's red: all at the head point
        ++headVertices;
        EXPECT_NEAR(v.x, drawtest::Win(0.5), 1e-3);
        EXPECT_NEAR(v.y, drawtest::Win(0), 1e-3);
      }
    }
    // Without this the loop would pass just as well if no red vertex had been drawn.
    EXPECT_GT(headVertices, 0);
    // The middle point still has its width across the line.
    std::vector<Vert> middle;
    // An alpha of 1 leaves out the green fringe vertices and keeps the core, which lies at half of
    // the 0.1 width because softness is 0.5.
    for (const Vert& v : drawn)
      if (v.c.g == 1 && v.c.a == 1) middle.push_back(v);
    EXPECT_TRUE(SameVertices(middle, {At(0.5, 0.05, kGreen), At(0.5, -0.05, kGreen)}));
  }
}

// Each of these inputs counts as nothing to draw and not as a failure, so render must return 1.
TEST_F(Shapes, LineShapeDrawsNothingBelowTwoPoints) {
  float one[3] = {0.1f, 0.1f, 0};
  // The first three point at real storage, so the count alone has to stop render; the last has a
  // usable count but no elements, and reading it would dereference null.
  FxArray noPoints{0, one}, onePoint{1, one}, negative{-4, one}, noElements{5, nullptr};
  struct Case {
    const char* name;
    FxArray* vertices;
  } cases[] = {
      {"not connected", nullptr},
      {"no points", &noPoints},
      {"one point", &onePoint},
      {"negative count", &negative},
      {"count without elements", &noElements},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHarness e(fxtest::Mainfx(), "lineshape");
    LineShapeInputs(e).bind(c.vertices, 0.1f, 0.1f, kWhite, kWhite, 0.1f);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    const int depth = drawtest::ModelViewDepth();
    int32_t result = 0;
    EXPECT_TRUE(SameVertices(DrawnVertices([&] { result = e.render(0); }), {}));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(drawtest::ModelViewDepth(), depth);
  }
}

// The capacity of the lineshape behind a handle, which is the address of the
// effect's base object.
int64_t LineShapeCapacity(QfxEffect* handle) {
  // The handle is first read as the base object it addresses, and static_cast then applies any
  // offset between base and derived class. Nothing checks the type, so the handle must belong to a
  // "lineshape".
  return static_cast<mainfx::LineShape*>(reinterpret_cast<fx::EffectBase*>(handle))->capacity();
}

TEST_F(Shapes, LineShapeBuffersOnlyGrowWithHeadroom) {
  // Room for 40 points, the largest count in the steps below. A larger step would need more
  // storage here.
  std::vector<float> storage(3 * 40);
  // Writes only x, from -0.5 to 0.475 over the 40 points; y and z stay 0. No two points coincide.
  for (size_t i = 0; i < storage.size(); i += 3) storage[i] = float(i) / storage.size() - 0.5f;
  FxArray points{0, storage.data()};
  EffectHarness e(fxtest::Mainfx(), "lineshape");
  LineShapeInputs(e).bind(&points, 0.1f, 0.1f, kWhite, kWhite, 0.1f);
  e.bindContexts();
  ASSERT_EQ(e.init(), 1);
  // Creating, binding and initialising the effect allocate nothing; the buffers wait for a render
  // with enough points.
  EXPECT_EQ(LineShapeCapacity(e.effect()), 0);
  // The steps depend on their order. One point returns before reserving; 5 exceeds 0 and gives 5 +
  // 10 = 15; 3 and 15 still fit; 16 is the first that does not and gives 26; 2 changes nothing; 40
  // gives 50.
  const struct {
    int32_t points;
    int64_t capacity;
  } steps[] = {{1, 0}, {5, 15}, {3, 15}, {15, 15}, {16, 26}, {2, 26}, {40, 50}};
  for (const auto& s : steps) {
    // Changing the count here is enough, since the effect holds a pointer to this array and reads
    // it afresh at each render.
    points.count = s.points;
    EXPECT_EQ(e.render(0), 1);
    EXPECT_EQ(LineShapeCapacity(e.effect()), s.capacity) << "after " << s.points << " points";
  }
}

}  // namespace
