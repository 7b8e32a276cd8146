// SIGTERM and SIGINT end the player with status 0, as Escape does: while it loads its document
// and while it plays (a capture then still gets its closing line).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player_process.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct Signalled {
  int status = -1;  // exit status, -1 when the player did not exit by itself
  std::string out, err;
};

// Starts the player headless on `data`, waits until `ready()` (checked every 10 ms for at most a
// minute), sends `signal`, and waits for the player to end (killing it after half a minute).
Signalled SignalPlayer(const std::string& work, const std::vector<std::string>& args, int signal,
                       const std::function<bool(const std::string& err)>& ready) {
  const std::string outPath = work + "/out", errPath = work + "/err";
  fs::remove(outPath);  // nothing of an earlier run may look ready
  fs::remove(errPath);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("FX_DEBUG", "1", 1);  // the debug channel: a line before each init
    std::vector<std::string> copies = args;
    std::string program = PLAYER_PROGRAM;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Signalled r;
  int wstatus = 0;
  bool ended = false;
  for (int i = 0; i < 6000 && !ready(fxtest::ReadFile(errPath)); ++i) {
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      ended = true;  // ended before it was ready: the test fails on what it printed
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(pid, signal);
    for (int i = 0; i < 3000 && !ended; ++i) {
      ended = waitpid(pid, &wstatus, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      wstatus = -1;
    }
  }
  if (wstatus != -1 && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  r.out = fxtest::ReadFile(outPath);
  r.err = fxtest::ReadFile(errPath);
  return r;
}

class QuitSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ =
        playertest::FreshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    data_ = work_ + "/data";
  }
  std::string work_, data_;
};

TEST_F(QuitSignals, WhileLoadingTheDocument) {
  // Many elements, so that loading lasts: each init writes a line before it runs (debug channel).
  std::string document = "<demo>\n";
  for (int i = 0; i < 20000; ++i)
    document += "  <effect type=\"timeclear\" name=\"c" + std::to_string(i) + "\"/>\n";
  document += "</demo>\n";
  playertest::MakeDataDirectory(data_, {{"demo.qap", document}});
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    const Signalled r = SignalPlayer(
        work_, {"--headless", "--data", data_, "--size", "32x24", "--frames", "100000"}, signal,
        [](const std::string& err) { return err.find("about to call init") != std::string::npos; });
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    // It ended at once, not after loading the rest (the signal came right after the first init).
    size_t inits = 0;
    for (size_t at = 0; (at = r.err.find("about to call init", at)) != std::string::npos; ++at)
      ++inits;
    EXPECT_LT(inits, 20000u);
  }
}

TEST_F(QuitSignals, WhilePlayingACapture) {
  playertest::MakeDataDirectory(data_, {{"demo.qap", playertest::TimeClearDocument()}});
  const std::string frames = work_ + "/frames";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    fs::remove_all(frames);
    const Signalled r = SignalPlayer(
        work_,
        {"--headless", "--data", data_, "--size", "32x24", "--fps", "25", "--frames", "1000000",
         "--capture", frames},
        signal, [&](const std::string&) { return fs::exists(frames + "/frame_00002.png"); });
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_NE(r.out.find("player: frames written to"), std::string::npos) << r.out.substr(0, 2000);
  }
}

}  // namespace
