// The GLSL text on its own: which form a shader is in, the wrapper's lines mapped back to the
// author's, the named-uniform lists, and the music rows.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "plugins/shaderfx/common/glsl_source.h"
#include "plugins/shaderfx/common/music_rows.h"
#include "plugins/shaderfx/common/uniform_bindings.h"

namespace shaderfx {
namespace {

TEST(GlslSource, TellsThePlaygroundFormFromAPlainShader) {
  struct Case {
    const char* text;
    ShaderForm form;
  };
  // The third text hides a main in a comment and the fourth a mainImage, so both would fail if
  // comments were searched. A text with both functions is plain, since its own main already does
  // the calling, and the empty text has neither.
  const Case cases[] = {
      {"void mainImage(out vec4 c, in vec2 f) { c = vec4(1); }", ShaderForm::kMainImage},
      {"void main() { gl_FragColor = vec4(1); }", ShaderForm::kPlain},
      {"// void main() {}\nvoid mainImage(out vec4 c, in vec2 f) {}", ShaderForm::kMainImage},
      {"/* mainImage( */ void main() {}", ShaderForm::kPlain},
      {"void mainImage(out vec4 c, in vec2 f) {}\nvoid main() { mainImage(gl_FragColor, gl_FragCoord.xy); }",
       ShaderForm::kPlain},
      {"", ShaderForm::kPlain},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectForm(c.text), c.form) << c.text;
}

TEST(GlslSource, TheWrapperKeepsTheAuthorsLinesTogether) {
  const std::string author =
      "uniform float p3;\nvoid mainImage(out vec4 c, in vec2 f) {\n  c = vec4(p3);\n}";
  const AssembledSource s = AssembleFragmentSource(author, GlslDialect::kCompat330);
  ASSERT_EQ(s.form, ShaderForm::kMainImage);
  EXPECT_EQ(s.text.rfind("#version 330 compatibility\n", 0), 0u);
  // The author's line k is the wrapped text's line linesBefore + k.
  size_t at = 0;
  // Each step moves `at` just behind the next line break, so after linesBefore steps it stands on
  // the first character of the author's text.
  for (int line = 1; line <= s.linesBefore; ++line) at = s.text.find('\n', at) + 1;
  EXPECT_EQ(s.text.compare(at, author.size(), author), 0);
  // find gives the first match, so a declaration of p3 added by the wrapper would be found earlier
  // and fail here.
  EXPECT_EQ(s.text.find("uniform float p3;"), at);  // the author's own declaration only
  EXPECT_NE(s.text.find("uniform float p2;"), std::string::npos);
  EXPECT_NE(s.text.find("mainImage(fx_colour"), std::string::npos);

  // An author's version line stays first; a plain shader gets nothing more.
  const AssembledSource v =
      AssembleFragmentSource("\n#version 130\nvoid main() {}\n", GlslDialect::kCompat330);
  // The 3.30 dialect is asked for, yet the author's 1.30 line wins. The blank line before it is
  // kept, and both lines are subtracted and then counted back in, giving 0.
  EXPECT_EQ(v.text, "\n#version 130\nvoid main() {}\n");
  EXPECT_EQ(v.linesBefore, 0);
}

TEST(GlslSource, DriverMessagesPointAtTheAuthorsFileAndLine) {
  struct Case {
    const char* log;
    const char* mapped;
  };
  // The author's text has 10 lines after 20 of the wrapper's.
  const Case cases[] = {
      {"0:24(12): error: syntax error, unexpected IDENTIFIER",
       "s.glsl:4: error: syntax error, unexpected IDENTIFIER"},
      {"ERROR: 0:21: 'vec3' : syntax error", "s.glsl:1: 'vec3' : syntax error"},
      {"0(30) : error C0000: syntax error", "s.glsl:10: error C0000: syntax error"},
      {"0:5(1): error: in the wrapper", "s.glsl: (wrapper) error: in the wrapper"},
      {"0:31(1): error: after the text", "s.glsl: (wrapper) error: after the text"},
      {"error: linking failed\r\n\n0:22(3): warning: x\n",
       "s.glsl: error: linking failed\ns.glsl:2: warning: x"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDriverLog(c.log, "s.glsl", 20, 10), c.mapped) << c.log;
}

TEST(UniformBindings, ReadsNamesAndValuesAndSaysWhatIsWrong) {
  std::vector<UniformBinding> b;
  std::string error;
  // Semicolon, line break and space all separate entries, and blanks at either end are ignored.
  ASSERT_TRUE(ParseUniformBindings(" speed=p7;tint=v3\n gain=-1.5e-1 dir=1,0,-2.5 ", b, error))
      << error;
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].kind, UniformBinding::kFloatInput);
  EXPECT_EQ(b[0].input, 7);
  EXPECT_EQ(b[1].kind, UniformBinding::kVectorInput);
  EXPECT_EQ(b[1].input, 3);
  EXPECT_EQ(b[2].kind, UniformBinding::kFloat);
  EXPECT_FLOAT_EQ(b[2].value[0], -0.15f);
  EXPECT_EQ(b[3].kind, UniformBinding::kVector);
  EXPECT_FLOAT_EQ(b[3].value[2], -2.5f);
  // `b` still holds four entries from the call before, so this also shows that an empty text
  // clears it.
  EXPECT_TRUE(ParseUniformBindings("", b, error));
  EXPECT_TRUE(b.empty());

  // The inputs are tried one past their range, with p8 and v4. Each message quotes the one entry
  // at fault, so for "a=p0 a=p1" that is the second.
  const std::pair<const char*, const char*> bad[] = {
      {"speed", "uniforms: 'speed': write NAME=VALUE"},
      {"9x=p0", "uniforms: '9x=p0': the name is not a GLSL name"},
      {"a=p8", "uniforms: 'a=p8': there are inputs p0 to p7"},
      {"a=v4", "uniforms: 'a=v4': there are inputs v0 to v3"},
      {"a=fast",
       "uniforms: 'a=fast': the value is not p0..p7, v0..v3, a number or three numbers joined by commas"},
      {"a=nan",
       "uniforms: 'a=nan': the value is not p0..p7, v0..v3, a number or three numbers joined by commas"},
      {"a=1,2", "uniforms: 'a=1,2': a vector is three numbers joined by commas"},
      {"a=1,2,3,4", "uniforms: 'a=1,2,3,4': a vector is three numbers joined by commas"},
      {"a=p0 a=p1", "uniforms: 'a=p1': the name is given twice"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ParseUniformBindings(text, b, error)) << text;
    EXPECT_EQ(error, message);
  }
}

TEST(MusicRows, SilenceAToneAndBadSamples) {
  float samples[kSpectrumInput] = {};
  uint8_t rows[2 * kMusicWidth];
  MusicRows(samples, rows);
  // The first kMusicWidth bytes are the spectrum and the next the waveform, in which 128 stands
  // for a sample of 0.
  for (int i = 0; i < kMusicWidth; ++i) {
    EXPECT_EQ(rows[i], 0) << i;
    EXPECT_EQ(rows[kMusicWidth + i], 128) << i;
  }
  // A full-scale tone on bin 64 exactly: -6 dB of amplitude, about -13.5 dB after the window.
  for (int i = 0; i < kSpectrumInput; ++i)
    samples[i] = float(std::sin(2 * std::numbers::pi * 64 * i / kSpectrumInput));
  samples[5] = NAN;  // a bad sample counts as silence
  MusicRows(samples, rows);
  EXPECT_EQ(rows[64], 255);
  // A NAN let into a Fourier transform would reach every bin, so a 0 this far from the tone shows
  // that the bad sample was replaced.
  EXPECT_EQ(rows[300], 0);
  // The last byte of the waveform row comes from the last sample, scaled so that 0 lands on 128.
  EXPECT_EQ(rows[kMusicWidth + kMusicWidth - 1],
            uint8_t(std::lround(128 + 128 * samples[kSpectrumInput - 1])));
}

}  // namespace
}  // namespace shaderfx
