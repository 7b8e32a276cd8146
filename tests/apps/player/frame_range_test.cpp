// --frame-range: a range's frames, drawn after the pre-roll the document's state needs, are the
// same pixels as the same frames of one pass from frame 0; --explain-preroll names the elements
// that force it; bad ranges and unwritable outputs are refused. Also the PNG writer the capture
// uses. The player program runs headless with the real plug-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/player/command_line.h"
#include "apps/player/png_frame_writer.h"
#include "player_process.h"
#include "tests/platform/sound/sound_files.h"

namespace {

namespace fs = std::filesystem;

std::string FramePath(const std::string& dir, long k) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05ld.png", k);
  return dir + name;
}

std::string Context(const std::string& attributes, const std::string& clear,
                    const std::string& body) {
  return "  <context type=\"openglrender\" " + attributes +
         ">\n    <set property=\"clear\" value=\"" + clear + "\"/>\n" + body + "  </context>\n";
}

std::string Oval(const std::string& name, const std::string& extra) {
  return "    <effect type=\"oval\" name=\"" + name +
         "\">\n      <set property=\"width\" value=\"0.2\"/>\n"
         "      <set property=\"height\" value=\"0.2\"/>\n" +
         extra + "    </effect>\n";
}

std::string Mover(const std::string& name, const std::string& x, const std::string& clock = "") {
  return "    <effect type=\"vectorexpression\" name=\"" + name + "\"" +
         (clock.empty() ? "" : " clock=\"" + clock + "\"") + ">\n      <set property=\"comp1\">" +
         x + "</set>\n    </effect>\n";
}

// Documents that each keep state of one kind from frame to frame.
struct Fixture {
  const char* name;
  std::string document;
  long first, end;  // the range compared
};

std::vector<Fixture> Fixtures() {
  return {
      // Particles: positions, the ring of slots and the emission's remainder.
      {"particles",
       "<demo>\n" +
           Context("name=\"fountain\"", "all",
                   "    <effect type=\"particles\" name=\"spray\">\n"
                   "      <set property=\"maxnum\" value=\"400\"/>\n"
                   "      <set property=\"direction\" value=\"0 1.5 0\"/>\n"
                   "      <set property=\"gravity\" value=\"0 -1.6 0\"/>\n"
                   "      <set property=\"spread\" value=\"0.5\"/>\n"
                   "      <set property=\"lifetime\" value=\"0.6\"/>\n"
                   "      <set property=\"frequency\" value=\"300\"/>\n"
                   "    </effect>\n"
                   "    <effect type=\"sprites\" name=\"sparks\">\n"
                   "      <set property=\"positions\" source=\"spray.particles\"/>\n"
                   "      <set property=\"weights\" source=\"spray.weights\"/>\n"
                   "      <set property=\"headsize\" value=\"0.08\"/>\n"
                   "      <set property=\"blendmode\" value=\"add\"/>\n"
                   "    </effect>\n") +
           "</demo>\n",
       30, 36},
      // A context that does not clear: a trail over the previous frames since the last clear.
      {"trail",
       "<demo>\n" + Context("name=\"wipe\" end=\"0.4\"", "all", "") +
           Context("name=\"trail\"", "none",
                   Mover("path", "t-1") +
                       Oval("dot", "      <set property=\"position\" source=\"path.value\"/>\n")) +
           "</demo>\n",
       20, 26},
      // A script that slows a named clock: the clock's time carries the script's past.
      {"clocks",
       "<demo>\n  <clock name=\"slow\"/>\n" +
           Context("name=\"control\"", "all",
                   "    <effect type=\"interactive\" name=\"brake\">\n"
                   "      <set property=\"script\">at 0.3 settempo slow 0.25</set>\n"
                   "    </effect>\n") +
           Context("name=\"stage\"", "none",
                   Mover("path", "t-1", "slow") +
                       Oval("dot", "      <set property=\"position\" source=\"path.value\"/>\n")) +
           "</demo>\n",
       20, 24},
      // The endless zoom at a rate: its ring of circles.
      {"zoom",
       "<demo>\n" +
           Context("name=\"land\"", "all",
                   "    <effect type=\"mandelzoom\" name=\"zoom\">\n"
                   "      <set property=\"level\" value=\"64\"/>\n"
                   "      <set property=\"xsize\" value=\"24\"/>\n"
                   "      <set property=\"ysize\" value=\"24\"/>\n"
                   "      <set property=\"rate\" value=\"60\"/>\n"
                   "    </effect>\n") +
           "</demo>\n",
       40, 44},
      // Formulas that call rand share the generator with particles: a spray that ended before
      // the range and a dot placed by rand both count.
      {"random",
       "<demo>\n" +
           Context("name=\"spray\" end=\"0.4\"", "all",
                   "    <effect type=\"particles\" name=\"dust\">\n"
                   "      <set property=\"frequency\" value=\"200\"/>\n"
                   "    </effect>\n") +
           Context("name=\"jitter\"", "all",
                   Mover("place", "rand(2)-1") +
                       Oval("dot", "      <set property=\"position\" source=\"place.value\"/>\n")) +
           "</demo>\n",
       20, 24},
      // A sound's level drives a size: the stream's place and the mixer's level windows.
      {"level",
       "<demo>\n" +
           Context("name=\"meter\"", "all",
                   "    <effect type=\"mp3player\" name=\"music\">\n"
                   "      <set property=\"music\" value=\"beat.mp3\"/>\n"
                   "      <set property=\"volsmooth\" value=\"0.5\"/>\n"
                   "    </effect>\n"
                   "    <effect type=\"oval\" name=\"meterdot\">\n"
                   "      <set property=\"width\" source=\"music.vuvalue\"/>\n"
                   "      <set property=\"height\" value=\"0.5\"/>\n"
                   "    </effect>\n") +
           "</demo>\n",
       47, 53},
  };
}

// A tone whose loudness changes every few milliseconds, so that levels tell samples apart.
std::string BeatMp3(const std::string& dir) {
  std::vector<float> s = soundtest::Sine(44100, 2, 3.0, 330, 0.9);
  for (size_t i = 0; i < s.size() / 2; ++i) {
    const float gain = static_cast<float>(0.2 + 0.8 * std::fabs(std::sin(i * 0.0007)));
    s[2 * i] *= gain, s[2 * i + 1] *= gain;
  }
  soundtest::WriteMp3(dir + "/beat.mp3", 44100, 2, s);
  const std::vector<uint8_t> bytes = soundtest::ReadBytes(dir + "/beat.mp3");
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Headless(const std::string& data, std::vector<std::string> more) {
  std::vector<std::string> args = {"--headless", "--data", data, "--size", "96x72", "--fps", "25"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Every frame of the range is in `chunk` with the pixels of the same frame of `whole`, and the
// range's neighbours are not.
void ExpectSameFrames(const std::string& whole, const std::string& chunk, long first, long end,
                      const std::string& what) {
  for (long k = first; k < end; ++k) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> a = playertest::ReadPngRgb(FramePath(whole, k), &w1, &h1);
    const std::vector<uint8_t> b = playertest::ReadPngRgb(FramePath(chunk, k), &w2, &h2);
    ASSERT_FALSE(a.empty()) << what << ": one pass lacks frame " << k;
    ASSERT_FALSE(b.empty()) << what << ": the range lacks frame " << k;
    EXPECT_TRUE(w1 == w2 && h1 == h2 && a == b) << what << ": frame " << k << " differs";
  }
  EXPECT_FALSE(fs::exists(FramePath(chunk, first - 1))) << what;
  EXPECT_FALSE(fs::exists(FramePath(chunk, end))) << what;
}

TEST(FrameRange, EachStatefulKindGivesTheFramesOfOnePass) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const std::string work = playertest::FreshDirectory(std::string("range_") + f.name);
    const std::string data = work + "/data";
    playertest::MakeDataDirectory(data, {{"demo.qap", f.document}, {"beat.mp3", BeatMp3(work)}},
                                  false);
    fs::create_directory_symlink(PLAYER_TEST_PLUGIN_DIR, fs::path(data) / "effects");
    const playertest::RunResult whole = playertest::RunPlayer(
        Headless(data, {"--frames", std::to_string(f.end), "--capture", work + "/whole"}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const playertest::RunResult chunk = playertest::RunPlayer(
        Headless(data, {"--frame-range", std::to_string(f.first), std::to_string(f.end),
                        "--capture", work + "/chunk"}));
    ASSERT_EQ(chunk.status, 0) << chunk.err;
    ExpectSameFrames(work + "/whole", work + "/chunk", f.first, f.end, f.name);
    // The pictures move: equal frames here are not all the same picture.
    int w = 0, h = 0;
    EXPECT_NE(playertest::ReadPngRgb(FramePath(work + "/whole", f.first), &w, &h),
              playertest::ReadPngRgb(FramePath(work + "/whole", f.end - 1), &w, &h));
  }
}

TEST(FrameRange, BundledDemoSpanGivesTheFramesOfOnePass) {
  // 7.8 s to 8.2 s: the title script's clock, the titles drawn over the opening, the music's
  // level starting to drive the glow at 8 s.
  const std::string bin = fs::path(PLAYER_PROGRAM).parent_path().string();
  const std::string work = playertest::FreshDirectory("range_demo");
  const std::vector<std::string> base = {"--headless", "--data", bin, "--size",
                                         "80x60",      "--fps",  "25"};
  std::vector<std::string> whole = base, chunk = base;
  whole.insert(whole.end(), {"--frames", "206", "--capture", work + "/whole"});
  chunk.insert(chunk.end(), {"--frame-range", "195", "206", "--capture", work + "/chunk"});
  const playertest::RunResult a = playertest::RunPlayer(whole);
  ASSERT_EQ(a.status, 0) << a.err;
  const playertest::RunResult b = playertest::RunPlayer(chunk);
  ASSERT_EQ(b.status, 0) << b.err;
  ExpectSameFrames(work + "/whole", work + "/chunk", 195, 206, "demo");
}

TEST(FrameRange, RangeStartingInsideTheCameraCatchUpGivesTheFramesOfOnePass) {
  // Four camera switches due within 0.03 s: one pass takes one a render, at frames 26-29 (1.04 s
  // on). A range from frame 27 must show the second switch's camera there, not the first's.
  const std::string document =
      "<demo>\n" + Context("name=\"sky\"", "all", "") +
      "  <context type=\"q3dscene\" name=\"stage\">\n"
      "    <set property=\"scene\" value=\"stage.scene\"/>\n"
      "    <set property=\"cameratype\" value=\"dynamic\"/>\n"
      "    <set property=\"cameraswitch\" value=\"1 1.0  2 1.01  3 1.02  1 1.03  2 0\"/>\n"
      "  </context>\n</demo>\n";
  const std::vector<uint8_t> scene = soundtest::ReadBytes(DEMO_MODELS_DIR "/stage.scene");
  ASSERT_FALSE(scene.empty());
  const std::string work = playertest::FreshDirectory("range_cameras");
  const std::string data = work + "/data";
  playertest::MakeDataDirectory(
      data, {{"demo.qap", document}, {"stage.scene", std::string(scene.begin(), scene.end())}},
      false);
  fs::create_directory_symlink(PLAYER_TEST_PLUGIN_DIR, fs::path(data) / "effects");
  const playertest::RunResult whole =
      playertest::RunPlayer(Headless(data, {"--frames", "31", "--capture", work + "/whole"}));
  ASSERT_EQ(whole.status, 0) << whole.err;
  for (const char* first : {"27", "29"}) {
    const std::string out = work + "/chunk" + first;
    const playertest::RunResult chunk =
        playertest::RunPlayer(Headless(data, {"--frame-range", first, "31", "--capture", out}));
    ASSERT_EQ(chunk.status, 0) << chunk.err;
    ExpectSameFrames(work + "/whole", out, std::stol(first), 31, first);
  }
  // The cameras differ: frames 27 and 28 show different views.
  int w = 0, h = 0;
  EXPECT_NE(playertest::ReadPngRgb(FramePath(work + "/whole", 27), &w, &h),
            playertest::ReadPngRgb(FramePath(work + "/whole", 28), &w, &h));
}

TEST(FrameRange, ExplainListsTheStatefulElementsAndTheirPreroll) {
  const std::string work = playertest::FreshDirectory("range_explain");
  const std::string data = work + "/data";
  playertest::MakeDataDirectory(data, {{"demo.qap", Fixtures()[1].document}}, false);
  fs::create_directory_symlink(PLAYER_TEST_PLUGIN_DIR, fs::path(data) / "effects");
  const playertest::RunResult r =
      playertest::RunPlayer(Headless(data, {"--frame-range", "20", "26", "--explain-preroll"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The wiping context clears until 0.4 s, a float just above the 0.4 of frame 10: its last
  // frame. The trail is drawn from there.
  EXPECT_EQ(r.out,
            "openglrender 'wipe' (line 2): clears, 0 s to 0.4 s: 0 frames before frame 20\n"
            "openglrender 'trail' (line 5): picture, from 0 s: 10 frames before frame 20\n"
            "total: 10 frames of pre-roll before frame 20 (drawing from frame 10)\n");
}

TEST(FrameRange, BadRangesAreRefusedNamingWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--fps", "25", "--frame-range", "5", "5"}, "is empty"},
      {{"--fps", "25", "--frame-range", "9", "3"}, "is empty"},
      {{"--fps", "25", "--frame-range", "-1", "3"}, "first frame '-1'"},
      {{"--fps", "25", "--frame-range", "2.5", "3"}, "first frame '2.5'"},
      {{"--fps", "25", "--frame-range", "0", "x"}, "end frame 'x'"},
      {{"--fps", "25", "--frame-range", "0"}, "needs two frame numbers"},
      {{"--frame-range", "0", "10"}, "needs --fps"},
      {{"--fps", "25", "--frames", "3", "--frame-range", "0", "10"}, "cannot be given with"},
  };
  for (const Case& c : cases) {
    const player::ParseResult parsed = player::ParseCommandLine(c.args);
    EXPECT_FALSE(parsed.options) << c.message;
    EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
  }
  // Past the end of the document: its length (180 s by default, or its own) is the end.
  struct End {
    std::vector<std::string> args;
    double length;
    const char* message;  // "" when the range fits
  } ends[] = {
      {{"--fps", "25", "--frame-range", "4400", "4501"}, 180, ""},  // 180 s is the last frame
      {{"--fps", "25", "--frame-range", "4000", "4502"}, 180, "past the demo's end at 180 s"},
      {{"--fps", "25", "--start", "170", "--frame-range", "0", "252"},
       180,
       "(the last frame is 250)"},
      {{"--fps", "25", "--frame-range", "700", "751"}, 30, ""},
      {{"--fps", "25", "--frame-range", "700", "752"},
       30,
       "frame 751 shows 30.040 s at 25 fps, past the demo's end at 30 s (the last frame is 750)"},
      {{"--fps", "10", "--frame-range", "0", "27"}, 2.5, "(the last frame is 25)"},
  };
  for (const End& e : ends) {
    const player::ParseResult parsed = player::ParseCommandLine(e.args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    const std::string error = player::RangePastTheEnd(*parsed.options, e.length);
    if (!*e.message)
      EXPECT_EQ(error, "") << e.args[3];
    else
      EXPECT_NE(error.find(e.message), std::string::npos) << error;
  }

  // The program ends with status 2 and the message on standard error.
  const playertest::RunResult r =
      playertest::RunPlayer({"--headless", "--fps", "25", "--frame-range", "7", "7"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--frame-range: the range 7 7 is empty"), std::string::npos) << r.err;
}

TEST(FrameRange, ShortDocumentRefusesARangePastItsLength) {
  const std::string work = playertest::FreshDirectory("range_length");
  const std::string data = work + "/data";
  playertest::MakeDataDirectory(
      data,
      {{"demo.qap", "<demo length=\"2\">\n" + Context("name=\"c\"", "all", "") + "</demo>\n"}},
      false);
  fs::create_directory_symlink(PLAYER_TEST_PLUGIN_DIR, fs::path(data) / "effects");
  const playertest::RunResult past = playertest::RunPlayer(
      Headless(data, {"--frame-range", "48", "52", "--capture", work + "/a"}));
  EXPECT_EQ(past.status, 2);
  EXPECT_NE(past.err.find("past the demo's end at 2 s (the last frame is 50)"), std::string::npos)
      << past.err;
  EXPECT_FALSE(fs::exists(FramePath(work + "/a", 48)));
  const playertest::RunResult fits = playertest::RunPlayer(
      Headless(data, {"--frame-range", "48", "51", "--capture", work + "/b"}));
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_TRUE(fs::exists(FramePath(work + "/b", 50)));
}

TEST(FrameRange, UnwritableOutputsAreRefusedBeforeAnythingIsDrawn) {
  const std::string work = playertest::FreshDirectory("range_unwritable");
  const std::string data = work + "/data";
  playertest::MakeDataDirectory(data, {{"demo.qap", Fixtures()[1].document}}, false);
  fs::create_directory_symlink(PLAYER_TEST_PLUGIN_DIR, fs::path(data) / "effects");
  for (const char* option : {"--video", "--audio-out"}) {
    const std::string file = work + "/missing/out" + (option[2] == 'v' ? ".mp4" : ".wav");
    const playertest::RunResult r =
        playertest::RunPlayer(Headless(data, {"--frame-range", "0", "3", option, file}));
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_NE(r.err.find("the folder " + work + "/missing is not writable"), std::string::npos)
        << r.err;
  }
}

TEST(PngFrameWriter, WritesTheRowsTopFirstAndReportsAFileItCannotWrite) {
  const std::string work = playertest::FreshDirectory("png_writer");
  // 3 x 2 pixels, bottom row first as OpenGL reads them.
  const std::vector<uint8_t> bottomFirst = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                            10, 11, 12, 13, 14, 15, 16, 17, 18};
  player::PngFrameWriter writer(2);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(writer.submit(FramePath(work, i), bottomFirst, 3, 2), "");
  ASSERT_EQ(writer.finish(), "");
  for (int i = 0; i < 5; ++i) {
    int w = 0, h = 0;
    const std::vector<uint8_t> top = playertest::ReadPngRgb(FramePath(work, i), &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(
        top, std::vector<uint8_t>({10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  }
  const std::string lost = work + "/missing/frame.png";
  EXPECT_EQ(writer.submit(lost, bottomFirst, 3, 2), "");
  const std::string error = writer.finish();
  EXPECT_NE(error.find("Can't write the frame " + lost), std::string::npos) << error;
  EXPECT_NE(writer.submit(FramePath(work, 9), bottomFirst, 3, 2), "")
      << "a writer that failed takes no more frames";
}

}  // namespace
