// The clock arithmetic, the frame-rate caption, the demo time, the benchmark summary, the
// capture file names and the test-aid script.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/player/frame_capture.h"
#include "apps/player/frame_clock.h"
#include "apps/player/frame_stats.h"
#include "apps/player/input_script.h"

namespace {

using namespace player;

TEST(FrameClock, ElapsedMillisecondsTruncateAndDoNotOverflow) {
  struct Case {
    uint64_t counter, start, frequency;
    int64_t ms;
  };
  const Case cases[] = {
      {1000, 1000, 1000000, 0},
      {1999, 1000, 1000000, 0},  // 0.999 ms truncates to 0
      {2000, 1000, 1000000, 1},
      {3579545 + 10, 10, 3579545, 1000},         // one second of a 3.58 MHz counter
      {3579545 + 10 + 3579, 10, 3579545, 1000},  // 0.99986 ms more: still 1000
      {5, 10, 1000, 0},                          // a counter behind the start
      {123, 0, 0, 0},                            // no frequency
      // 200 days of a nanosecond counter: ticks * 1000 would not fit in 64 bits.
      {200ull * 86400 * 1000000000 + 999999, 0, 1000000000, 200ll * 86400 * 1000}};
  for (const Case& c : cases)
    EXPECT_EQ(ElapsedMilliseconds(c.counter, c.start, c.frequency), c.ms)
        << c.counter << " " << c.frequency;
}

TEST(FrameClock, DeltaAndCaptionEveryHundredFramesWithTheMeanRate) {
  FrameClock clock;
  // Frame 1 at 0 s (delta 0 adds no rate), then 49 frames of 25 ms and 50 of 10 ms.
  std::vector<FrameClock::Tick> ticks;
  double t = 0.0;
  ticks.push_back(clock.tick(t));
  for (int i = 0; i < 49; ++i) ticks.push_back(clock.tick(t += 0.025));
  for (int i = 0; i < 50; ++i) ticks.push_back(clock.tick(t += 0.010));
  ASSERT_EQ(ticks.size(), 100u);
  EXPECT_DOUBLE_EQ(ticks[0].delta, 0.0);
  EXPECT_NEAR(ticks[1].delta, 0.025, 1e-12);
  for (size_t i = 0; i < 99; ++i) EXPECT_FALSE(ticks[i].captionDue) << i;
  ASSERT_TRUE(ticks[99].captionDue);
  // (49 * 40 + 50 * 100) / 100 = 69.6, printed without decimals.
  EXPECT_EQ(ticks[99].caption, "Zelto by Vintra -=[ FPS:70 ]=-");

  // The count and the sum start again: the next caption comes 100 frames later.
  FrameClock::Tick last;
  for (int i = 0; i < 100; ++i) {
    last = clock.tick(t += 0.040);
    if (i < 99) {
      EXPECT_FALSE(last.captionDue);
    }
  }
  EXPECT_TRUE(last.captionDue);
  EXPECT_EQ(last.caption, "Zelto by Vintra -=[ FPS:25 ]=-");
  EXPECT_EQ(FrameRateCaption(59.7), "Zelto by Vintra -=[ FPS:60 ]=-");
}

TEST(FrameClock, AGoingBackClockGivesANegativeDeltaAndNoRate) {
  FrameClock clock;
  clock.tick(1.0);
  FrameClock::Tick t = clock.tick(0.5);
  EXPECT_DOUBLE_EQ(t.delta, -0.5);
  EXPECT_DOUBLE_EQ(clock.time(), 0.5);
}

// The engine's main clock as fxe_advance moves it: by each step times the clock's tempo.
TEST(FrameClock, StepsLandOnStartPlusKOverNAndKeepTempoAndJumps) {
  for (int fps : {25, 30, 60}) {
    for (double start : {0.0, 7.3, 3 * 86400.0}) {
      DemoStep demo(start);
      double engine = start;  // set once before the first frame
      for (long k = 0; k <= 180 * fps; ++k) {
        const double shown = start + static_cast<double>(k) / fps;
        engine += demo.next(shown) * 1.0;
        ASSERT_EQ(engine, shown) << fps << " fps from " << start << ", frame " << k;
      }
    }
  }
  // A key (-1 s), a restart to 0, a tempo of 0.5 from 10.16 on and an effect's jump to 50 carry
  // on into the frames after them.
  struct Step {
    double shown, jumpTo, tempo, expected;  // jumpTo < 0: no jump before this frame
  } steps[] = {{10.0, -1, 1, 10.0},     {10.04, 9.0, 1, 9.04},  {10.08, -1, 1, 9.08},
               {10.12, 0.0, 1, 0.04},   {10.16, -1, 0.5, 0.06}, {10.2, 50.0, 0.5, 50.02},
               {10.24, -1, 0.5, 50.04}, {10.28, -1, 2, 50.12}};
  DemoStep demo(10.0);
  double engine = 10.0;
  for (const Step& s : steps) {
    if (s.jumpTo >= 0) engine = s.jumpTo;
    engine += demo.next(s.shown) * s.tempo;
    EXPECT_NEAR(engine, s.expected, 1e-9) << "shown " << s.shown;
  }
}

TEST(FrameStats, MinimumMedianPercentileMaximumAndRate) {
  std::vector<double> times;
  for (int i = 1; i <= 200; ++i) times.push_back(i);  // 1..200 ms, shuffled below
  std::reverse(times.begin(), times.end());
  FrameStats s = SummariseFrameTimes(times);
  EXPECT_EQ(s.frames, 200u);
  EXPECT_DOUBLE_EQ(s.minimumMs, 1);
  EXPECT_DOUBLE_EQ(s.medianMs, 100.5);
  EXPECT_DOUBLE_EQ(s.p99Ms, 198);  // nearest rank: ceil(0.99 * 200) = 198th
  EXPECT_DOUBLE_EQ(s.maximumMs, 200);
  EXPECT_NEAR(s.framesPerSecond, 200 / 20.1, 1e-9);  // 20100 ms in all

  FrameStats odd = SummariseFrameTimes({5, 1, 3});
  EXPECT_DOUBLE_EQ(odd.medianMs, 3);
  EXPECT_DOUBLE_EQ(odd.p99Ms, 5);
  FrameStats none = SummariseFrameTimes({});
  EXPECT_EQ(none.frames, 0u);
  EXPECT_EQ(none.framesPerSecond, 0);

  EXPECT_EQ(s.cpuMedianMs, 0);  // no CPU times given
  EXPECT_EQ(s.cpuP99Ms, 0);

  // CPU times are summarised on their own, not in the order of the wall times.
  const FrameStats both = SummariseFrameTimes({10, 20, 30, 40}, {4, 0.5, 3, 1});
  EXPECT_DOUBLE_EQ(both.cpuMedianMs, 2);
  EXPECT_DOUBLE_EQ(both.cpuP99Ms, 4);
  const std::string text = FormatFrameStats(both);
  EXPECT_NE(text.find("4 frames, 40.0 frames per second"), std::string::npos) << text;
  EXPECT_NE(text.find("min 10.000  median 25.000  p99 40.000  max 40.000\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("benchmark: main-thread CPU ms per frame: median 2.000  p99 4.000\n"),
            std::string::npos)
      << text;
}

TEST(FrameStats, TheThreadClockCountsWorkNotWaiting) {
  const double start = ThreadCpuMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double slept = ThreadCpuMilliseconds() - start;
  volatile double sink = 0;
  for (int i = 0; i < 5000000; ++i) sink = sink + std::sqrt(double(i));
  const double worked = ThreadCpuMilliseconds() - start - slept;
  EXPECT_GT(start, 0);
  EXPECT_LT(slept, 10);  // asleep, the thread uses (almost) no CPU
  EXPECT_GT(worked, 1);
}

TEST(FrameCapture, FileNamesAndDirectories) {
  EXPECT_EQ(CaptureFramePath("out", 0), "out/frame_00000.png");
  EXPECT_EQ(CaptureFramePath("/tmp/c/", 42), "/tmp/c/frame_00042.png");
  EXPECT_EQ(CaptureFramePath("d", 123456), "d/frame_123456.png");

  namespace fs = std::filesystem;
  const fs::path base = fs::path(FX_BUILD_DIR) / "tests" / "player" / "work" / "capture-dirs";
  fs::remove_all(base);
  EXPECT_EQ(PrepareCaptureDirectory((base / "a" / "b").string()), "");
  EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
  EXPECT_TRUE(fs::is_empty(base / "a" / "b"));  // the probe file is gone
  std::ofstream(base / "file") << "x";
  const std::string underFile = PrepareCaptureDirectory((base / "file" / "sub").string());
  EXPECT_NE(underFile.find("Can't make the capture directory"), std::string::npos) << underFile;
  EXPECT_NE(PrepareCaptureDirectory((base / "file").string()).find("is not a directory"),
            std::string::npos);
}

TEST(InputScript, StepsInFrameOrderAndErrorsWithTheirLine) {
  std::string error;
  auto script = ParseInputScript(
      "# keys\n"
      "answer no\n"
      "5 key down D\n"
      "3 key up escape   # comment\n"
      "3 minimise\n"
      "5 print caption\n"
      "0 key down F1\n"
      "7 key down space\n",
      error);
  ASSERT_TRUE(script) << error;
  ASSERT_TRUE(script->answerYes);
  EXPECT_FALSE(*script->answerYes);
  ASSERT_EQ(script->steps.size(), 6u);
  using K = ScriptStep::Kind;
  EXPECT_EQ(script->steps[0].frame, 0);
  EXPECT_EQ(script->steps[0].key, SDLK_F1);
  EXPECT_EQ(script->steps[1].kind, K::kKeyUp);
  EXPECT_EQ(script->steps[1].key, SDLK_ESCAPE);
  EXPECT_EQ(script->steps[2].kind, K::kMinimise);  // same frame: file order
  EXPECT_EQ(script->steps[3].key, SDLK_d);
  EXPECT_EQ(script->steps[4].kind, K::kPrintCaption);
  EXPECT_EQ(script->steps[5].key, SDLK_SPACE);

  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad bad[] = {
      {"x key down A", "line 1: 'x' is not a frame number"},
      {"\n-2 close", "line 2: '-2' is not a frame number"},
      {"1 key sideways A", "line 1: key takes down or up and a key"},
      {"1 key down F13", "line 1: unknown key 'F13'"},
      {"1 jump", "line 1: unknown step"},
      {"answer maybe", "line 1: answer takes yes or no"},
      {"1 print weather", "line 1: print takes caption, time or active"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(ParseInputScript(b.text, error)) << b.text;
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
}

}  // namespace
