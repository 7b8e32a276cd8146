// The image effects: textured quads with their exact vertices and texture
// coordinates (feedback mode), what they show, the samplers of repeatimage,
// the weights of sprites and the depth write mask it leaves, and flash's blend.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"

namespace {

using drawtest::Array;
using drawtest::AtTex;
using drawtest::DrawnTexturedVertices;
using drawtest::DrawnVertices;
using drawtest::SameVertices;
using drawtest::Vert;
using fxtest::EffectHarness;
using fxtest::Pixel;

using drawtest::kBlue;
using drawtest::kGreen;
using drawtest::kPi;
using drawtest::kRed;
using drawtest::kWhite;

class Images : public fxtest::GLTest {};

// One step of tolerance per channel absorbs rounding: 0.5 · 255 = 127.5 may read back as 127 or
// 128.
bool CloseTo(Pixel p, int r, int g, int b) {
  return std::abs(p.r - r) <= 1 && std::abs(p.g - g) <= 1 && std::abs(p.b - b) <= 1;
}

// ---------------------------------------------------------------------------
// image
// ---------------------------------------------------------------------------

struct ImageInputs {
  // The defaults give a white unit square about the origin that shows the texture once. Cases name
  // only the fields they change; designated initialisers must follow the declaration order, so
  // reordering these fields breaks the tables below.
  FxVector position{0, 0, 0};
  float width = 1, height = 1, rotation = 0;
  FxRGBA fill = kWhite;
  FxVector uvOffset{0, 0, 0}, uvRepeat{1, 1, 0};
  // Blend mode and colour mask are the same for every case, so differences between cases come from
  // the fields above.
  void bind(EffectHarness& e, GLuint texture) const {
    e.set<FxImageValue>("image", texture);
    e.set<FxVector>("position", position);
    e.set<float>("width", width);
    e.set<float>("height", height);
    e.set<float>("rotation", rotation);
    e.set<int32_t>("blendmode", 0);
    e.set<int32_t>("colormask", 15);
    e.set<FxRGBA>("fillcolor", fill);
    e.set<FxVector>("uvoffset", uvOffset);
    e.set<FxVector>("uvrepeat", uvRepeat);
  }
};

TEST_F(Images, ImageQuadAndTextureCoordinates) {
  struct Case {
    const char* name;
    ImageInputs in;
  } cases[] = {
      {"defaults", {}},
      {"repeated twice each way", {.uvRepeat = {2, 2, 0}}},
      {"offset by half a picture", {.uvOffset = {0.5f, 0, 0}}},
      {"offset and repeat", {.uvOffset = {0.25f, 0.5f, 0}, .uvRepeat = {2, 3, 0}}},
      {"placed and sized", {.position = {0.2f, -0.3f, 0.1f}, .width = 0.6f, .height = 0.4f}},
      {"turned about the origin",
       {.position = {0.5f, 0, 0}, .width = 0.4f, .height = 0.2f, .rotation = 90}},
      {"modulated", {.fill = {0.5f, 0.25f, 1, 0.75f}}},
  };
  // Each case works out the four corners separately from the effect and compares them with the
  // vertices GL reports.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHarness e(fxtest::Mainfx(), "image");
    // Texture name 0 is enough here, because vertices are compared and not pixels.
    c.in.bind(e, 0);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    const ImageInputs& in = c.in;
    const double a = in.rotation * kPi / 180;
    std::vector<Vert> expected;
    // The loops visit (0, 0), (0, 1), (1, 0), (1, 1), which is not the order around the quad in
    // which the effect sends them.
    for (int u : {0, 1})
      for (int v : {0, 1}) {
        // Position and size apply first and the turn about the origin second, so the centre moves
        // too. In the 90 degree case the lower left corner (0.3, -0.1) lands at (0.1, 0.3).
        double x = in.position.x + (u - 0.5) * in.width, y = in.position.y + (v - 0.5) * in.height;
        expected.push_back(
            AtTex(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), in.fill,
                  (in.uvOffset.x + u) * in.uvRepeat.x, (in.uvOffset.y + v) * in.uvRepeat.y));
      }
    int32_t result = 0;
    // Compared after the draw to show that the effect pops the matrix it pushes.
    const int depth = drawtest::ModelViewDepth();
    EXPECT_TRUE(SameVertices(DrawnTexturedVertices([&] { result = e.render(0); }), expected, true));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(drawtest::ModelViewDepth(), depth);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
}

TEST_F(Images, ImageShowsItsTexture) {
  const GLuint texture = drawtest::MakeCheckerTexture();
  // A pixel position and its expected colour. The probes sit well inside a texel's area, away from
  // edges where filtering or rounding could change the result.
  struct Probe {
    int x, y, r, g, b;
  };
  struct Case {
    const char* name;
    ImageInputs in;
    std::vector<Probe> probes;
  } cases[] = {
      // Filling the view once: each texel covers a 32 x 32 quarter.
      {"once",
       {.width = 2, .height = 2},
       {{8, 8, 255, 0, 0}, {40, 8, 0, 255, 0}, {8, 40, 0, 0, 255}, {56, 56, 255, 255, 255}}},
      // Twice each way: the pattern repeats every 32 pixels.
      {"repeated",
       {.width = 2, .height = 2, .uvRepeat = {2, 2, 0}},
       {{8, 8, 255, 0, 0},
        {24, 8, 0, 255, 0},
        {40, 8, 255, 0, 0},
        {8, 24, 0, 0, 255},
        {56, 56, 255, 255, 255}}},
      // Shifted by half a picture: green comes first on the bottom row.
      {"offset",
       {.width = 2, .height = 2, .uvOffset = {0.5f, 0, 0}},
       {{8, 8, 0, 255, 0}, {40, 8, 255, 0, 0}}},
      {"modulated by the fill colour",
       {.width = 2, .height = 2, .fill = {0.5f, 1, 1, 1}},
       {{8, 8, 128, 0, 0}, {56, 56, 128, 255, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets before each case, so nothing from the previous draw can satisfy a probe.
    resetState();
    EffectHarness e(fxtest::Mainfx(), "image");
    c.in.bind(e, texture);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    e.render(0);
    for (const Probe& p : c.probes)
      EXPECT_PRED4(CloseTo, pixelAt(p.x, p.y), p.r, p.g, p.b) << "at " << p.x << ", " << p.y;
  }
  // All cases share the texture, so it is deleted only after the loop.
  glDeleteTextures(1, &texture);
}

// ---------------------------------------------------------------------------
// repeatimage
// ---------------------------------------------------------------------------

struct Copy {
  // One expected quad: size is its width, and the height is size · whmul.
  FxVector centre;
  double size;
  FxRGBA colour;
};

// Builds four textured corners per copy, each copy showing the whole texture. Size 0.2 with whmul
// 0.5 gives a quad 0.2 wide and 0.1 high; no copies give an empty list, which then means that
// nothing may be drawn.
std::vector<Vert> CopiesOf(const std::vector<Copy>& copies, double whmul) {
  std::vector<Vert> v;
  for (const Copy& c : copies)
    for (int u : {0, 1})
      for (int t : {0, 1})
        v.push_back(AtTex(c.centre.x + (u - 0.5) * c.size, c.centre.y + (t - 0.5) * c.size * whmul,
                          c.colour, float(u), float(t)));
  return v;
}

TEST_F(Images, RepeatImageSamplesPositionsColoursAndSizes) {
  // The second argument is the number of floats per element: 3 for positions, 1 for sizes, 4 for
  // colours. Six floats therefore make two positions.
  Array twoPositions({-0.5f, 0, 0, 0.5f, 0.5f, 0}, 3);
  Array fivePositions({-0.7f, 0, 0, -0.4f, 0, 0, 0, 0, 0, 0.4f, 0, 0, 0.6f, 0.1f, 0}, 3);
  Array twoSizes({0.1f, 0.3f}, 1);
  Array twoColors({0, 1, 0, 1, 1, 1, 1, 1}, 4);
  Array empty;
  // The ends between which copies are placed when there is no usable positions array.
  const FxVector first{-0.6f, -0.2f, 0}, last{0.6f, 0.4f, 0};
  // One position per copy: copy i takes element i. (With t = i / 49 in
  // floating point, t · 49 lands just below i for i = 1, 2, 4, 8, ...)
  Array fifty;
  std::vector<Copy> fiftyCopies;
  for (int i = 0; i < 50; ++i) {
    const float x = -0.7f + 0.028f * i, y = (i % 5) * 0.1f;
    fifty.values.insert(fifty.values.end(), {x, y, 0});
    // Sizes and colours have no array in this case, so they run evenly from the first value to the
    // last: copy 0 is red at 0.2, copy 49 blue at 0.5.
    const double t = i / 49.0;
    fiftyCopies.push_back({{x, y, 0}, 0.2 * (1 - t) + 0.5 * t, {float(1 - t), 0, float(t), 1}});
  }
  // The array was constructed empty, so its header is filled in by hand. This has to follow the
  // loop, because inserting can move the vector's storage and leave an earlier data pointer
  // dangling. The count is in elements: 50, not 150 floats.
  fifty.header = {50, fifty.values.data()};
  auto mix = [](FxRGBA a, FxRGBA b, double t) {
    return FxRGBA{float(a.r * (1 - t) + b.r * t), float(a.g * (1 - t) + b.g * t),
                  float(a.b * (1 - t) + b.b * t), float(a.a * (1 - t) + b.a * t)};
  };
  auto lerp = [](FxVector a, FxVector b, double t) {
    return FxVector{float(a.x * (1 - t) + b.x * t), float(a.y * (1 - t) + b.y * t),
                    float(a.z * (1 - t) + b.z * t)};
  };
  // Arrays pick whole elements while plain first and last values interpolate. With three copies
  // and two sizes, the middle copy is at 0.5 · 1 = 0.5, which truncates to element 0 and size 0.1.
  // A count of zero or less draws nothing, yet render still returns 1.
  struct Case {
    const char* name;
    int32_t num;
    FxArray *positions, *colors, *sizes;
    std::vector<Copy> copies;
  } cases[] = {
      // A short array is stretched over all copies: elements 0, 0, 0, 1.
      {"four copies from two positions",
       4,
       twoPositions.value(),
       nullptr,
       nullptr,
       {{{-0.5f, 0, 0}, 0.2, kRed},
        {{-0.5f, 0, 0}, 0.3, mix(kRed, kBlue, 1 / 3.0)},
        {{-0.5f, 0, 0}, 0.4, mix(kRed, kBlue, 2 / 3.0)},
        {{0.5f, 0.5f, 0}, 0.5, kBlue}}},
      {"fifty copies from fifty positions", 50, fifty.value(), nullptr, nullptr, fiftyCopies},
      {"two copies from five positions",
       2,
       fivePositions.value(),
       nullptr,
       nullptr,
       {{{-0.7f, 0, 0}, 0.2, kRed}, {{0.6f, 0.1f, 0}, 0.5, kBlue}}},
      {"sizes and colours from arrays",
       3,
       nullptr,
       twoColors.value(),
       twoSizes.value(),
       {{first, 0.1, kGreen}, {lerp(first, last, 0.5), 0.1, kGreen}, {last, 0.3, kWhite}}},
      {"empty arrays interpolate",
       2,
       empty.value(),
       empty.value(),
       empty.value(),
       {{first, 0.2, kRed}, {last, 0.5, kBlue}}},
      {"one copy takes the first values", 1, nullptr, nullptr, nullptr, {{first, 0.2, kRed}}},
      {"no copies", 0, twoPositions.value(), nullptr, nullptr, {}},
      {"negative count", -3, nullptr, nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHarness e(fxtest::Mainfx(), "repeatimage");
    e.set<int32_t>("num", c.num);
    e.set<FxVector>("firstpos", first);
    e.set<FxVector>("lastpos", last);
    e.set<FxArray*>("positions", c.positions);
    e.set<FxRGBA>("firstcolor", kRed);
    e.set<FxRGBA>("lastcolor", kBlue);
    e.set<FxArray*>("colors", c.colors);
    e.set<float>("firstsize", 0.2f);
    e.set<float>("lastsize", 0.5f);
    e.set<FxArray*>("sizes", c.sizes);
    e.set<int32_t>("blendmode", 0);
    e.set<int32_t>("colormask", 15);
    e.set<FxImageValue>("image", 0);
    // Must equal the factor given to CopiesOf below, or the expected heights no longer fit.
    e.set<float>("whmul", 0.5f);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    int32_t result = 0;
    EXPECT_TRUE(SameVertices(DrawnTexturedVertices([&] { result = e.render(0); }),
                             CopiesOf(c.copies, 0.5), true));
    EXPECT_EQ(result, 1);
  }
}

// ---------------------------------------------------------------------------
// sprites
// ---------------------------------------------------------------------------

struct SpriteInputs {
  // Null by default, so a case can leave an array out.
  FxArray* positions = nullptr;
  FxArray* weights = nullptr;
  int32_t depthTest = 0, depthWrite = 0;
  void bind(EffectHarness& e) const {
    e.set<FxImageValue>("image", 0);
    e.set<FxArray*>("positions", positions);
    // A sprite's size is 0.2 + 0.2 · weight: weight 1 gives the head size 0.4, weight 0.5 gives
    // 0.3 and weight 0.25 gives 0.25. Colours mix in the same way from blue to red.
    e.set<float>("headsize", 0.4f);  // head size
    e.set<float>("tailsize", 0.2f);  // tail size
    e.set<FxRGBA>("headcolor", kRed);
    e.set<FxRGBA>("tailcolor", kBlue);
    e.set<int32_t>("colormask", 15);
    e.set<int32_t>("blendmode", 0);
    e.set<int32_t>("depthtest", depthTest);
    e.set<int32_t>("depthwrite", depthWrite);
    e.set<FxArray*>("weights", weights);
  }
};

// A camera-facing square of edge `size` about the eye-space point (x, y).
void AddSprite(std::vector<Vert>& v, double x, double y, double size, FxRGBA c) {
  for (int u : {0, 1})
    for (int t : {0, 1})
      v.push_back(AtTex(x + (u - 0.5) * size, y + (t - 0.5) * size, c, float(u), float(t)));
}

TEST_F(Images, SpritesFollowTheirWeights) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Array three({-0.5f, 0, 0, 0, 0.2f, 0, 0.5f, -0.2f, 0}, 3);
  Array weights({0, 0.5f, 1}, 1);
  Array twoWeights({1, 0.5f}, 1);
  Array fourWeights({0.5f, 0.5f, 0.5f, 0.5f}, 1);
  // Only the last weight is usable, so a single sprite at the third position is expected.
  Array oddWeights({-1, nan, 0.25f}, 1);
  // Halfway between the head and tail colours, for weight 0.5.
  const FxRGBA mean{0.5f, 0, 0.5f, 1};
  struct Case {
    const char* name;
    FxArray* weights;
    // Turns the view for a case; it has to run after resetState and before the matrix is read or
    // anything is drawn.
    std::function<void()> modelView;
    std::vector<std::tuple<double, double, double, FxRGBA>> sprites;  // eye x, y, size, colour
  } cases[] = {
      {"weight 0 skipped, 0.5 the mean",
       weights.value(),
       [] {},
       {{0, 0.2, 0.3, mean}, {0.5, -0.2, 0.4, kRed}}},
      {"facing the screen when turned",
       weights.value(),
       [] {
         glRotatef(90, 0, 0, 1);
         glRotatef(60, 0, 1, 0);
       },
       {}},
      {"fewer weights than positions",
       twoWeights.value(),
       [] {},
       {{-0.5, 0, 0.4, kRed}, {0, 0.2, 0.3, mean}}},
      {"more weights than positions",
       fourWeights.value(),
       [] {},
       {{-0.5, 0, 0.3, mean}, {0, 0.2, 0.3, mean}, {0.5, -0.2, 0.3, mean}}},
      {"negative and NaN weights skipped",
       oddWeights.value(),
       [] {},
       {{0.5, -0.2, 0.25, {0.25f, 0, 0.75f, 1}}}},
  };
  // A non-const reference, because the turned case fills in its own expected sprites below.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    c.modelView();
    // An empty list marks the turned case. Only the centres go through the matrix; the sizes stay
    // 0.3 and 0.4, because the squares face the screen instead of tilting with the model.
    if (c.sprites.empty()) {  // the turned case: eye positions of the weighted points
      float m[16];
      glGetFloatv(GL_MODELVIEW_MATRIX, m);
      // GL stores matrices by column, so m[0], m[4] and m[12] form the x row. The z terms m[8] and
      // m[9] drop out because the points have z = 0. Starting from the identity, (0.5, -0.2) turns
      // into (0.2, 0.25).
      auto eye = [&](double x, double y) {
        return std::pair{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
      };
      auto [x1, y1] = eye(0, 0.2);
      auto [x2, y2] = eye(0.5, -0.2);
      c.sprites = {{x1, y1, 0.3, mean}, {x2, y2, 0.4, kRed}};
    }
    EffectHarness e(fxtest::Mainfx(), "sprites");
    SpriteInputs{.positions = three.value(), .weights = c.weights}.bind(e);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    std::vector<Vert> expected;
    for (const auto& [x, y, size, colour] : c.sprites) AddSprite(expected, x, y, size, colour);
    int32_t result = 0;
    EXPECT_TRUE(SameVertices(DrawnTexturedVertices([&] { result = e.render(0); }), expected, true));
    EXPECT_EQ(result, 1);
  }
}

// Unlike weights that are merely zero, a missing or empty array makes render return 0, and it must
// do so before drawing and without leaving texturing on.
TEST_F(Images, SpritesNeedPositionsAndWeights) {
  Array positions({0, 0, 0}, 3);
  Array weights({1}, 1);
  Array empty;
  struct Case {
    const char* name;
    FxArray *positions, *weights;
  } cases[] = {
      {"no positions", nullptr, weights.value()},
      {"no weights", positions.value(), nullptr},
      {"empty positions", empty.value(), weights.value()},
      {"empty weights", positions.value(), empty.value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHarness e(fxtest::Mainfx(), "sprites");
    SpriteInputs{.positions = c.positions, .weights = c.weights}.bind(e);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    // Starts at a value render should not return, so the 0 expected below has to come from the
    // call.
    int32_t result = -1;
    EXPECT_TRUE(SameVertices(DrawnVertices([&] { result = e.render(0); }), {}));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
}

TEST_F(Images, SpritesLeaveTheDepthWriteMaskAsTheyFoundIt) {
  // A single full-weight sprite at the origin covers the middle of the view, where pixel (32, 32)
  // is read.
  Array positions({0, 0, 0}, 3);
  Array weights({1}, 1);
  // Depth is written only when the mask was already on and depthwrite is 1. In the last case the
  // property asks for writing, but the caller's GL_FALSE wins.
  struct Case {
    GLboolean maskBefore;
    int32_t depthWrite;
    bool writesDepth;
  } cases[] = {{GL_TRUE, 0, false}, {GL_TRUE, 1, true}, {GL_FALSE, 0, false}, {GL_FALSE, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mask " << int(c.maskBefore) << ", depthwrite " << c.depthWrite);
    resetState();  // depth buffer 1.0 everywhere
    // Set after resetState, because a GL_FALSE mask would also block clearing the depth buffer.
    glDepthMask(c.maskBefore);
    EffectHarness e(fxtest::Mainfx(), "sprites");
    SpriteInputs{.positions = positions.value(),
                 .weights = weights.value(),
                 .depthTest = 1,
                 .depthWrite = c.depthWrite}
        .bind(e);
    e.bindContexts();
    ASSERT_EQ(e.init(), 1);
    EXPECT_EQ(e.render(0), 1);
    // Starts as the opposite of the expected value, so a query that wrote nothing would fail the
    // check.
    GLboolean maskAfter = !c.maskBefore;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &maskAfter);
    EXPECT_EQ(maskAfter, c.maskBefore);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    float depth = 0;
    // z = 0 lands in the middle of the depth range, 0.5; a sprite that wrote no depth leaves the
    // 1.0 from the reset.
    glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, c.writesDepth ? 0.5f : 1.0f, 1e-3);
    EXPECT_EQ(pixelAt(32, 32).r, 255);  // drawn in every case
    // glClear obeys this mask, so a GL_FALSE left behind would spoil depth clears in later cases.
    glDepthMask(GL_TRUE);
  }
}

// ---------------------------------------------------------------------------
// flash
// ---------------------------------------------------------------------------

TEST_F(Images, FlashBlendsTheWholeView) {
  // Over the picture (0.2, 0.4, 0.6), which reads as 51, 102, 153, orange gives green 0.5 · 0.5 +
  // 0.4 · 0.5 = 0.45, or 115. Its red of 1 removes the picture's red and leaves 0.5, or 128.
  struct Case {
    const char* name;
    FxRGBA color;
    int r, g, b;
  } cases[] = {
      {"white at alpha 0 paints white", {1, 1, 1, 0}, 255, 255, 255},
      {"black at alpha 1 leaves the picture", {0, 0, 0, 1}, 51, 102, 153},
      {"white at alpha 1 turns it black", {1, 1, 1, 1}, 0, 0, 0},
      // colour·(1 - a) + picture·(1 - colour): (0.5, 0.25 + 0.2, 0 + 0.6)
      {"orange at alpha 0.5", {1, 0.5f, 0, 0.5f}, 128, 115, 153},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flash is drawn between the context's render and postRender, as a child effect would be.
    EffectHarness context(fxtest::Mainfx(), "openglrender");
    context.set<int32_t>("clear", 0);  // clear "none": keep the picture below
    context.bindContexts();
    EffectHarness flash(fxtest::Mainfx(), "flash");
    flash.set<FxRGBA>("color", c.color);
    flash.bindContexts();
    // Whatever the context prints during init is captured and dropped, keeping it out of the test
    // output.
    testing::internal::CaptureStdout();
    ASSERT_EQ(context.init(), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(flash.init(), 1);

    // The picture is painted before the context renders, which works only because its clear is
    // switched off above.
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    context.render(0);
    EXPECT_EQ(flash.render(0), 1);
    context.postRender();
    // The four corners and the middle of the 64 x 64 view show that the quad reaches every edge.
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {32, 32}, {0, 63}, {63, 63}})
      EXPECT_PRED4(CloseTo, pixelAt(x, y), c.r, c.g, c.b) << "at " << x << ", " << y;
  }
}

}  // namespace
