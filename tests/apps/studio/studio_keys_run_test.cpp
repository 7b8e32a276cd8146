// Keys through `studio --run`: an input keyed at two play-head times, saved, and the saved
// document played by the player program headless, whose frames show the keyed values; the
// refusals with their line and status 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/apps/player/player_process.h"
#include "tests/support/test_files.h"
#include "tests/support/xvfb_session.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Runs the real studio program on a script and checks its exit status, its report and the file it
// saves, then lets the real player render that file. The studio and the player share nothing but
// the saved document, so the frames show whether the keys survive saving and loading. The square
// covers the middle of the picture, which lets one centre pixel stand for its colour.
const char kDocument[] = R"(<demo>
  <context type="openglrender" name="screen">
    <set property="clear" value="all"/>
    <effect type="rectangle" name="square">
      <set property="width" value="0.5"/>
      <set property="height" value="0.5"/>
      <set property="softness" value="0"/>
    </effect>
  </context>
</demo>
)";

// Gives each test its own directory, holding the script, the studio's output, temporary files and
// the document, and offers helpers to run a script and to read a captured frame.
class StudioKeysRun : public testing::Test {
 protected:
  // Without a display the test is skipped here and its body does not run.
  void SetUp() override {
    if (!fxtest::GtkOnXvfb()) GTEST_SKIP() << fxtest::XvfbProblem();
    // One directory a test: ctest runs them side by side.
    dir_ =
        playertest::FreshDirectory(std::string("studio_keys_run_") +
                                   testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ + "/tmp");
    fs::create_directories(dir_ + "/play");
    // The player is later given only the play directory and no document name, so the file has to
    // be called demo.qap.
    doc_ = dir_ + "/play/demo.qap";
    std::ofstream(doc_, std::ios::binary) << kDocument;
  }

  // Runs the script on the document; the status, and standard output in `out`.
  int run(const std::string& script, std::string& out) {
    // The temporary stream is closed at the end of this statement, so the script is completely
    // written before the studio starts.
    std::ofstream(dir_ + "/edit.run", std::ios::binary) << script;
    // The command changes into the directory first, so the script is named by a relative path and
    // the reports begin with plain "edit.run:". Paths are in single quotes to get through the
    // shell unsplit.
    const std::string command = "cd '" + dir_ + "' && TMPDIR='" + dir_ +
                                "/tmp' '" STUDIO_PROGRAM "' --data '" BIN_DIRECTORY
                                "' --run edit.run play/demo.qap >out.txt "
                                "2>err.txt";
    const int status = std::system(command.c_str());
    out = fxtest::ReadFile(dir_ + "/out.txt");
    // std::system returns a wait status, not the exit code; -1 stands for a run that did not exit
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The centre pixel of captured frame k.
  std::array<int, 3> centre(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "/cap/frame_%05d.png", k);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = playertest::ReadPngRgb(dir_ + name, &w, &h);
    // No pixel has negative parts, so a missing frame cannot match an expected colour.
    if (rgb.empty()) return {-1, -1, -1};
    // Three bytes a pixel, row by row: at 160x120 the centre is (60 * 160 + 80) * 3 = 29040.
    const size_t i = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }

  std::string dir_, doc_;
};

TEST_F(StudioKeysRun, KeysAtTwoTimesAreSavedAsACurveThePlayerPlays) {
  std::string out;
  // The colour gets keys at 0 s and 2 s, and the last key command hits the one at 2 s again, which
  // must change it and not add a third. The width gets keys at 2 s and 4 s and loses the second,
  // so it ends with 0.5 at 2 s and the square keeps its size.
  ASSERT_EQ(run("key square centercol 1 0 0 1\n"
                "seek 2\n"
                "key square centercol 0 0 1 1\n"
                "key square width 0.5\n"
                "seek 4\n"
                "key square width 1\n"
                "unkey square width\n"
                "seek 2\n"
                "key square centercol 0 0 1 1\n"
                "save\n"
                "quit\n",
                out),
            0)
      << out << fxtest::ReadFile(dir_ + "/err.txt");
  EXPECT_THAT(out, HasSubstr("edit.run:1: key square centercol 1 0 0 1: ok, made rgbaspline "
                             "'square_centercol', keyed square.centercol at 0 s\n"));
  EXPECT_THAT(out,
              HasSubstr("edit.run:3: key square centercol 0 0 1 1: ok, added a key of "
                        "square.centercol at 2 s in rgbaspline 'square_centercol' (2 keys)\n"));
  EXPECT_THAT(out, HasSubstr("edit.run:7: unkey square width: ok, removed the key of square.width "
                             "at 4 s (1 key left)\n"));
  EXPECT_THAT(out, HasSubstr("edit.run:9: key square centercol 0 0 1 1: ok, changed the key of "
                             "square.centercol at 2 s"));

  // Ordinary curve elements, before their reader, linked to its inputs.
  const std::string saved = fxtest::ReadFile(doc_);
  // The order in the file matters: a curve placed after its reader would give it the previous
  // frame's value.
  const size_t colour = saved.find("<effect type=\"rgbaspline\" name=\"square_centercol\">");
  const size_t width = saved.find("<effect type=\"spline\" name=\"square_width\">");
  const size_t square = saved.find("<effect type=\"rectangle\" name=\"square\">");
  ASSERT_NE(colour, std::string::npos) << saved;
  ASSERT_NE(width, std::string::npos) << saved;
  EXPECT_LT(colour, square);
  EXPECT_LT(width, square);
  // A key is its time, the four colour numbers and three more numbers, here 0.
  EXPECT_THAT(saved, HasSubstr("KEY 0 1 0 0 1 0 0 0\nKEY 2 0 0 1 1 0 0 0"));
  EXPECT_THAT(saved, HasSubstr("<set property=\"centercol\" source=\"square_centercol.output\"/>"));
  EXPECT_THAT(saved, HasSubstr("<set property=\"width\" source=\"square_width.output\"/>"));

  // The player reads it unchanged: red at 0 s, between at 1 s, blue from 2 s on.
  const playertest::RunResult played =
      playertest::RunPlayer({"--headless", "--data", dir_ + "/play", "--size", "160x120", "--fps",
                             "1", "--seconds", "3", "--capture", dir_ + "/cap"});
  // At one frame a second, frame k shows the document at k seconds, so frames 0, 1 and 2 fall on
  // the first key, halfway and on the second key.
  ASSERT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(centre(0), (std::array<int, 3>{255, 0, 0}));
  const std::array<int, 3> between = centre(1);
  // Only a clear share of both red and blue is asked for, so the test does not depend on the exact
  // shape of the curve between keys.
  EXPECT_GT(between[0], 20);
  EXPECT_GT(between[2], 20);
  EXPECT_EQ(centre(2), (std::array<int, 3>{0, 0, 255}));
}

// Each refusal names the line and what is wrong; the studio ends with status 1.
TEST_F(StudioKeysRun, RefusalsSayWhy) {
  // The unkey cases differ: width has a key at 0 s but none at 1 s, while height has a plain value
  // and no curve at all.
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"key square centercol 1 0 0\n", "'centercol': '1 0 0' is not 4 numbers"},
      {"key square width wide\n", "'wide' is not a number"},
      {"key square blendmode add\n",
       "'blendmode' is of type 'enum(none,add,mult,alphamix,alphamask)'; keys animate float, "
       "vector and rgba inputs"},
      {"key square width 1\nseek 1\nunkey square width\n", "square.width has no key at 1 s"},
      {"unkey square height\n", "rectangle 'square': 'height' has no keys"},
      {"key nothing width 1\n", "nothing"},
  };
  // The cases share one document, which works because none of the scripts saves.
  for (const auto& c : cases) {
    std::string out;
    // A failed command ends the script, so no quit is needed.
    EXPECT_EQ(run(c.script, out), 1) << c.script;
    EXPECT_THAT(out, HasSubstr("failed: ")) << c.script;
    EXPECT_THAT(out, HasSubstr(c.message)) << c.script << out;
  }
  // This also covers the script whose first key succeeded before its unkey failed: that change was
  // not written to the file.
  EXPECT_EQ(fxtest::ReadFile(doc_), kDocument);  // nothing saved, nothing lost
}

}  // namespace
