// The command line: a table of lines that parse, with what they set, and lines that do not,
// with the words their message must contain.
#include <gtest/gtest.h>

#include <sstream>

#include "apps/player/command_line.h"

namespace {

using namespace player;

// Feeds whitespace-split command lines to ParseCommandLine and checks both outcomes of its
// ParseResult: filled options for an accepted line, or empty options with an error text for a
// refused one. Two tables pair a line with its expectation, and Words turns the line into the
// argument vector, so no argument in them can be empty or contain a space. The vector holds no
// program name. UsageText is checked apart from parsing, against a list of option names.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  // The extraction is the loop condition, so a blank line gives an empty vector. "--size 800"
  // becomes two words, "--size=320x200" stays one.
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CommandLine, NoArgumentsIsTheViewersRun) {
  ParseResult r = ParseCommandLine({});
  // Has to be an ASSERT: the next line dereferences the optional.
  ASSERT_TRUE(r.options) << r.error;
  const PlayerOptions& o = *r.options;
  EXPECT_TRUE(o.showDialog);
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.settings.width, 640);
  EXPECT_EQ(o.settings.height, 480);
  EXPECT_EQ(o.settings.colorBits, 32);
  EXPECT_TRUE(o.settings.fullscreen);
  EXPECT_TRUE(o.settings.music);
  EXPECT_EQ(o.start, 0.0);
  // These three are tested for absence, not for a value, which keeps "not given" distinct from any
  // number.
  EXPECT_FALSE(o.seconds);
  EXPECT_FALSE(o.frames);
  EXPECT_FALSE(o.fps);
  EXPECT_TRUE(o.captureDirectory.empty());
  EXPECT_TRUE(o.dataDirectory.empty());
  EXPECT_FALSE(o.benchmark);
  EXPECT_TRUE(o.vsync);
  EXPECT_TRUE(o.glthread);
  EXPECT_FALSE(o.verbose);
}

TEST(CommandLine, GoodLines) {
  struct Case {
    const char* line;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*check)(const PlayerOptions&);
  };
  const Case cases[] = {
      {"--no-dialog", [](const PlayerOptions& o) { EXPECT_FALSE(o.showDialog); }},
      {"--size 1280x1024 --bits 16",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.settings.width, 1280);
         EXPECT_EQ(o.settings.height, 1024);
         EXPECT_EQ(o.settings.colorBits, 16);
       }},
      {"--size=320x200 --bits=32",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.settings.width, 320);
         EXPECT_EQ(o.settings.height, 200);
         EXPECT_EQ(o.settings.colorBits, 32);
       }},
      {"--windowed --mute",
       [](const PlayerOptions& o) {
         EXPECT_FALSE(o.settings.fullscreen);
         EXPECT_FALSE(o.settings.music);
         EXPECT_TRUE(o.showDialog);
       }},
      {"--headless",
       [](const PlayerOptions& o) {
         EXPECT_TRUE(o.headless);
         // Neither the dialog nor fullscreen is named on this line; --headless alone switches both
         // off.
         EXPECT_FALSE(o.showDialog);
         EXPECT_FALSE(o.settings.fullscreen);
       }},
      {"--data /tmp/demo --start 12.5 --seconds 20",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.dataDirectory, "/tmp/demo");
         EXPECT_DOUBLE_EQ(o.start, 12.5);
         EXPECT_DOUBLE_EQ(*o.seconds, 20.0);
       }},
      {"--frames 100 --fps 30",
       [](const PlayerOptions& o) {
         EXPECT_EQ(*o.frames, 100);
         EXPECT_EQ(*o.fps, 30);
         // --fps is accepted without --capture; the reverse is refused in the table of bad lines.
         EXPECT_TRUE(o.captureDirectory.empty());
       }},
      {"--capture out --fps 25 --benchmark",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.captureDirectory, "out");
         EXPECT_EQ(*o.fps, 25);
         EXPECT_TRUE(o.benchmark);
       }},
      {"--help", [](const PlayerOptions& o) { EXPECT_TRUE(o.help); }},
      {"--script steps.txt", [](const PlayerOptions& o) { EXPECT_EQ(o.scriptFile, "steps.txt"); }},
      {"--no-vsync --verbose",
       [](const PlayerOptions& o) {
         EXPECT_FALSE(o.vsync);
         EXPECT_TRUE(o.glthread);
         EXPECT_TRUE(o.verbose);
       }},
      {"--no-glthread", [](const PlayerOptions& o) { EXPECT_FALSE(o.glthread); }},
  };
  for (const Case& c : cases) {
    // Adds the line to every failure below, including those inside the check, which does not know
    // its own line.
    SCOPED_TRACE(c.line);
    ParseResult r = ParseCommandLine(Words(c.line));
    ASSERT_TRUE(r.options) << r.error;
    c.check(*r.options);
  }
}

TEST(CommandLine, BadLinesSayWhatIsWrong) {
  struct Case {
    const char* line;
    const char* message;
  };
  // "1e999" is beyond the range of a double. "--start 10 --seconds 5" is refused because --seconds
  // is an end time compared with the start, not a duration counted from it.
  const Case cases[] = {
      {"--frobnicate", "unknown option '--frobnicate'"},
      {"demo.qap", "unexpected argument 'demo.qap'"},
      {"--size", "--size needs a value"},
      {"--size 800", "--size: '800'"},
      {"--size 0x600", "--size: '0x600'"},
      {"--size 800x-6", "--size: '800x-6'"},
      {"--size 20000x100", "--size: '20000x100'"},
      {"--size 80ax600", "--size: '80ax600'"},
      {"--bits 24", "--bits: '24' is neither 16 nor 32"},
      {"--start -1", "--start: '-1'"},
      {"--start soon", "--start: 'soon'"},
      {"--seconds nan", "--seconds: 'nan'"},
      {"--seconds 1e999", "--seconds: '1e999'"},
      {"--frames 0", "--frames: '0'"},
      {"--frames 12.5", "--frames: '12.5'"},
      {"--fps 0", "--fps: '0'"},
      {"--fps 5000", "--fps: '5000'"},
      {"--seconds 5 --frames 10", "--seconds and --frames cannot be given together"},
      {"--capture out", "--capture needs --fps"},
      {"--start 10 --seconds 5", "--seconds must be later than --start"},
      {"--headless=yes", "--headless takes no value"},
      {"--data=", "--data: the directory name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ParseResult r = ParseCommandLine(Words(c.line));
    // EXPECT lets the remaining rows run after a failure; nothing here dereferences the options.
    EXPECT_FALSE(r.options);
    // A substring match: rows such as "--fps: '0'" fix only the option and the quoted value,
    // leaving the rest of the wording free.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = UsageText();
  // A new option is covered only once its name is added to this list.
  for (const char* option : {"--no-dialog", "--size", "--bits", "--windowed", "--mute", "--data",
                             "--headless", "--start", "--seconds", "--frames", "--capture", "--fps",
                             "--benchmark", "--no-vsync", "--no-glthread", "--verbose", "--help"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
