// glslpaint through the engine: both forms of shader, the playground's inputs, the numbered and
// named uniforms, the painted rectangle and blending, and the music channel.
#include <cmath>
#include <complex>
#include <numbers>

#include "plugins/shaderfx/shader_documents_test.h"

namespace shaderfxtest {
namespace {

using fxtest::Pixel;

// A byte as the driver rounds a colour component.
uint8_t Byte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// Each case loads its own document, draws five frames and compares one pixel exactly. The expected
// bytes come from Byte, so the shader's arithmetic has to land on the same rounding as the
// driver's.
TEST_F(ShaderDocuments, PaintsPlainAndPlaygroundShadersWithTheirInputs) {
  struct Case {
    const char* what;
    std::string effect;  // set elements of a glslpaint named "s", started at 1 s
    int x, y;
    Pixel expected;
  };
  // Fragment coordinates lie at pixel centres, hence the halves: column 16 gives 16.5 / 64. With
  // left 0.5 the rectangle begins at column 32, so column 40 reads 40.5 - 32 = 8.5 of 32. In the
  // uniforms case red is p1 * p3 = 0.5 * 0.8 = 0.4, and blue is v0.z + k = 0.5 + 0.25 = 0.75.
  const Case cases[] = {
      {"plain: window coordinates",
       R"(<set property="code">void main() { gl_FragColor = vec4(gl_FragCoord.x / 64.0, 0.0, 1.0, 1.0); }</set>)",
       16, 5, Pixel{Byte(16.5 / 64), 0, 255, 255}},
      {"playground: fragCoord and iResolution",
       R"(<set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(f / iResolution.xy, 0.0, 1.0); }</set>)",
       10, 50, Pixel{Byte(10.5 / 64), Byte(50.5 / 64), 0, 255}},
      {"playground: iTime is the element's clock, iFrame counts its frames",
       R"(<set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(iTime, float(iFrame) / 10.0, iTimeDelta * 10.0, 1.0); }</set>)",
       3, 3, Pixel{Byte(0.2), Byte(0.4), Byte(0.4), 255}},
      {"numbered inputs and named uniforms",
       R"(<set property="code">uniform float gain; uniform vec3 tint; uniform float k;
void mainImage(out vec4 c, in vec2 f) { c = vec4(p1 * gain, v2.y, tint.z + k, 1.0); }</set>
<set property="uniforms">gain=p3 tint=v0; k=0.25</set>
<set property="p1" value="0.5"/><set property="p3" value="0.8"/>
<set property="v2" value="0 0.6 0"/><set property="v0" value="0 0 0.5"/>)",
       40, 40, Pixel{Byte(0.4), Byte(0.6), Byte(0.75), 255}},
      {"a rectangle: fragCoord counts from its corner",
       R"(<set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(f.x / iResolution.x, iResolution.y / 64.0, 1.0, 1.0); }</set>
<set property="left" value="0.5"/><set property="width" value="0.5"/><set property="height" value="0.5"/>)",
       40, 10, Pixel{Byte(8.5 / 32), Byte(0.5), 255, 255}},
      {"outside the rectangle nothing is drawn",
       R"(<set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(1.0); }</set>
<set property="left" value="0.5"/><set property="width" value="0.5"/>)",
       10, 10, Pixel{0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxeDocument* doc = load(
        InContext("<effect type=\"glslpaint\" name=\"s\" start=\"1\">" + c.effect + "</effect>\n"));
    ASSERT_NE(doc, nullptr) << error();
    // The element starts at 1 s, so a clock of 1.04 puts its first frame at 0.04 s of its own
    // time. frame() draws before it advances, so the pixel checked belongs to the fifth draw:
    // iTime 0.2, iFrame 4 and iTimeDelta 0.04.
    ASSERT_EQ(fxe_set_clock_time(doc, "main", 1.04), 1);
    for (int i = 0; i < 5; ++i) frame(doc, 0.04);  // frames 0..4 at 0.04, 0.08, ... 0.2 s
    EXPECT_EQ(pixelAt(c.x, c.y), c.expected);
  }
}

// Three layers give separate regions: "over" covers the upper half and "mix" the right half. The
// points checked avoid the upper right quarter, where both would apply.
TEST_F(ShaderDocuments, BlendsAsTheOtherEffects) {
  FxeDocument* doc = load(InContext(R"(
<effect type="glslpaint" name="under"><set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(0.25, 0.5, 0.0, 1.0); }</set></effect>
<effect type="glslpaint" name="over"><set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(0.5, 0.0, 1.0, 0.5); }</set>
  <set property="blendmode" value="add"/><set property="bottom" value="0.5"/></effect>
<effect type="glslpaint" name="mix"><set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(0.0, 0.0, 0.0, 0.5); }</set>
  <set property="blendmode" value="alphamix"/><set property="left" value="0.5"/></effect>
)"));
  ASSERT_NE(doc, nullptr) << error();
  frame(doc);
  EXPECT_EQ(pixelAt(10, 10), (Pixel{64, 128, 0, 255}));  // under only
  const Pixel added = pixelAt(10, 50);                   // under + over
  // Add takes the source colour without scaling it by its alpha of 0.5: 0.25 + 0.5 = 0.75, or 191.
  // Scaled by alpha, red would be 0.5, or 128.
  EXPECT_NEAR(added.r, 191, 1);
  EXPECT_EQ(added.b, 255);
  const Pixel mixed = pixelAt(50, 10);  // half of under
  // Black at alpha 0.5 leaves half of what lies below: red 0.25 becomes 0.125, or 32, and green
  // 0.5 becomes 0.25, or 64.
  EXPECT_NEAR(mixed.r, 32, 1);
  EXPECT_NEAR(mixed.g, 64, 1);
}

// The spectrum a test computes on its own, by the definition of the transform.
std::vector<uint8_t> SpectrumByDefinition(const std::vector<float>& samples) {
  // Only the newest 1024 of the 2048 samples are transformed. Their 512 bins are 44100 / 1024,
  // about 43 Hz, apart.
  const int n = 1024;
  std::vector<uint8_t> row(512);
  for (int k = 0; k < 512; ++k) {
    std::complex<double> sum = 0;
    for (int i = 0; i < n; ++i) {
      const double x = 2 * std::numbers::pi * i / (n - 1);
      // A Blackman window, which keeps a tone that falls between two bins from spreading over the
      // whole row.
      const double w = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
      sum += samples[size_t(2048 - n + i)] * w * std::polar(1.0, -2 * std::numbers::pi * k * i / n);
    }
    // The tiny addend keeps the logarithm finite when a bin is exactly zero; the clamp below then
    // turns the result into 0.
    const double db = 20 * std::log10(std::abs(sum) / n + 1e-300);
    // -100 dB and below become 0, -30 dB and above become 255, and the range between is linear:
    // -65 dB gives 127.5, rounded to 128.
    row[size_t(k)] = uint8_t(std::lround(std::clamp((db + 100) / 70 * 255, 0.0, 255.0)));
  }
  return row;
}

// Must be filled before the tap is installed, and hold at least as many samples as one call asks
// for, because ToneTap counts back from its end.
std::vector<float> toneSamples;  // what the sound tap hands out

int ToneTap(float* out, int frames, void*) {
  // Copies the tail of toneSamples, so the last sample handed out is the last one stored. Nothing
  // is consumed: repeated calls return the same sound, which lets the test compute its
  // expectations from the vector.
  for (int i = 0; i < frames; ++i)
    out[i] = toneSamples[toneSamples.size() - size_t(frames) + size_t(i)];
  return frames;
}

TEST_F(ShaderDocuments, TheMusicChannelIsTheSpectrumAndWaveformOfTheMix) {
  toneSamples.resize(2048);
  for (size_t i = 0; i < toneSamples.size(); ++i)
    toneSamples[i] = float(0.5 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 44100) +
                           0.1 * std::sin(2 * std::numbers::pi * 6000 * double(i) / 44100));
  // The shader copies the channel's texels to the picture, 64 of 512 per row, every eighth.
  FxeDocument* doc = load(InContext(R"(<effect type="glslpaint" name="m">
  <set property="channel0kind" value="music"/>
  <set property="code">void mainImage(out vec4 c, in vec2 f) {
  ivec2 at = ivec2(int(f.x) * 8, int(f.y) / 32);
  c = vec4(texelFetch(iChannel0, at, 0).r, iChannelResolution[0].x / 1024.0, iChannelResolution[0].y / 4.0, 1.0);
}</set></effect>
)"));
  ASSERT_NE(doc, nullptr) << error();
  frame(doc);  // no tap yet: a flat spectrum at the floor and a waveform at rest
  // Picture rows 0 to 31 show texel row 0, the spectrum, and rows 32 to 63 show texel row 1, the
  // waveform. Green and blue check the channel's size of 512 x 2: 512 / 1024 and 2 / 4 are both
  // 0.5, or 128.
  EXPECT_EQ(pixelAt(3, 10), (Pixel{0, 128, 128, 255}));
  EXPECT_EQ(pixelAt(3, 40), (Pixel{128, 128, 128, 255}));

  // The fixture's TearDown removes the tap again, so later tests do not hear this tone.
  fxe_set_sound_tap(ToneTap, nullptr);
  frame(doc);
  const std::vector<uint8_t> spectrum = SpectrumByDefinition(toneSamples);
  int peak = 0;
  for (int x = 0; x < 64; ++x) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(pixelAt(x, 10).r, spectrum[size_t(8 * x)], 1);
    // The waveform row holds the last 512 samples, so column x shows sample 1536 + 8x. The two
    // tones together stay within 0.6, which keeps the byte between about 51 and 205.
    const double wave = 128 + 128 * double(toneSamples[size_t(2048 - 512 + 8 * x)]);
    EXPECT_NEAR(pixelAt(x, 40).r, std::clamp(wave, 0.0, 255.0), 1);
    // Only a strictly higher value moves the peak, so among equal columns the leftmost wins.
    // Column 3 reads bin 24, the closest one shown to 23.2.
    if (pixelAt(x, 10).r > pixelAt(peak, 10).r) peak = x;
  }
  EXPECT_EQ(peak, 3);  // 1000 Hz is bin 23.2, shown at x = 23 / 8
}

TEST_F(ShaderDocuments, AShaderChangedInPlaceIsUsedAndABrokenOneKeepsTheLastGoodOne) {
  FxeDocument* doc = load(InContext(R"(<effect type="glslpaint" name="s">
  <set property="code">void mainImage(out vec4 c, in vec2 f) { c = vec4(1.0, 0.0, 0.0, 1.0); }</set></effect>
)"));
  ASSERT_NE(doc, nullptr) << error();
  frame(doc);
  EXPECT_EQ(pixelAt(5, 5), (Pixel{255, 0, 0, 255}));
  ASSERT_EQ(
      fxe_set_input_text(doc, 1, "code",
                         "void mainImage(out vec4 c, in vec2 f) { c = vec4(0.0, 1.0, 0.0, 1.0); }"),
      1)
      << error();
  // The new text is visible only once a frame has been drawn with it.
  frame(doc);
  EXPECT_EQ(pixelAt(5, 5), (Pixel{0, 255, 0, 255}));
  // A vec3 cannot be assigned to the vec4 output, so this shader does not compile. The call still
  // returns 1, and the next frame stays green.
  ASSERT_EQ(fxe_set_input_text(doc, 1, "code",
                               "void mainImage(out vec4 c, in vec2 f) { c = vec3(1.0); }"),
            1);
  frame(doc);
  EXPECT_EQ(pixelAt(5, 5), (Pixel{0, 255, 0, 255}));
}

}  // namespace
}  // namespace shaderfxtest
