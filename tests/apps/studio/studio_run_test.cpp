// The studio program driven by --run under Xvfb: whole workflows (edit, undo, redo, save and
// compare the file), failures with their line and status 1, the bundled demo opened from
// data.dat, a video exported through the player and checked with ffprobe, and the private
// plug-in copies removed at every way out.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/xvfb_session.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct StudioExit {
  int status = -1;  // exit status; 128 + signal when killed by one
  std::string out, err;
};

class StudioRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!fxtest::GtkOnXvfb()) GTEST_SKIP() << fxtest::XvfbProblem();
    char pattern[] = "/tmp/studio-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ + "/tmp");  // the studio's temporary directory: its plug-in copies
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Starts the studio in `cwd` with `args`; `whileRunning` runs with its pid once it started.
  StudioExit studio(
      const std::vector<std::string>& args, const std::string& cwd = "",
      const std::function<void(pid_t, const std::string& out)>& whileRunning = nullptr) {
    const std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(STUDIO_PROGRAM)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(STUDIO_PROGRAM, argv.data());
      _exit(127);
    }
    if (whileRunning) whileRunning(pid, out);
    StudioExit r;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the studio did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = fxtest::ReadFile(out);
    r.err = fxtest::ReadFile(err);
    return r;
  }

  // The lines the script runner printed, each without the script's name in front.
  static std::vector<std::string> Report(const StudioExit& r, const std::string& script) {
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(script + ":", 0) == 0) lines.push_back(line.substr(script.size()));
    return lines;
  }

  int pluginCopies() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_ + "/tmp"))
      if (e.path().filename().string().rfind("studio-plugins-", 0) == 0) ++n;
    return n;
  }

  std::string dir_;
};

const char kDocument[] = R"(<demo>
  <!-- comments and layout stay -->
  <context type="openglrender"   name="screen">
    <set property="clear" value="all"/>
    <effect type="oval" name="ball" start="1" end="9">
      <set property="width" value="0.5"/>   <!-- half -->
      <set property="centercol" value="1 0 0 1"/>
    </effect>
  </context>
</demo>
)";

TEST_F(StudioRun, EditsUndoRedoAndSaveChangeOnlyWhatChanged) {
  const std::string doc = write("doc.qap", kDocument);
  const std::string script = write("edit.run",
                                   "set ball width 0.25\n"
                                   "timing ball 2 open\n"
                                   "add rectangle box into screen after ball\n"
                                   "set box height 0.1\n"
                                   "undo\n"
                                   "undo\n"
                                   "redo\n"
                                   "rename ball sun\n"
                                   "set sun centercol 0 1 0 1\n"
                                   "undo\n"
                                   "save\n"
                                   "quit\n");
  const StudioExit r = studio({"--data", BIN_DIRECTORY, "--run", script, doc});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> report = Report(r, script);
  ASSERT_EQ(report.size(), 12u) << r.out;
  EXPECT_EQ(report[0], ":1: set ball width 0.25: ok");
  EXPECT_EQ(report[10], ":11: save: ok, saved " + doc);
  EXPECT_EQ(report[11], ":12: quit: ok");
  std::string expected = kDocument;
  auto change = [&](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  change("name=\"ball\" start=\"1\" end=\"9\"", "name=\"sun\" start=\"2\"");
  change("value=\"0.5\"", "value=\"0.25\"");
  change("    </effect>\n  </context>",
         "    </effect>\n    <effect type=\"rectangle\" name=\"box\"/>\n  </context>");
  EXPECT_EQ(fxtest::ReadFile(doc), expected);
  EXPECT_EQ(pluginCopies(), 0);
}

// A demo from nothing: made, shortened, two elements copied into a second context, saved; then
// the player plays the folder headless and ends at the length, at 25 frames a second: frames
// 0 to 100 show 0 to 4 s, and frame 101, the first past 4 s, is the last.
TEST_F(StudioRun, ANewDemoCopiedIntoASecondContextPlaysToItsLength) {
  const std::string script = write("new.run",
                                   "new made\n"
                                   "length 4\n"
                                   "add openglrender second into top after screen\n"
                                   "copy rise title\n"
                                   "paste into second\n"
                                   "save\n"
                                   "quit\n");
  StudioExit r = studio(
      {"--data", dir_, "--plugins", std::string(BIN_DIRECTORY) + "/effects", "--run", script},
      dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string doc = dir_ + "/made/demo.qap";
  const std::vector<std::string> report = Report(r, script);
  ASSERT_EQ(report.size(), 7u) << r.out;
  EXPECT_EQ(report[0], ":1: new made: ok, made " + doc);
  EXPECT_EQ(report[1], ":2: length 4: ok, the demo ends at 4 s");
  EXPECT_EQ(report[3], ":4: copy rise title: ok, Copied 2 elements");
  EXPECT_EQ(report[4], ":5: paste into second: ok, Pasted rise2, title2");
  EXPECT_EQ(report[5], ":6: save: ok, saved " + doc);
  const std::string saved = fxtest::ReadFile(doc);
  EXPECT_THAT(saved, testing::StartsWith("<demo length=\"4\">\n"));
  EXPECT_THAT(saved, HasSubstr("    <effect type=\"text\" name=\"title2\">\n"
                               "      <set property=\"text\" value=\"MADE\"/>\n"
                               "      <set property=\"position\" source=\"rise2.output\"/>\n"));
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/made/effects/mainfx.so"));
  EXPECT_TRUE(fs::file_size(dir_ + "/made/music.mp3") > 10000);
  EXPECT_THAT(fxtest::ReadFile(doc + ".studio"), HasSubstr("tempo 120"));

  // The player, as the folder is: it ends by itself at 4 s.
  const std::string out = dir_ + "/player.out";
  const std::string command = std::string(BIN_DIRECTORY) +
                              "/player --headless --no-dialog --data " + dir_ +
                              "/made --size 32x24 --fps 25 --benchmark > " + out + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << fxtest::ReadFile(out);
  EXPECT_THAT(fxtest::ReadFile(out), HasSubstr("benchmark: 102 frames, "));

  // A folder with a demo in it is not made again.
  r = studio({"--data", dir_, "--plugins", std::string(BIN_DIRECTORY) + "/effects", "--new",
              dir_ + "/made"},
             dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr(doc + " exists already"));
  EXPECT_EQ(fxtest::ReadFile(doc), saved);
}

TEST_F(StudioRun, StopsAtTheFirstFailureWithItsLineAndStatus1) {
  const std::string doc = write("doc.qap", kDocument);
  const std::string script = write("fail.run",
                                   "seek 2\n"
                                   "# a comment\n"
                                   "set ball widht 0.25\n"
                                   "save\n");
  StudioExit r = studio({"--data", BIN_DIRECTORY, "--run", script, doc});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> report = Report(r, script);
  ASSERT_EQ(report.size(), 2u) << r.out;
  EXPECT_EQ(report[0], ":1: seek 2: ok");
  EXPECT_THAT(report[1], HasSubstr(":3: set ball widht 0.25: failed: " + doc + ":"));
  EXPECT_THAT(report[1], HasSubstr(": oval 'ball': no property 'widht'"));
  EXPECT_THAT(r.err, HasSubstr(script + ":3: set ball widht 0.25: failed:"));
  EXPECT_EQ(fxtest::ReadFile(doc), kDocument);  // nothing saved
  EXPECT_EQ(pluginCopies(), 0);

  // A formula that does not parse, and an element where it does not fit: refused with the reason.
  const std::string more = write("more.run",
                                 "add expression e into screen\n"
                                 "set e expression sin(t\n");
  r = studio({"--data", BIN_DIRECTORY, "--run", more, doc});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(
      r.out,
      HasSubstr(
          ":2: set e expression sin(t: failed: expression 'e': property 'expression': formula "
          "'sin(t' does not parse: parse error at byte 5: the text ends too soon"));
  const std::string misplaced = write("misplaced.run", "add oval o into top\n");
  r = studio({"--data", BIN_DIRECTORY, "--run", misplaced, doc});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr(":1: add oval o into top: failed: " + doc +
                               ":2: oval 'o' cannot be placed at the top level of the document"));

  // A line that is no action stops the run before anything is done.
  const std::string typo = write("typo.run", "save\nsav\n");
  r = studio({"--data", BIN_DIRECTORY, "--run", typo, doc});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr(typo + ":2: unknown action 'sav'"));
  EXPECT_EQ(Report(r, typo).size(), 0u);
}

// Values the studio could not write, or the engine not read back, are refused before anything
// changes, with the number as it was typed; each failure is written to standard error once.
TEST_F(StudioRun, RefusesWhatItCouldNotSaveAndSaysSoOnce) {
  const std::string doc = write("doc.qap", kDocument);
  struct Case {
    std::string line;
    std::string reason;  // what follows "failed: "
  } cases[] = {
      {"timing ball 0 1e300", "'1e300' seconds is more than a document can hold"},
      {"timing ball 1 1.00001",
       "oval 'ball': the end must come after the start (1 and 1 s as written)"},
      {"wait 1e300", "'1e300' seconds is longer than the longest wait, a day"},
      {"seek 1e39", "'1e39' seconds is more than a document can hold"},
      {"set ball widht 0.25", doc + ":8: oval 'ball': no property 'widht'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string script = write("refused.run", c.line + "\nsave\n");
    const StudioExit r = studio({"--data", BIN_DIRECTORY, "--run", script, doc});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> report = Report(r, script);
    ASSERT_EQ(report.size(), 1u) << r.out;
    EXPECT_EQ(report[0], ":1: " + c.line + ": failed: " + c.reason);
    size_t times = 0;
    for (size_t at = r.err.find(c.reason); at != std::string::npos;
         at = r.err.find(c.reason, at + 1))
      ++times;
    EXPECT_EQ(times, 1u) << r.err;
    EXPECT_EQ(fxtest::ReadFile(doc), kDocument);
  }
}

TEST_F(StudioRun, OpensTheBundledDemoFromTheArchiveReadOnly) {
  // A copy left by a studio that was killed (nobody holds its lock) goes at the next start.
  fs::create_directories(dir_ + "/tmp/studio-plugins-stale00/1");
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const std::string script = write("demo.run",
                                   "seek 36\n"
                                   "frame " +
                                       dir_ +
                                       "/frame.png\n"
                                       "save\n");
  // Without arguments, from the program's directory: demo.qap comes from data.dat.
  StudioExit r = studio({"--size", "160x120", "--run", script}, BIN_DIRECTORY);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> report = Report(r, script);
  ASSERT_EQ(report.size(), 3u) << r.out << r.err;
  EXPECT_EQ(report[1], ":2: frame " + dir_ + "/frame.png: ok");
  EXPECT_EQ(
      report[2],
      ":3: save: failed: demo.qap (in data.dat, read-only) comes from the archive: give a file to save it to");
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/frame.png"));
  EXPECT_GT(fs::file_size(dir_ + "/frame.png"), 1000u);  // a picture, not a black square
  EXPECT_FALSE(fs::exists(dir_ + "/tmp/studio-plugins-stale00"));

  // "./studio demo.qap" in the program's directory, saved to a file of the author's.
  const std::string saveAs = write("save.run", "save " + dir_ + "/mine.qap\nquit\n");
  r = studio({"demo.qap", "--run", saveAs}, BIN_DIRECTORY);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Report(r, saveAs)[0],
            ":1: save " + dir_ + "/mine.qap: ok, saved " + dir_ + "/mine.qap");
  EXPECT_EQ(fxtest::ReadFile(dir_ + "/mine.qap"),
            fxtest::ReadFile(std::string(SOURCE_DIRECTORY) + "/demo/demo.qap"));
  EXPECT_EQ(pluginCopies(), 0);

  // A name that is nowhere: the message is in the window (and on standard error).
  const std::string none = write("none.run", "quit\n");
  r = studio({"nothing.qap", "--run", none}, BIN_DIRECTORY);
  EXPECT_THAT(r.err, HasSubstr("cannot find nothing.qap: neither a file nor an entry of data.dat"));
}

// Every line on standard output is a result line a program can parse: "SCRIPT:LINE: ACTION: ok",
// "...: ok, RESULT", "...: failed: REASON" or "SCRIPT: done", whatever the effects of the bundled
// demo do at init and while they play (the 3D scene's camera cuts from 70 s on), debug channel
// on or off.
TEST_F(StudioRun, EveryLineOnStandardOutputIsAResultLine) {
  const std::string script = write("results.run",
                                   "seek 78\n"
                                   "frame " +
                                       dir_ +
                                       "/frame.png\n"
                                       "measure 78 79 10\n"
                                       "play\n"
                                       "wait 0.5\n"
                                       "pause\n"
                                       "show curve\n"
                                       "show timeline\n"
                                       "select #1\n"
                                       "delete no-such-element\n");
  const std::regex result(
      std::regex_replace(script, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"((:[0-9]+: .+: (ok|ok, .+|failed: .+)|: done))");
  for (const char* debug : {"0", "1"}) {
    SCOPED_TRACE(std::string("FX_DEBUG=") + debug);
    setenv("FX_DEBUG", debug, 1);
    const StudioExit r = studio({"--size", "160x120", "--run", script}, BIN_DIRECTORY);
    unsetenv("FX_DEBUG");
    EXPECT_EQ(r.status, 1) << r.err;  // the last action fails
    std::istringstream in(r.out);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
      EXPECT_TRUE(std::regex_match(line, result)) << line;
    EXPECT_EQ(lines, 10) << r.out;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_THAT(r.out, HasSubstr(":10: delete no-such-element: failed: "));
  }
}

// Without a display the studio says so in one line and ends with status 1, without GTK's warnings.
TEST_F(StudioRun, WithoutADisplayItSaysSoInOneLine) {
  const std::string doc = write("doc.qap", kDocument);
  const std::string script = write("quit.run", "quit\n");
  // The studio inherits this environment; Xvfb's display comes back after.
  std::map<std::string, std::string> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = std::getenv(name)) saved[name] = value;
    unsetenv(name);
  }
  const StudioExit r = studio({"--data", BIN_DIRECTORY, "--run", script, doc});
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "studio: no display found (DISPLAY and WAYLAND_DISPLAY name none that opens); the studio needs a "
      "desktop session\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(pluginCopies(), 0);
}

TEST_F(StudioRun, SigtermEndsTheStudioAndItsCopiesGo) {
  const std::string doc = write("doc.qap", kDocument);
  const std::string script = write("wait.run", "seek 1\nwait 60\n");
  int copiesWhileRunning = -1;
  const StudioExit r = studio(
      {"--data", BIN_DIRECTORY, "--run", script, doc}, "", [&](pid_t pid, const std::string& out) {
        fxtest::PumpUntil(
            [&] { return fxtest::ReadFile(out).find("seek 1: ok") != std::string::npos; }, 60);
        copiesWhileRunning = pluginCopies();
        kill(pid, SIGTERM);
      });
  EXPECT_EQ(copiesWhileRunning, 1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pluginCopies(), 0);
}

TEST_F(StudioRun, ExportsAVideoThroughThePlayer) {
  if (access("/usr/bin/ffprobe", X_OK) != 0)
    GTEST_SKIP() << "ffprobe is not installed (Debian package ffmpeg)";
  const std::string doc = write("doc.qap", kDocument);
  const std::string video = dir_ + "/clip.mp4";
  const std::string script =
      write("export.run", "set ball width 0.8\nexport " + video + " 1 3 25 160x120\nquit\n");
  const StudioExit r = studio({"--data", BIN_DIRECTORY, "--run", script, doc});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr(":2: export " + video + " 1 3 25 160x120: ok, " + video));
  const std::string probe = dir_ + "/probe.txt";
  const std::string command =
      "/usr/bin/ffprobe -v error -select_streams v:0 -count_frames -show_entries "
      "stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
      video + "' > '" + probe + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(fxtest::ReadFile(probe), "width=160\nheight=120\nnb_read_frames=50\n");
  EXPECT_EQ(fxtest::ReadFile(doc),
            kDocument);  // the unsaved edit went into the video, not the file
  for (const auto& e :
       fs::directory_iterator(dir_ + "/tmp"))  // the export's private data directory is gone
    EXPECT_EQ(e.path().filename().string().rfind("studio-export-", 0), std::string::npos)
        << e.path();
  // The video was written under a hidden name and renamed: nothing else is left beside it.
  EXPECT_FALSE(fs::exists(dir_ + "/.clip.partial.mp4"));

  // A failed export leaves nothing, and a file of that name as it was.
  const std::string old = write("old.nosuchformat", "an older file");
  const std::string failing = write("fail.run", "export " + old + " 0 1 25 160x120\nquit\n");
  const StudioExit f = studio({"--data", BIN_DIRECTORY, "--run", failing, doc});
  EXPECT_EQ(f.status, 1) << f.out;
  EXPECT_THAT(f.out, HasSubstr(":1: export " + old + " 0 1 25 160x120: failed: "));
  EXPECT_EQ(fxtest::ReadFile(old), "an older file");
  EXPECT_FALSE(fs::exists(dir_ + "/.old.partial.nosuchformat"));
}

}  // namespace
