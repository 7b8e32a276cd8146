// The player program run headless end to end: a test document from a test archive, played by
// the test plug-in's "timeclear" effect, whose frames spell the time they showed. Keys arrive as
// window events through the --script test aid.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "player_process.h"

namespace {

namespace fs = std::filesystem;
using playertest::MakeDataDirectory;
using playertest::RunPlayer;
using playertest::ShownTimeOfPng;

// The lines the script's probes printed, without the file library's and the plug-ins' own lines.
std::string ProbeLines(const std::string& out) {
  std::string lines, line;
  std::istringstream in(out);
  while (std::getline(in, line))
    if (line.rfind("caption: ", 0) == 0 || line.rfind("time: ", 0) == 0 ||
        line.rfind("active: ", 0) == 0)
      lines += line + "\n";
  return lines;
}

class PlayerRun : public ::testing::Test {
 public:
  // A data directory with the time-clearing document, and a capture directory beside it.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = playertest::FreshDirectory(info->name());
    data_ = work_ + "/data";
    capture_ = work_ + "/frames";
  }

  void makeData(const std::string& document = playertest::TimeClearDocument()) {
    MakeDataDirectory(data_, {{"demo.qap", document}});
  }

  std::string script(const std::string& text) {
    const std::string path = work_ + "/script.txt";
    std::ofstream(path) << text;
    return path;
  }

  std::vector<std::string> headless(std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--data", data_, "--size", "32x24"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // The times that the captured frames showed, frame 0 first, up to the first missing file.
  std::vector<double> capturedTimes() {
    std::vector<double> times;
    for (int k = 0;; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%05d.png", k);
      if (!fs::exists(capture_ + name)) break;
      times.push_back(ShownTimeOfPng(capture_ + name));
    }
    return times;
  }

  std::string work_, data_, capture_;
};

TEST_F(PlayerRun, CapturesFramesAtTheStartTimePlusKOverN) {
  makeData();
  auto r =
      RunPlayer(headless({"--start", "2", "--fps", "25", "--frames", "10", "--capture", capture_}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> times = capturedTimes();
  ASSERT_EQ(times.size(), 10u);
  for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], 2.0 + k / 25.0, 0.0015) << k;
  int w = 0, h = 0;
  ShownTimeOfPng(capture_ + "/frame_00000.png", &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 24);
  EXPECT_NE(
      r.out.find("player: frames written to " + fs::absolute(capture_).lexically_normal().string()),
      std::string::npos)
      << r.out;
}

TEST_F(PlayerRun, SecondsEndsWhenTheShownTimeReachesThem) {
  makeData();
  auto r = RunPlayer(
      headless({"--start", "1", "--seconds", "1.2", "--fps", "25", "--capture", capture_}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> times = capturedTimes();
  ASSERT_EQ(times.size(), 5u);  // 1.00 .. 1.16; 1.20 is not drawn
  EXPECT_NEAR(times.back(), 1.16, 0.0015);
}

TEST_F(PlayerRun, KeysMoveRestartAndEndTheDemo) {
  makeData();
  const std::string steps = script(
      "3 key down D\n3 key up D\n"
      "5 key down A\n5 key up A\n"
      "7 key down D\n7 key down D\n7 key up D\n"  // auto-repeat: two downs, two seconds
      "9 key down space\n9 key up space\n"
      "11 key down escape\n");
  auto r = RunPlayer(
      headless({"--fps", "25", "--frames", "50", "--capture", capture_, "--script", steps}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> t = capturedTimes();
  ASSERT_EQ(t.size(), 11u);  // Escape ends before frame 11
  const double expected[] = {0, 0.04, 0.08, 1.12, 1.16, 0.20, 0.24, 2.28, 2.32, 0.04, 0.08};
  for (size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], expected[k], 0.0015) << "frame " << k;
}

TEST_F(PlayerRun, FarIntoALongDemoFrameKIsStillExactlyStartPlusKOverN) {
  // At 100000 s a float clock has steps of 1/128 s; the engine's clock must still say k/30.
  makeData();
  const std::string steps = script("0 print time\n1 print time\n2 print time\n3 print time\n");
  auto r =
      RunPlayer(headless({"--start", "100000", "--fps", "30", "--frames", "4", "--script", steps}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ProbeLines(r.out),
            "time: 100000.000\ntime: 100000.000\ntime: 100000.033\ntime: 100000.067\n");
}

TEST_F(PlayerRun, MinimisedWindowDrawsNothingYetKeysAct) {
  makeData();
  const std::string steps = script(
      "2 minimise\n2 print active\n2 print time\n2 key down D\n2 key up D\n2 print time\n2 restore\n"
      "2 print active\n");
  auto r = RunPlayer(
      headless({"--fps", "25", "--frames", "4", "--capture", capture_, "--script", steps}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ProbeLines(r.out), "active: 0\ntime: 0.040\ntime: 1.040\nactive: 1\n");
  const std::vector<double> t = capturedTimes();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NEAR(t[2], 1.08, 0.0015);
}

TEST_F(PlayerRun, CaptionShowsTheFrameRateAfterEveryHundredFrames) {
  makeData();
  const std::string steps =
      script("0 print caption\n99 print caption\n100 print caption\n150 print caption\n");
  auto r = RunPlayer(headless({"--fps", "25", "--frames", "151", "--script", steps}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Under a 25 fps step each frame after the first adds a rate of 25: 99 * 25 / 100 = 24.75.
  EXPECT_EQ(ProbeLines(r.out),
            "caption: Vintra OpenGL Demo\ncaption: Vintra OpenGL Demo\n"
            "caption: Zelto by Vintra -=[ FPS:25 ]=-\ncaption: Zelto by Vintra -=[ FPS:25 ]=-\n");
}

TEST_F(PlayerRun, EndsByItselfAfter180SecondsAndReportsTheBenchmark) {
  makeData();
  // A fixed step of 1/25 s: frame 4501 shows 180.04 s, the first time past 180, and is the last.
  // The probe runs before frame 4501 is drawn, when frame 4500 showed 180 s.
  const std::string steps = script("4501 print time\n");
  auto r = RunPlayer(headless({"--fps", "25", "--size", "8x8", "--benchmark", "--script", steps}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("benchmark: 4502 frames, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("frames per second\nbenchmark: frame time ms: min "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("time: 180.000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" p99 "), std::string::npos);
  EXPECT_NE(r.out.find("\nbenchmark: main-thread CPU ms per frame: median "), std::string::npos)
      << r.out;
}

// A document's own length ends it instead: frame 51 shows 2.04 s, the first time past 2 s.
TEST_F(PlayerRun, EndsAtTheDocumentsLength) {
  makeData("<demo length=\"2\">\n  <effect type=\"timeclear\" name=\"clock\"/>\n</demo>\n");
  auto r = RunPlayer(headless({"--fps", "25", "--benchmark"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("benchmark: 52 frames, "), std::string::npos) << r.out;
}

TEST_F(PlayerRun, F1ReopensTheWindowAndTheDemoGoesOn) {
  makeData();
  const std::string steps = script("3 key down F1\n3 key up F1\n3 print caption\n");
  auto r = RunPlayer(
      headless({"--fps", "25", "--frames", "6", "--capture", capture_, "--script", steps}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("caption: Vintra OpenGL Demo"), std::string::npos) << r.out;
  const std::vector<double> t = capturedTimes();
  ASSERT_EQ(t.size(), 6u);
  for (size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], k / 25.0, 0.0015) << k;
}

TEST_F(PlayerRun, ClosingTheWindowEndsTheLoop) {
  makeData();
  auto r = RunPlayer(headless(
      {"--fps", "25", "--frames", "100", "--capture", capture_, "--script", script("4 close\n")}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(capturedTimes().size(), 4u);
}

TEST_F(PlayerRun, StartupFailuresEndWithTheirMessage) {
  struct Case {
    const char* name;
    void (*prepare)(PlayerRun&);
    const char* message;
    std::vector<std::string> more = {};  // options after the common ones
  };
  const Case cases[] = {
      {"no archive", [](PlayerRun& t) { fs::create_directories(t.data_); },
       "ERROR: Can't read the archive data.dat: "},
      {"corrupt archive",
       [](PlayerRun& t) {
         fs::create_directories(t.data_);
         std::ofstream(t.data_ + "/data.dat") << "this is not an archive at all";
       },
       "ERROR: Can't read the archive data.dat: "},
      {"a --plugins directory that is missing",
       [](PlayerRun& t) { t.makeData(); },
       "PLUGIN ERROR: /nonexistent/fx: ",
       {"--plugins", "/nonexistent/fx"}},
      {"bad document",
       [](PlayerRun& t) { t.makeData("<demo>\n  <effect type=\"ovl\"/>\n</demo>\n"); },
       "DOCUMENT ERROR: demo.qap:2"},
      {"no document",
       [](PlayerRun& t) {
         MakeDataDirectory(t.data_, {{"other.qap", "<demo/>"}});
       },
       "DOCUMENT ERROR: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data_);
    c.prepare(*this);
    std::vector<std::string> args = {"--fps", "25", "--frames", "3"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    auto r = RunPlayer(headless(args));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A data directory without effects/ plays with a plug-in directory of its own (--plugins, given
// relative to where the player starts) and the player's own effects/ after it.
TEST_F(PlayerRun, PluginDirectoriesOfTheirOwn) {
  MakeDataDirectory(data_, {{"demo.qap", playertest::TimeClearDocument()}}, false);
  const fs::path relative = fs::relative(PLAYER_TEST_PLUGIN_DIR, fs::current_path());
  auto r = RunPlayer(headless({"--start", "2", "--fps", "25", "--frames", "2", "--capture",
                               capture_, "--plugins", relative.string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NEAR(ShownTimeOfPng(capture_ + "/frame_00000.png"), 2.0, 0.05);

  // Without it the type is unknown: only the player's own plug-ins were loaded.
  r = RunPlayer(headless({"--fps", "25", "--frames", "2"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("DOCUMENT ERROR: demo.qap:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("unknown"), std::string::npos) << r.err;
}

TEST_F(PlayerRun, WithoutAnArchiveALooseDocumentPlaysAfterOneWarning) {
  MakeDataDirectory(data_, {});
  fs::remove(data_ + "/data.dat");
  std::ofstream(data_ + "/demo.qap") << playertest::TimeClearDocument();
  auto r =
      RunPlayer(headless({"--start", "1", "--fps", "25", "--frames", "3", "--capture", capture_}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string warning =
      "player: warning: no data.dat here; playing the loose demo.qap and its files\n";
  const size_t at = r.err.find(warning);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << r.err;
  const std::vector<double> times = capturedTimes();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[2], 1.08, 0.0015);
}

// The plug-ins' debugger-only line "mainfxDLL: about to call init" (one per effect) reaches
// standard error only when the debug channel is on: FX_DEBUG set to anything but "" or "0", or
// --verbose, which sets it.
TEST_F(PlayerRun, DebugChannelIsSilentUnlessAskedFor) {
  makeData();
  const std::string line = "mainfxDLL: about to call init\n";
  const struct {
    const char* debug;
    bool verbose, shown;
  } cases[] = {{"", false, false},
               {"0", false, false},
               {"1", false, true},
               {"yes", false, true},
               {"", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "FX_DEBUG='" << c.debug << "' verbose " << c.verbose);
    std::vector<std::string> more = {"--fps", "25", "--frames", "2"};
    if (c.verbose) more.push_back("--verbose");
    auto r = RunPlayer(headless(more), {{"FX_DEBUG", c.debug}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(line) != std::string::npos, c.shown) << r.err;
    EXPECT_EQ(r.out.find(line), std::string::npos);
  }
}

// The player asks Mesa for its threaded dispatch (or, with --no-glthread, not) through the
// environment; Mesa's notice that an option came from there is not shown for the player's own
// choice.
TEST_F(PlayerRun, MesaSaysNothingAboutThePlayersThreadingChoice) {
  makeData();
  for (const char* glthread : {"", "--no-glthread"}) {
    SCOPED_TRACE(glthread);
    std::vector<std::string> more = {"--fps", "25", "--frames", "2"};
    if (*glthread) more.push_back(glthread);
    auto r = RunPlayer(headless(more));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ATTENTION"), std::string::npos) << r.err;
  }
}

TEST_F(PlayerRun, BadInputOutsideTheDataEndsWithAMessage) {
  makeData();
  std::ofstream(work_ + "/a-file") << "x";
  auto capture =
      RunPlayer(headless({"--fps", "25", "--frames", "3", "--capture", work_ + "/a-file/frames"}));
  EXPECT_EQ(capture.status, 1);
  EXPECT_NE(capture.err.find("ERROR: Can't make the capture directory"), std::string::npos)
      << capture.err;

  auto data = RunPlayer({"--headless", "--data", work_ + "/missing", "--frames", "1"});
  EXPECT_EQ(data.status, 1);
  EXPECT_NE(data.err.find("ERROR: Can't use the data directory " + work_ + "/missing"),
            std::string::npos)
      << data.err;

  auto option = RunPlayer({"--size", "huge"});
  EXPECT_EQ(option.status, 2);
  EXPECT_NE(option.err.find("player: --size: 'huge'"), std::string::npos) << option.err;

  auto bad = RunPlayer(headless({"--script", script("1 dance\n")}));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("line 1: unknown step"), std::string::npos) << bad.err;

  auto help = RunPlayer({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: player"), std::string::npos);
}

TEST_F(PlayerRun, WithoutADisplayTheDialogCannotShowAndSaysSo) {
  makeData();
  auto r = RunPlayer({"--data", data_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no display to show the options dialog on"), std::string::npos) << r.err;
}

// A window meant to be seen needs a display: without one (none named, or one that does not
// open) the player says so in one line and fails, instead of playing on SDL's invisible
// fallback. A driver named in SDL_VIDEODRIVER is taken as asked (see the next test).
TEST_F(PlayerRun, WithoutADisplayAWindowSaysSoAndFails) {
  makeData();
  const char* line =
      "player: no display found (DISPLAY and WAYLAND_DISPLAY name none that opens). Run 'player "
      "--headless' to render without a display.\n";
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
  } cases[] = {{"none named", {}}, {"one that does not open", {{"DISPLAY", ":65000"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunPlayer(
        {"--windowed", "--no-dialog", "--data", data_, "--size", "32x24", "--frames", "3"},
        c.environment);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(PlayerRun, RefusedFullscreenModeFallsBackOrClosesAsAnswered) {
  makeData();
  // Not headless, but on the offscreen driver, whose only mode is 1024x768: 32x24 is refused.
  const std::map<std::string, std::string> offscreen = {{"SDL_VIDEODRIVER", "offscreen"}};
  auto yes =
      RunPlayer({"--no-dialog", "--data", data_, "--size", "32x24", "--frames", "3"}, offscreen);
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_NE(yes.err.find("Rovo GL: The Requested Fullscreen Mode Is Not Supported By"),
            std::string::npos)
      << yes.err;

  auto no = RunPlayer({"--no-dialog", "--data", data_, "--size", "32x24", "--frames", "3",
                       "--script", script("answer no\n")},
                      offscreen);
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("ERROR: Program Will Now Close."), std::string::npos) << no.err;
}

}  // namespace
