// The two rendering contexts: the area their 2D camera shows, the 3D camera,
// the clear modes, the copy into the texture (and its mirror), and drawing
// state that must not leak out of a context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/drawing_checks.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/output_capture.h"

namespace {

using drawtest::DrawnVertices;
using drawtest::Vert;
using fxtest::EffectHarness;
using fxtest::Pixel;

const Pixel kBlack{0, 0, 0, 0};
using drawtest::kRed;

// An "openglrender" context with every input bound to its declared default,
// as the engine binds it; tests change the values they need.
struct RenderContext {
  EffectHarness e{fxtest::Mainfx(), "openglrender"};
  float& scaleWidth = e.set<float>("scalewidth", 2.666666666666666666f);
  float& scaleHeight = e.set<float>("scaleheight", 2);
  FxVector& cameraPos = e.set<FxVector>("camerapos", {0, 0, 1});
  FxVector& cameraTarget = e.set<FxVector>("cameratarget", {0, 0, 0});
  FxVector& cameraUp = e.set<FxVector>("cameraup", {0, 1, 0});
  int32_t& camera = e.set<int32_t>("camera", 0);
  float& fov = e.set<float>("fov", 60);
  int32_t& clear = e.set<int32_t>("clear", 1);
  fxtest::CapturedOutput initOutput;  // with the debug channel on

  RenderContext() {
    e.bindContexts();
    int32_t ok = 0;
    initOutput = fxtest::CaptureOutput(true, [&] { ok = e.init(); });
    EXPECT_EQ(ok, 1);
  }
};

// An "opengltexture" context with its declared defaults.
struct TextureContext {
  EffectHarness e{fxtest::Mainfx(), "opengltexture"};
  int32_t& width;
  int32_t& height;
  float& scaleWidth = e.set<float>("scalewidth", 2);
  float& scaleHeight = e.set<float>("scaleheight", 2);
  FxVector& cameraPos = e.set<FxVector>("camerapos", {0, 0, 1});
  FxVector& cameraTarget = e.set<FxVector>("cameratarget", {0, 0, 0});
  FxVector& cameraUp = e.set<FxVector>("cameraup", {0, 1, 0});
  int32_t& camera = e.set<int32_t>("camera", 0);
  float& fov = e.set<float>("fov", 60);
  int32_t& flipX = e.set<int32_t>("flipx", 0);
  FxImageValue& texture = e.get<FxImageValue>("texture", 0);

  explicit TextureContext(int32_t w = 256, int32_t h = 256)
      : width(e.set<int32_t>("width", w)), height(e.set<int32_t>("height", h)) {
    e.bindContexts();
    EXPECT_EQ(e.init(), 1);
  }
};

// A hard-edged rectangle effect covering model x0..x1, y0..y1 at z = 0.
struct Box {
  EffectHarness e{fxtest::Mainfx(), "rectangle"};
  Box(float x0, float y0, float x1, float y1, FxRGBA colour) {
    e.set<FxVector>("position", {(x0 + x1) / 2, (y0 + y1) / 2, 0});
    e.set<float>("width", (x1 - x0) / 2);
    e.set<float>("height", (y1 - y0) / 2);
    e.set<FxRGBA>("centercol", colour);
    e.set<FxRGBA>("bordercol", colour);
    e.set<float>("softness", 0.0f);
    e.bindContexts();
    EXPECT_EQ(e.init(), 1);
  }
};

// Window positions of model points drawn as GL points after the camera.
std::vector<Vert> PointsThroughCamera(std::initializer_list<std::pair<float, float>> points,
                                      float z = 0) {
  return DrawnVertices([&] {
    glColor4f(1, 1, 1, 1);
    glBegin(GL_POINTS);
    for (auto [x, y] : points) glVertex3f(x, y, z);
    glEnd();
  });
}

class Contexts : public fxtest::GLTest {};

// The report is a whole line on the debug channel; standard output stays for results.
TEST_F(Contexts, RenderInitReportsItsContextRecordsOnTheDebugChannel) {
  RenderContext c;
  char expected[128];
  std::snprintf(expected, sizeof expected, "thiscontext =%p  parentcontext=%p\n",
                static_cast<void*>(c.e.thisContext()), static_cast<void*>(c.e.parentContext()));
  EXPECT_EQ(c.initOutput.out, "");
  EXPECT_NE(c.initOutput.err.find(expected), std::string::npos) << c.initOutput.err;
}

TEST_F(Contexts, TwoDCameraShowsTheScaleAreaAtZeroWhateverTheViewport) {
  struct Case {
    const char* name;
    bool texture;
    float scaleWidth, scaleHeight, fov;
    int viewportWidth, viewportHeight;  // the window's viewport ("openglrender")
  } cases[] = {
      {"render defaults", false, 2.666666666666666666f, 2, 60, 64, 64},
      {"render defaults in a wide viewport", false, 2.666666666666666666f, 2, 60, 64, 32},
      {"render 4 x 2 at 90 degrees", false, 4, 2, 90, 64, 64},
      {"render 1 x 3 at 20 degrees", false, 1, 3, 20, 64, 64},
      {"texture defaults", true, 2, 2, 60, 256, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    glViewport(0, 0, c.viewportWidth, c.viewportHeight);
    std::vector<Vert> drawn;
    const float hx = 0.99f * c.scaleWidth / 2, hy = 0.99f * c.scaleHeight / 2;
    auto probe = [&] { return PointsThroughCamera({{-hx, -hy}, {hx, hy}, {0, 0}}); };
    if (c.texture) {
      TextureContext t;
      t.e.render(0);
      drawn = probe();
      t.e.postRender();
    } else {
      RenderContext r;
      r.scaleWidth = c.scaleWidth;
      r.scaleHeight = c.scaleHeight;
      r.fov = c.fov;
      r.e.render(0);
      drawn = probe();
      r.e.postRender();
    }
    // 99 % of the half-extent lands 99 % of the way from the middle to the edge.
    const float w = float(c.viewportWidth), h = float(c.viewportHeight);
    std::vector<Vert> expected = {{w * 0.005f, h * 0.005f, {1, 1, 1, 1}},
                                  {w * 0.995f, h * 0.995f, {1, 1, 1, 1}},
                                  {w / 2, h / 2, {1, 1, 1, 1}}};
    EXPECT_TRUE(drawtest::SameVertices(drawn, expected, false, 2e-3f));
  }
}

TEST_F(Contexts, TwoDCameraDistance) {
  // d = scaleheight / (2 tan(fov / 2)); the model-view matrix is a move by -d.
  struct Case {
    float scaleHeight, fov;
    double d;
  } cases[] = {{2, 60, 1.7320508075688772}, {2, 90, 1}, {5, 90, 2.5}, {1, 20, 2.8356409098088546}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scaleHeight << " at " << c.fov);
    RenderContext r;
    r.scaleHeight = c.scaleHeight;
    r.fov = c.fov;
    r.e.render(0);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    r.e.postRender();
    EXPECT_FLOAT_EQ(m[14], float(-c.d));
    EXPECT_EQ(m[12], 0);
    EXPECT_EQ(m[0], 1);
  }
}

TEST_F(Contexts, ThreeDCameraLooksFromItsPositionWithTheViewportsAspect) {
  struct Case {
    const char* name;
    FxVector pos, target, up;
    float fov;
    int viewportWidth, viewportHeight;
    FxVector point;
    float wx, wy;
  } cases[] = {
      // 5 units away at 90 degrees the view is 10 units high: (1, 1) is a tenth up and right.
      {"square viewport", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 90, 64, 64, {1, 1, 0}, 38.4f, 38.4f},
      {"wide viewport", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 90, 64, 32, {1, 1, 0}, 35.2f, 19.2f},
      // From +x towards the origin, -z lies to the right.
      {"from the side", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, 90, 64, 64, {0, 0, -1}, 38.4f, 32},
      {"upside down", {0, 0, 5}, {0, 0, 0}, {0, -1, 0}, 90, 64, 64, {1, 1, 0}, 25.6f, 25.6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetState();
    glViewport(0, 0, c.viewportWidth, c.viewportHeight);
    RenderContext r;
    r.camera = 1;
    r.cameraPos = c.pos;
    r.cameraTarget = c.target;
    r.cameraUp = c.up;
    r.fov = c.fov;
    r.e.render(0);
    auto drawn = PointsThroughCamera({{c.point.x, c.point.y}}, c.point.z);
    r.e.postRender();
    EXPECT_TRUE(drawtest::SameVertices(drawn, {{c.wx, c.wy, {1, 1, 1, 1}}}, false, 1e-3f));
  }
}

TEST_F(Contexts, ClearModes) {
  struct Case {
    const char* name;
    int32_t clear;
    bool keepsPicture, keepsDepth;
  } cases[] = {{"none", 0, true, true},
               {"all", 1, false, false},
               {"color", 2, false, true},
               {"zbuffer", 3, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenderContext r;
    r.clear = c.clear;
    // The previous frame: red, depth 0.25.
    glClearColor(1, 0, 0, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    r.e.render(0);
    r.e.postRender();
    float depth = 0;
    glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(pixelAt(10, 10), c.keepsPicture ? (Pixel{255, 0, 0, 255}) : kBlack);
    EXPECT_NEAR(depth, c.keepsDepth ? 0.25f : 1.0f, 1e-3);
  }
}

TEST_F(Contexts, ClearNoneDrawsOverThePreviousFrame) {
  RenderContext r;
  Box left(-1.3f, -0.9f, -0.1f, 0.9f, kRed);
  Box right(0.1f, -0.9f, 1.3f, 0.9f, {0, 0, 1, 1});
  r.e.render(0);
  left.e.render(0);
  r.e.postRender();
  r.clear = 0;
  r.e.render(0);
  right.e.render(0);
  r.e.postRender();
  EXPECT_EQ(pixelAt(12, 32), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(52, 32), (Pixel{0, 0, 255, 255}));
  r.clear = 1;  // and "all" starts over
  r.e.render(0);
  r.e.postRender();
  EXPECT_EQ(pixelAt(12, 32), kBlack);
}

TEST_F(Contexts, TwoDCameraPixelsAtTheEdges) {
  // The default view is 8/3 x 2 units: a 2 x 2 square leaves 8 columns free
  // on each side of the 64 x 64 window.
  RenderContext r;
  Box square(-1, -1, 1, 1, kRed);
  r.e.render(0);
  square.e.render(0);
  r.e.postRender();
  EXPECT_EQ(pixelAt(6, 32), kBlack);
  EXPECT_EQ(pixelAt(9, 32), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(54, 32), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(57, 32), kBlack);
  EXPECT_EQ(pixelAt(32, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(32, 63), (Pixel{255, 0, 0, 255}));
}

// Effects inside a context that change blending, alpha test, colour mask,
// depth test and mask, texturing, culling and the matrix.
struct StateChangers {
  Box additive{-0.5f, -0.5f, 0.5f, 0.5f, {0.1f, 0.1f, 0.1f, 1}};
  EffectHarness masked{fxtest::Mainfx(), "oval"};
  EffectHarness sprites{fxtest::Mainfx(), "sprites"};
  EffectHarness flash{fxtest::Mainfx(), "flash"};
  float positions[3] = {0, 0, 0};
  float weights[1] = {1};
  FxArray positionArray{1, positions}, weightArray{1, weights};
  StateChangers() {
    additive.e.set<int32_t>("blendmode", 1);  // add
    masked.set<int32_t>("colormask", 13);     // "rga"
    masked.set<int32_t>("blendmode", 4);      // alphamask
    masked.set<int32_t>("depthtest", 1);      // depth test on
    sprites.set<FxArray*>("positions", &positionArray);
    sprites.set<FxArray*>("weights", &weightArray);
    sprites.set<int32_t>("depthtest", 1);
    sprites.set<int32_t>("depthwrite", 0);  // depth mask off while drawing
    flash.set<FxRGBA>("color", {0, 0, 0, 1});
    for (EffectHarness* e : {&masked, &sprites, &flash}) {
      e->bindContexts();
      EXPECT_EQ(e->init(), 1);
    }
  }
  void render() {
    additive.e.render(0);
    masked.render(0);
    sprites.render(0);
    glEnable(GL_TEXTURE_2D);  // as an effect that forgot to turn it off
    glDepthMask(GL_FALSE);
    glTranslatef(3, 0, 0);
    flash.render(0);
  }
};

struct GLStateSnapshot {
  GLboolean blend, alphaTest, depthTest, cull, texture, depthMask, colorMask[4];
  GLint blendSrc, blendDst, viewport[4];
  float modelView[16];
  static GLStateSnapshot read() {
    GLStateSnapshot s{};
    s.blend = glIsEnabled(GL_BLEND);
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.cull = glIsEnabled(GL_CULL_FACE);
    s.texture = glIsEnabled(GL_TEXTURE_2D);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView);
    return s;
  }
  void expectEqual(const GLStateSnapshot& o) const {
    EXPECT_EQ(blend, o.blend);
    EXPECT_EQ(alphaTest, o.alphaTest);
    EXPECT_EQ(depthTest, o.depthTest);
    EXPECT_EQ(cull, o.cull);
    EXPECT_EQ(texture, o.texture);
    EXPECT_EQ(depthMask, o.depthMask);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colorMask[i], o.colorMask[i]) << "colour mask " << i;
    EXPECT_EQ(blendSrc, o.blendSrc);
    EXPECT_EQ(blendDst, o.blendDst);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], o.viewport[i]) << "viewport " << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelView[i], o.modelView[i]) << "model-view " << i;
  }
};

TEST_F(Contexts, DrawingStateDoesNotLeakOutOfARenderContext) {
  RenderContext r;
  StateChangers effects;
  glEnable(GL_CULL_FACE);
  r.e.render(0);
  const GLStateSnapshot inside = GLStateSnapshot::read();  // as the context saved it
  const int depth = drawtest::ModelViewDepth();
  effects.render();
  r.e.postRender();
  GLStateSnapshot::read().expectEqual(inside);
  EXPECT_EQ(drawtest::ModelViewDepth(), depth - 1);
  // A plain quad drawn afterwards lands unblended with all channels.
  glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  EXPECT_EQ(pixelAt(32, 32), (Pixel{51, 102, 153, 204}));
}

TEST_F(Contexts, DrawingStateDoesNotLeakOutOfATextureContext) {
  const GLStateSnapshot before = GLStateSnapshot::read();
  const int depth = drawtest::ModelViewDepth();
  TextureContext t(32, 32);
  StateChangers effects;
  t.e.render(0);
  effects.render();
  t.e.postRender();
  GLStateSnapshot::read().expectEqual(before);
  EXPECT_EQ(drawtest::ModelViewDepth(), depth);
}

// Reads a texture's level 0 as RGBA, bottom row first.
std::vector<Pixel> TextureImage(GLuint texture, int width, int height) {
  std::vector<Pixel> out(size_t(width) * height);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

TEST_F(Contexts, TextureContextCopiesItsCornerAndMirrorsWithFlipX) {
  for (int32_t flip : {0, 1}) {
    SCOPED_TRACE(flip ? "flipx" : "upright");
    resetState();
    TextureContext t(32, 32);
    ASSERT_NE(t.texture, 0u);
    t.flipX = flip;
    // Something drawn before the context; the final clear erases it.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    Box leftLower(-1, -1, 0, 0, kRed);  // the lower left quarter of the texture's view
    t.e.render(0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 32);
    leftLower.e.render(0);
    t.e.postRender();

    std::vector<Pixel> image = TextureImage(t.texture, 32, 32);
    auto texel = [&](int x, int y) { return image[size_t(y) * 32 + x]; };
    const Pixel red{255, 0, 0, 255};
    EXPECT_EQ(texel(flip ? 24 : 8, 8), red);
    EXPECT_EQ(texel(flip ? 8 : 24, 8), kBlack);
    EXPECT_EQ(texel(8, 24), kBlack);
    EXPECT_EQ(texel(24, 24), kBlack);
    for (auto [x, y] : {std::pair{8, 8}, {24, 8}, {48, 48}}) EXPECT_EQ(pixelAt(x, y), kBlack);
  }
}

TEST_F(Contexts, ImageShowsWhatATextureContextDrew) {
  TextureContext t(32, 32);
  Box leftHalf(-1, -1, 0, 1, kRed);
  RenderContext screen;
  EffectHarness image(fxtest::Mainfx(), "image");
  image.set<FxImageValue>("image", t.texture);
  image.set<float>("width", 2.666666666666666666f);
  image.set<float>("height", 2);
  image.bindContexts();
  ASSERT_EQ(image.init(), 1);

  t.e.render(0);
  leftHalf.e.render(0);
  t.e.postRender();
  screen.e.render(0);
  image.render(0);
  screen.e.postRender();
  // Linear filtering: stay clear of the texture's middle and of its wrapped edges.
  EXPECT_EQ(pixelAt(16, 32), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(48, 32), kBlack);
}

}  // namespace
