// --help and -h of every program print its usage on standard output with status 0, and nothing
// on standard error; a bad command line prints nothing on standard output and the usage (or a
// pointer to --help) on standard error with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs build/bin/TOOL with `args`, without a display, from a scratch directory.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args) {
  const std::string dir =
      std::string(FX_BUILD_DIR) + "/tests/apps/tools/scratch-" + std::to_string(getpid());
  const std::string out = dir + "/stdout", err = dir + "/stderr";
  std::string command = "mkdir -p '" + dir + "' && cd '" + dir +
                        "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + BIN_DIRECTORY + "/" + tool +
                        "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + out + "' 2>'" + err + "' </dev/null";
  const int status = std::system(command.c_str());
  ToolRun r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = fxtest::ReadFile(out);
  r.err = fxtest::ReadFile(err);
  return r;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

const struct Tool {
  const char* name;
  std::vector<std::string> bad;  // a command line the tool refuses
} kTools[] = {
    {"player", {"--no-such-option"}},
    {"studio", {"--no-such-option"}},
    {"vio", {"frobnicate"}},
    {"fxinfo", {"--no-such-option"}},
    {"fxcalc", {}},
    {"sceneconv", {"--no-such-option", "a", "b"}},
    {"soundtrack", {"--no-such-option"}},
    {"vintra-render", {"--no-such-option"}},
    {"scene_fuzz_seeds", {}},
#ifdef FX_REPLAY_DRIVER
    {"fuzz_curves", {"--no-such-option"}},  // the replay driver of every fuzz_* program
#endif
};

TEST(ToolHelp, HelpGoesToStandardOutputWithStatus0) {
  for (const Tool& tool : kTools) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(tool.name) + " " + help);
      const ToolRun r = RunTool(tool.name, {help});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(Lower(r.out).find("usage: " + std::string(tool.name)), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(ToolHelp, ABadCommandLineGoesToStandardErrorWithStatus2) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const ToolRun r = RunTool(tool.name, tool.bad);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string said = Lower(r.err);
    EXPECT_TRUE(said.find("usage: " + std::string(tool.name)) != std::string::npos ||
                said.find(std::string(tool.name) + " --help") != std::string::npos)
        << r.err;
  }
}

}  // namespace
