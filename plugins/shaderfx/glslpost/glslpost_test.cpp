// glslpost through the engine: the picture so far, replaced by the shader's output; the picture
// as a channel of glslpaint.
#include "plugins/shaderfx/shader_documents_test.h"

namespace shaderfxtest {
namespace {

using fxtest::Pixel;

TEST_F(ShaderDocuments, PostReplacesThePictureDrawnSoFar) {
  FxeDocument* doc = load(InContext(R"(
<effect type="glslpaint" name="red"><set property="width" value="0.5"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(1.0, 0.0, f.y / iResolution.y, 1.0); }</set></effect>
<effect type="glslpost" name="invert">
  <set property="code">void mainImage(out vec4 c, in vec2 f) { vec2 uv = f / iResolution.xy; c = vec4(1.0 - texture(iChannel0, vec2(1.0 - uv.x, uv.y)).rgb, 1.0); }</set></effect>
)"));
  ASSERT_NE(doc, nullptr) << error();
  frame(doc);
  // Mirrored and inverted: the red half is now on the right, cyan; the black left is white.
  const Pixel right = pixelAt(50, 32);
  EXPECT_EQ(right.r, 0);
  EXPECT_EQ(right.g, 255);
  EXPECT_NEAR(right.b, 255 - 32.5 / 64 * 255, 1);
  EXPECT_EQ(pixelAt(10, 32), (Pixel{255, 255, 255, 255}));
}

TEST_F(ShaderDocuments, ThePictureChannelOfAPaintIsTheWholeViewport) {
  FxeDocument* doc = load(InContext(R"(
<effect type="glslpaint" name="green"><set property="left" value="0.75"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(0.0, 1.0, 0.0, 1.0); }</set></effect>
<effect type="glslpaint" name="copy"><set property="width" value="0.25"/>
  <set property="channel0kind" value="picture"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, vec2(0.9, 0.5)) + vec4(0.0, 0.0, iChannelResolution[0].x / 128.0, 0.0); }</set></effect>
)"));
  ASSERT_NE(doc, nullptr) << error();
  frame(doc);
  EXPECT_EQ(pixelAt(5, 5), (Pixel{0, 255, 128, 255}));
  EXPECT_EQ(pixelAt(30, 5), (Pixel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace shaderfxtest
