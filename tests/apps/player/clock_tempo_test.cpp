// The main clock's tempo in the player program, run headless with the real plug-ins: a tempo the
// document declares for "main", or one an interactive effect sets while the demo plays, changes
// how fast the demo's time runs, frame by frame under --fps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "player_process.h"

namespace {

// A small white ball that moves one unit to the right per second of the main clock, from x = -1
// at time 0, and `extra` elements before it.
std::string BallDocument(const std::string& extra) {
  return "<demo>\n" + extra +
         "  <context type=\"openglrender\" name=\"screen\">\n"
         "    <effect type=\"vectorexpression\" name=\"path\">\n"
         "      <set property=\"comp1\">t-1</set>\n"
         "    </effect>\n"
         "    <effect type=\"oval\" name=\"ball\">\n"
         "      <set property=\"position\" source=\"path.value\"/>\n"
         "      <set property=\"width\" value=\"0.1\"/>\n"
         "      <set property=\"height\" value=\"0.1\"/>\n"
         "      <set property=\"softness\" value=\"0\"/>\n"
         "    </effect>\n"
         "  </context>\n"
         "</demo>\n";
}

// The x of the ball in a captured frame, in units of the 2D camera (2.6667 wide, 0 in the middle).
double BallX(const std::string& png) {
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = playertest::ReadPngRgb(png, &w, &h);
  double sum = 0, count = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rgb[(static_cast<size_t>(y) * w + x) * 3] > 128) sum += x + 0.5, ++count;
  if (count == 0) return std::nan("");
  return (sum / count / w - 0.5) * (8.0 / 3.0);
}

struct Played {
  playertest::RunResult result;
  std::string frames;
};

Played Play(const std::string& name, const std::string& document, const std::string& script,
            int frames) {
  const std::string work = playertest::FreshDirectory(name);
  playertest::MakeDataDirectory(work + "/data", {{"demo.qap", document}});
  std::FILE* f = std::fopen((work + "/script.txt").c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  Played run;
  run.frames = work + "/frames";
  run.result = playertest::RunPlayer({"--headless", "--data", work + "/data", "--size", "256x192",
                                      "--fps", "25", "--frames", std::to_string(frames),
                                      "--capture", run.frames, "--script", work + "/script.txt"});
  return run;
}

std::string Frame(const Played& run, int k) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05d.png", k);
  return run.frames + name;
}

// The "time: ..." lines the script printed (a context's init line may precede one on its line).
std::string TimeLines(const std::string& out) {
  std::string lines, line;
  std::istringstream in(out);
  while (std::getline(in, line))
    if (const size_t at = line.find("time: "); at != std::string::npos)
      lines += line.substr(at) + "\n";
  return lines;
}

TEST(ClockTempo, SettempoMainSlowsTheDemoFromWhereItRuns) {
  // The entry runs at the first render past 0.5 s: frame 13 (0.52 s). From frame 14 on every
  // frame moves the main clock by 0.04 x 0.5.
  const Played run =
      Play("settempo",
           BallDocument("  <context type=\"openglrender\" name=\"control\">\n"
                        "    <set property=\"clear\" value=\"none\"/>\n"
                        "    <effect type=\"interactive\">\n"
                        "      <set property=\"script\">at 0.5 settempo main 0.5</set>\n"
                        "    </effect>\n"
                        "  </context>\n"),
           "13 print time\n14 print time\n15 print time\n40 print time\n", 40);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(TimeLines(run.result.out), "time: 0.480\ntime: 0.520\ntime: 0.540\ntime: 1.040\n");
  struct Expected {
    int frame;
    double time;
  } expected[] = {{0, 0.0}, {10, 0.4}, {13, 0.52}, {20, 0.66}, {39, 1.04}};
  for (const Expected& e : expected)
    EXPECT_NEAR(BallX(Frame(run, e.frame)), e.time - 1, 0.02) << "frame " << e.frame;
}

TEST(ClockTempo, ADeclaredMainTempoRunsTheDemoThatFast) {
  const Played run = Play("declared", BallDocument("  <clock name=\"main\" tempo=\"2\"/>\n"),
                          "1 print time\n25 print time\n", 25);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(TimeLines(run.result.out), "time: 0.000\ntime: 1.920\n");
  EXPECT_NEAR(BallX(Frame(run, 12)), 0.96 - 1, 0.02);
  EXPECT_NEAR(BallX(Frame(run, 24)), 1.92 - 1, 0.02);
}

}  // namespace
