// The player with shaders: a feedback shader captured twice at a fixed frame rate gives the same
// files; a shader that does not compile ends it as a document error does; one that does not
// finish a frame in time ends it with a message that names the shader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/apps/player/player_process.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTrails[] = R"(<demo>
  <context type="openglrender" name="screen">
    <effect type="glslbuffer" name="trail">
      <set property="file" value="trail.glsl"/>
      <set property="channel0kind" value="self"/>
      <set property="format" value="float"/>
    </effect>
    <effect type="glslpaint" name="show">
      <set property="channel0" source="trail.texture"/>
      <set property="code">void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, f / iResolution.xy); }</set>
    </effect>
  </context>
</demo>
)";

constexpr char kTrailShader[] = R"(void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  vec2 uv = fragCoord / iResolution.xy;
  vec4 old = texture(iChannel0, (uv - 0.5) * 0.98 + 0.5) * 0.96;
  vec2 p = vec2(0.5 + 0.3 * cos(iTime * 2.0), 0.5 + 0.3 * sin(iTime * 3.0));
  fragColor = old + (1.0 - smoothstep(0.0, 0.08, length(uv - p))) * vec4(1.0, 0.6, 0.2, 1.0);
}
)";

TEST(ShaderPlayer, AFeedbackCaptureIsTheSameEveryRun) {
  std::string frames[2];
  for (int run = 0; run < 2; ++run) {
    const std::string dir = playertest::FreshDirectory("shader_feedback_" + std::to_string(run));
    playertest::MakeDataDirectory(dir, {{"demo.qap", kTrails}, {"trail.glsl", kTrailShader}});
    const playertest::RunResult r =
        playertest::RunPlayer({"--headless", "--data", dir, "--size", "160x120", "--fps", "25",
                               "--frames", "12", "--capture", dir + "/frames"});
    ASSERT_EQ(r.status, 0) << r.err;
    frames[run] = fxtest::ReadFile(dir + "/frames/frame_00011.png");
    ASSERT_FALSE(frames[run].empty());
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb =
        playertest::ReadPngRgb(dir + "/frames/frame_00011.png", &width, &height);
    ASSERT_EQ(width * height * 3, int(rgb.size()));
    int lit = 0;  // the trail covers more than the spot of one frame
    for (size_t i = 0; i < rgb.size(); i += 3) lit += rgb[i] > 40;
    EXPECT_GT(lit, 400);
  }
  EXPECT_TRUE(frames[0] == frames[1]);
}

TEST(ShaderPlayer, AFrameRangeOverFeedbackGivesTheFramesOfOnePass) {
  const std::string dir = playertest::FreshDirectory("shader_feedback_range");
  playertest::MakeDataDirectory(dir, {{"demo.qap", kTrails}, {"trail.glsl", kTrailShader}});
  const std::vector<std::string> base = {"--headless", "--data", dir, "--size",
                                         "96x72",      "--fps",  "25"};
  std::vector<std::string> whole = base, chunk = base, explain = base;
  whole.insert(whole.end(), {"--frames", "20", "--capture", dir + "/whole"});
  chunk.insert(chunk.end(), {"--frame-range", "14", "20", "--capture", dir + "/chunk"});
  explain.insert(explain.end(), {"--frame-range", "14", "20", "--explain-preroll"});
  // The buffer that reads its own previous frame is replayed from its start; the glslpaint that
  // only shows it is a function of its inputs and is not listed.
  const playertest::RunResult e = playertest::RunPlayer(explain);
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_NE(
      e.out.find("glslbuffer 'trail' (line 3): unbounded, from 0 s: 14 frames before frame 14"),
      std::string::npos)
      << e.out;
  EXPECT_EQ(e.out.find("glslpaint"), std::string::npos) << e.out;
  const playertest::RunResult a = playertest::RunPlayer(whole);
  ASSERT_EQ(a.status, 0) << a.err;
  const playertest::RunResult b = playertest::RunPlayer(chunk);
  ASSERT_EQ(b.status, 0) << b.err;
  for (int k = 14; k < 20; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", k);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> one = playertest::ReadPngRgb(dir + "/whole" + name, &w1, &h1);
    const std::vector<uint8_t> part = playertest::ReadPngRgb(dir + "/chunk" + name, &w2, &h2);
    ASSERT_FALSE(one.empty()) << k;
    EXPECT_TRUE(w1 == w2 && h1 == h2 && one == part) << "frame " << k << " differs";
  }
  EXPECT_FALSE(fs::exists(dir + "/chunk/frame_00013.png"));
}

TEST(ShaderPlayer, ShadersThatFailEndThePlayer) {
  struct Case {
    const char* shader;
    const char* timelimit;
    int status;
    const char* message;  // on standard error
  };
  const Case cases[] = {
      {"void mainImage(out vec4 c, in vec2 f) {\n  c = vec4(1.0)\n}\n", "10", 1,
       "DOCUMENT ERROR: demo.qap:3: glslpaint 'spin': init failed: spin.glsl:3: error: syntax error"},
      // A frame of about a minute at 640x480. The software renderer cuts every loop short after
      // 65535 turns, so a loop without an end runs only a fraction of a second on an idle
      // machine: two nested loops as long as the driver allows stand in for "forever".
      {"void mainImage(out vec4 c, in vec2 f) {\n  float s = 0.0;\n"
       "  int n = int(iResolution.x) * 1000;\n  for (int j = 0; j < n; ++j)\n"
       "    for (int i = 0; i < n; ++i) s += sin(s + f.x + float(j));\n  c = vec4(s);\n}\n",
       "1", 1,
       "glslpaint 'spin': spin.glsl: the shader did not finish a frame within 1 s; ending the run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string dir = playertest::FreshDirectory("shader_fails");
    const std::string document = std::string(R"(<demo>
  <context type="openglrender" name="screen">
    <effect type="glslpaint" name="spin">
      <set property="file" value="spin.glsl"/>
      <set property="timelimit" value=")") +
                                 c.timelimit + R"("/>
    </effect>
  </context>
</demo>
)";
    playertest::MakeDataDirectory(dir, {{"demo.qap", document}, {"spin.glsl", c.shader}});
    const playertest::RunResult r = playertest::RunPlayer(
        {"--headless", "--data", dir, "--size", "640x480", "--fps", "25", "--frames", "3"}, {}, 60);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
