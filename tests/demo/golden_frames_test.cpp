// Golden frames: the player draws fixed moments of the bundled demo headless at 320 x 240, and
// each frame must match its stored reference (tests/demo/golden/t_SSS.png) within a tolerance
// that absorbs rounding differences of the software renderer. On a mismatch the frame and a
// picture of the differences are left in build/tests/demo/golden-out/ for a person to look at.
//
// The moments are listed in tests/demo/golden/times.txt. After an intended change to the demo or
// the effects, scripts/refresh-golden runs this test with GOLDEN_REFRESH=1, which stores the new
// frames as the references instead of comparing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "png_compare.h"
#include "tests/apps/player/player_process.h"

namespace fs = std::filesystem;

namespace {

std::vector<int> GoldenTimes() {
  std::vector<int> times;
  std::ifstream in(std::string(GOLDEN_DIR) + "/times.txt");
  for (int t; in >> t;) times.push_back(t);
  return times;
}

std::string ReferencePath(int seconds) {
  char name[32];
  std::snprintf(name, sizeof name, "t_%03d.png", seconds);
  return std::string(GOLDEN_DIR) + "/" + name;
}

class GoldenFrames : public testing::TestWithParam<int> {};

TEST_P(GoldenFrames, MatchTheReference) {
  const int seconds = GetParam();
  const fs::path out =
      fs::path(FX_BUILD_DIR) / "tests" / "demo" / "golden-out" / std::to_string(seconds);
  fs::remove_all(out);
  fs::create_directories(out);
  playertest::RunResult run = playertest::RunPlayer(
      {"--headless", "--data", DEMO_DATA_DIR, "--size", "320x240", "--start",
       std::to_string(seconds), "--frames", "1", "--fps", "25", "--capture", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string frame = (out / "frame_00000.png").string();
  ASSERT_TRUE(fs::exists(frame)) << run.err;

  if (std::getenv("GOLDEN_REFRESH")) {
    fs::copy_file(frame, ReferencePath(seconds), fs::copy_options::overwrite_existing);
    std::printf("stored %s\n", ReferencePath(seconds).c_str());
    return;
  }
  ASSERT_TRUE(fs::exists(ReferencePath(seconds)))
      << ReferencePath(seconds) << " is missing: make it with scripts/refresh-golden";
  const demotest::Tolerance tolerance;
  const std::string difference = (out / "difference.png").string();
  demotest::Comparison c =
      demotest::ComparePngFiles(frame, ReferencePath(seconds), tolerance, difference);
  ASSERT_TRUE(c.readable) << c.error;
  EXPECT_TRUE(c.matches(tolerance))
      << "at " << seconds << " s, " << c.differingPixels << " of " << c.width * c.height
      << " pixels differ by more than " << tolerance.channel << " (largest "
      << c.largestChannelDifference << "); see " << frame << " and " << difference;
}

INSTANTIATE_TEST_SUITE_P(Demo, GoldenFrames, testing::ValuesIn(GoldenTimes()),
                         [](const testing::TestParamInfo<int>& info) {
                           return "at_" + std::to_string(info.param) + "s";
                         });

}  // namespace

// The comparison itself: small differences pass, a changed block is counted and drawn red,
// and pictures of different sizes are not compared.
TEST(PngCompare, CountsOnlyDifferencesBeyondTheTolerance) {
  const fs::path dir = fs::path(FX_BUILD_DIR) / "tests" / "demo" / "compare";
  fs::create_directories(dir);
  auto picture = [&](const char* name, int w, int h, int blockValue, int nudge) {
    std::vector<unsigned char> rgb(size_t(w) * h * 3, 100);
    rgb[0] = (unsigned char)(100 + nudge);  // one channel of the first pixel
    for (int y = 8; y < 12; ++y)
      for (int x = 8; x < 12; ++x) rgb[(size_t(y) * w + x) * 3] = (unsigned char)blockValue;
    const std::string path = (dir / name).string();
    EXPECT_TRUE(demotest::WritePng(path, w, h, rgb.data()));
    return path;
  };
  const std::string reference = picture("reference.png", 32, 32, 100, 0);
  const demotest::Tolerance tolerance;  // 16 per channel, 1% of the pixels

  demotest::Comparison near =
      demotest::ComparePngFiles(picture("near.png", 32, 32, 100, 6), reference, tolerance);
  ASSERT_TRUE(near.readable) << near.error;
  EXPECT_EQ(near.differingPixels, 0);
  EXPECT_EQ(near.largestChannelDifference, 6);
  EXPECT_TRUE(near.matches(tolerance));

  const std::string difference = (dir / "difference.png").string();
  demotest::Comparison block = demotest::ComparePngFiles(picture("block.png", 32, 32, 200, 0),
                                                         reference, tolerance, difference);
  EXPECT_EQ(block.differingPixels, 16);  // 16 > 1% of 1024
  EXPECT_EQ(block.largestChannelDifference, 100);
  EXPECT_FALSE(block.matches(tolerance));
  demotest::Comparison drawn = demotest::ComparePngFiles(difference, reference, tolerance);
  EXPECT_EQ(drawn.differingPixels, 1024)
      << "every pixel of the difference picture is far from grey";

  demotest::Comparison sized =
      demotest::ComparePngFiles(picture("small.png", 16, 32, 100, 0), reference, tolerance);
  EXPECT_FALSE(sized.readable);
  EXPECT_EQ(sized.error, "the frame is 16x32, the reference 32x32");
  EXPECT_FALSE(
      demotest::ComparePngFiles((dir / "missing.png").string(), reference, tolerance).readable);
}
