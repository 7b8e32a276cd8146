// fxcalc as authors and scripts use it: a separate process with its own
// variable tables and generator.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Runs the built fxcalc binary as a child process and checks its exit status, standard output and
// standard error. The table-driven tests hand argument lists to Fxcalc, which spawns the program,
// drains both pipes through ReadAll and reaps the child before returning a ProgramRun. In these
// cases status 0 goes with a printed value or the help text, 1 with a formula error on standard
// output, and 2 with a usage error on standard error.
extern char** environ;

namespace {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Takes ownership of fd and closes it. The loop ends when read returns 0, which for a pipe needs
// all write ends closed, or -1 on an error.
std::string ReadAll(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

ProgramRun Fxcalc(std::vector<std::string> args) {
  const std::string program = std::string(FX_BUILD_DIR) + "/bin/fxcalc";
  // This insertion comes before argv is filled, because it can move the strings that argv points
  // into.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  pid_t pid = 0;
  ProgramRun run;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must be closed before reading, or ReadAll would wait forever for end
  // of file.
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    run.err = "cannot start " + program;
    return run;
  }
  run.out = ReadAll(out[0]);
  run.err = ReadAll(err[0]);
  int status = 0;
  // Waiting comes after the reads, since a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Fxcalc, PrintsTheValueWithNineSignificantDigits) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"1+2"}, "3\n"},
      {{"pi"}, "3.14159274\n"},
      {{"1/3"}, "0.333333343\n"},  // single precision shows in the ninth digit
      {{"1/0"}, "inf\n"},
      {{"t=2", "a=0.5", "sin(t)*a"}, "0.454648703\n"},
      {{"u_x=1", "v_z=-2.5", "u_x+v_z"}, "-1.5\n"},
      {{"b=.25", "c=+3", "b*c"}, "0.75\n"},  // values are numbers as formulas write them
      {{"--grid", "row=3", "col=4", "row*10+col"}, "34\n"},
      {{"--grid", "numrow=8", "numcol=16", "t=1", "numrow*numcol+t"}, "129\n"},
      {{"--grid", "fmod(7,4)"}, "0\n"},
      {{"fmod(7,4)"}, "3\n"},
      {{"a=2", "_a"}, "_2\n"},    // the skipped "_" is written before the value
      {{"rand(32767)"}, "41\n"},  // a fresh process draws from state 1
      {{"rand(32767)+rand(0)*0+rand(32767)"}, "6375\n"},  // 41 + 6334, the third draw
      {{"-1"}, "-1\n"},     // a leading "-" is a formula, not an option
      {{"--grid"}, "0\n"},  // likewise the last argument: - - grid
  };
  // The same formula can differ by mode: fmod(7,4) prints 0 with --grid and 3 without.
  for (const Case& c : cases) {
    ProgramRun r = Fxcalc(c.args);
    EXPECT_EQ(r.status, 0) << c.args.back() << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "");
  }
}

TEST(Fxcalc, BadFormulaFailsAsTheLibraryDoes) {
  ProgramRun r = Fxcalc({"a=1", "2 3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "parse error\n");
  // The parentheses balance, so depth alone makes this formula fail.
  r = Fxcalc({std::string(10000, '(') + "1" + std::string(10000, ')')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "parser stack overflow\n");
}

TEST(Fxcalc, WrongUsageIsExplained) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no formula given"},
      {{"x=1", "x"}, "unknown variable 'x'"},
      {{"--grid", "a=1", "a"}, "unknown variable 'a' for --grid"},
      {{"row=1", "row"}, "unknown variable 'row'"},
      {{"t=fast", "t"}, "'fast' is not a number (in t=fast)"},
      {{"b=1e3", "b"}, "'1e3' is not a number (in b=1e3)"},  // no exponent, as in formulas
      {{"b=5.", "b"}, "'5.' is not a number (in b=5.)"},
      {{"b=inf", "b"}, "'inf' is not a number (in b=inf)"},
      {{"t=", "t"}, "'' is not a number (in t=)"},
      {{"t", "t"}, "'t' is not NAME=VALUE"},
      {{"a=1", "--grid", "a"}, "'--grid' is not NAME=VALUE"},
  };
  for (const Case& c : cases) {
    ProgramRun r = Fxcalc(c.args);
    // Failures are labelled by message because the first case has no arguments, so args.back()
    // would be invalid.
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    // The newline in the search text makes the message end there, so a longer one cannot match.
    EXPECT_NE(r.err.find("fxcalc: " + c.message + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: fxcalc [--grid] [NAME=VALUE ...] TEXT"), std::string::npos);
  }
  ProgramRun help = Fxcalc({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, making this a prefix check.
  EXPECT_EQ(help.out.rfind("usage: fxcalc", 0), 0u);
}

}  // namespace
