// glslbuffer through the engine: a buffer that reads its own previous frame, two buffers that read
// each other, sizes and formats, and the buffer as another shader's channel.
#include "plugins/shaderfx/shader_documents_test.h"

namespace shaderfxtest {
namespace {

using fxtest::Pixel;

// A counter in a float buffer: each frame adds 0.1 to what the buffer held; the screen shows it.
constexpr char kCounter[] = R"(
<effect type="glslbuffer" name="count">
  <set property="channel0kind" value="self"/>
  <set property="format" value="FORMAT"/>
  <set property="size" value="fixed"/><set property="width" value="8"/><set property="height" value="4"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) {
  c = texture(iChannel0, f / iResolution.xy) + vec4(0.1, 0.0, 0.0, 0.0);
  c.g = iResolution.x / 16.0; c.b = iChannelResolution[0].y / 8.0; c.a = 1.0;
}</set></effect>
<effect type="glslpaint" name="show">
  <set property="channel0" source="count.texture"/>
  <set property="channel0filter" value="nearest"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, f / iResolution.xy) / vec4(2.0, 1.0, 1.0, 1.0); }</set>
</effect>
)";

TEST_F(ShaderDocuments, ABufferReadsItsOwnPreviousFrame) {
  for (const char* format : {"rgba8", "float"}) {
    SCOPED_TRACE(format);
    std::string text = kCounter;
    text.replace(text.find("FORMAT"), 6, format);
    FxeDocument* doc = load(InContext(text));
    ASSERT_NE(doc, nullptr) << error();
    for (int i = 0; i < 5; ++i) frame(doc);
    // Five frames: 0.5, halved by the screen's shader. 8-bit steps of 0.1 round each time.
    const Pixel p = pixelAt(30, 30);
    EXPECT_NEAR(p.r, 64, 1);
    EXPECT_EQ(p.g, 128);  // the buffer's own width (8) over 16
    EXPECT_EQ(p.b, 128);  // its previous frame's height (4) over 8
  }
}

// Two buffers that each read the other: "a" sees b's previous frame (b comes later in the
// document), b sees a's frame just drawn. Each draws 0.25 plus half of the other's red.
constexpr char kPingPong[] = R"(
<effect type="glslbuffer" name="a">
  <set property="channel0" source="b.texture"/>
  <set property="format" value="float"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(0.25 + 0.5 * texture(iChannel0, f / iResolution.xy).r, f.x / iResolution.x, 0.0, 1.0); }</set>
</effect>
<effect type="glslbuffer" name="b">
  <set property="channel0" source="a.texture"/>
  <set property="format" value="float"/>
  <set property="scale" value="0.5"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(0.25 + 0.5 * texture(iChannel0, f / iResolution.xy).r, texture(iChannel0, f / iResolution.xy).g, 0.0, 1.0); }</set>
</effect>
<effect type="glslpaint" name="show">
  <set property="channel0" source="b.texture"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, f / iResolution.xy); }</set>
</effect>
)";

TEST_F(ShaderDocuments, TwoBuffersFeedEachOtherTheSameWayEveryRun) {
  std::vector<fxtest::Pixel> runs[2];
  for (auto& run : runs) {
    FxeDocument* doc = load(InContext(kPingPong));
    ASSERT_NE(doc, nullptr) << error();
    for (int i = 0; i < 6; ++i) frame(doc);
    run = pixels();
    fxe_unload_document(doc);
    documents.clear();
  }
  EXPECT_TRUE(runs[0] == runs[1]);
  // b after frame k: b_k = 0.25 + 0.5 a_k, a_k = 0.25 + 0.5 b_(k-1), b_(-1) = 0 (a new buffer):
  double b = 0;
  for (int k = 0; k < 6; ++k) b = 0.25 + 0.5 * (0.25 + 0.5 * b);
  const Pixel p = runs[0][size_t(20 * kWidth + 40)];
  EXPECT_NEAR(p.r, b * 255, 1.5);
  EXPECT_NEAR(p.g, 40.5 / 64 * 255, 6);  // through b's half-size copy of a's ramp
}

}  // namespace
}  // namespace shaderfxtest
