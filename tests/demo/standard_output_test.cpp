// The player's standard output carries results only: a plain headless run of the bundled demo
// writes nothing there, with the debug channel off or on (its lines go to standard error), at
// the start (every effect's init) and inside the 3D scene (its camera cuts).
#include <gtest/gtest.h>

#include <string>

#include "tests/apps/player/player_process.h"

namespace {

TEST(DemoOutput, APlainHeadlessRunWritesNothingToStandardOutput) {
  const struct {
    const char* start;
    const char* debug;
  } cases[] = {{"0", "0"}, {"0", "1"}, {"78", "0"}, {"78", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << " s, FX_DEBUG=" << c.debug);
    const playertest::RunResult run =
        playertest::RunPlayer({"--headless", "--data", DEMO_DATA_DIR, "--size", "160x120",
                               "--start", c.start, "--fps", "25", "--frames", "5"},
                              {{"FX_DEBUG", c.debug}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The debug channel did say something, so the test would see a line that went astray.
    if (std::string(c.debug) == "1") {
      EXPECT_NE(run.err.find("mainfxDLL: about to call init\n"), std::string::npos);
    }
  }
}

}  // namespace
