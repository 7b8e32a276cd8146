// The studio's command line.
#include <gtest/gtest.h>

#include "apps/studio/studio_options.h"

namespace studio {
namespace {

// Checks how arguments become studio options, and which message a bad argument gives. The
// arguments are passed without a program name in front. Two fixed directories stand in for the
// real surroundings: /opt/demo/bin supplies the defaults, and /home/me is what relative paths are
// joined to.
bool Parse(std::vector<const char*> args, CommandLine& line, std::string& error) {
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), "/opt/demo/bin", "/home/me",
                          line, error);
}

TEST(StudioCommandLine, Defaults) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({}, line, error)) << error;
  EXPECT_EQ(line.options.dataDirectory, "/opt/demo/bin");
  EXPECT_EQ(line.options.pluginDirectory, "/opt/demo/bin/effects");
  EXPECT_EQ(line.options.document, "");  // demo.qap of the data directory, a file or in data.dat
  EXPECT_EQ(line.options.playerProgram, "/opt/demo/bin/player");
  // Relative --data and --run values are joined to /home/me, and the effects directory follows the
  // new data directory. The document's name stays as typed, so startDirectory has to be kept for
  // resolving it later.
  ASSERT_TRUE(Parse({"--data", "d", "--size", "800x600", "--start", "12.5", "--edit", "path",
                     "--run", "s.run", "a.qap"},
                    line, error));
  EXPECT_EQ(line.options.dataDirectory, "/home/me/d");
  EXPECT_EQ(line.options.pluginDirectory, "/home/me/d/effects");
  EXPECT_EQ(line.options.document, "a.qap");  // found when the window opens: a file, or in data.dat
  EXPECT_EQ(line.options.startDirectory, "/home/me");
  EXPECT_EQ(line.script, "/home/me/s.run");
  EXPECT_EQ(line.options.width, 800);
  EXPECT_EQ(line.options.height, 600);
  EXPECT_EQ(line.options.start, 12.5);
  EXPECT_EQ(line.options.edit, "path");
}

TEST(StudioCommandLine, BadArgumentsSayWhat) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // Some messages are only the beginning of the full text, since they are searched for as
  // substrings. 8x600 has the right form but is still refused, and nan is refused although common
  // number parsers accept it.
  const Case cases[] = {
      {{"--size", "800"}, "--size: '800' is not WIDTHxHEIGHT"},
      {{"--size", "8x600"}, "--size: '8x600'"},
      {{"--start", "-1"}, "--start: '-1' is not a number of seconds"},
      {{"--start", "nan"}, "--start: 'nan'"},
      {{"--data"}, "--data needs a value"},
      {{"--run"}, "--run needs a value"},
      {{"--fast"}, "unknown option --fast"},
      {{"a.qap", "b.qap"}, "more than one document"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(Parse(c.args, line, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace studio
