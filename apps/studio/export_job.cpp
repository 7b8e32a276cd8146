// Making a video through the player; see export_job.h.
#include "export_job.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace studio {

namespace fs = std::filesystem;

// Splits at the first 'x': "640x480" gives 640 and 480. The outputs may already be written when
// the result is false.
bool ParseExportSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    size_t used = 0;
    width = std::stoi(text.substr(0, x), &used);
    // stoi stops at the first character that is no digit, so the count used must cover the whole
    // part: "64ax480" uses 2 of 3 characters and is refused.
    if (used != x) return false;
    height = std::stoi(text.substr(x + 1), &used);
    if (used != text.size() - x - 1) return false;
  } catch (...) {
    // stoi throws when there are no digits or the number does not fit an int.
    return false;
  }
  return width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
}

bool CheckExportSettings(const ExportSettings& s, std::string& error) {
  if (s.file.empty())
    error = "no file to write the video to";
  else if (!std::isfinite(s.from) || !std::isfinite(s.to) || s.from < 0 || s.to <= s.from)
    error = "the export must end after it starts (from " + std::to_string(s.from) + " to " +
            std::to_string(s.to) + ")";
  else if (s.fps < 1 || s.fps > 1000)
    error = "frame rate " + std::to_string(s.fps) + " is not between 1 and 1000";
  else if (s.width < 16 || s.height < 16 || s.width > 8192 || s.height > 8192)
    error = "size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
            " is not 16 to 8192 pixels a side";
  else
    return true;
  return false;
}

ExportJob::~ExportJob() {
  // The callbacks are dropped first, because cancel() ends in finish(), which would otherwise
  // report to an owner that may be going away too.
  if (pid_ > 0) {
    onFinished = nullptr;
    onProgress = nullptr;
    cancel();
  }
  cleanUp();
}

bool ExportJob::start(const std::string& playerProgram, const std::string& dataDirectory,
                      const std::string& pluginDirectory, const std::string& documentText,
                      const ExportSettings& settings, std::string& error) {
  if (pid_ > 0) {
    error = "an export is running";
    return false;
  }
  if (!CheckExportSettings(settings, error)) return false;
  if (access(playerProgram.c_str(), X_OK) != 0) {
    error = "cannot run the player " + playerProgram + " that makes videos";
    return false;
  }
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "studio-export-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) {
    error = "cannot make a directory for the export: " + pattern;
    return false;
  }
  directory_ = pattern;
  // The data directory as the player will see it: the studio's, with this document.
  for (const auto& entry : fs::directory_iterator(dataDirectory, ec)) {
    const std::string name = entry.path().filename().string();
    // These two names are left free for the edited document and the plug-in link made below.
    if (name == "demo.qap" || name == "effects") continue;
    fs::create_symlink(entry.path(), fs::path(directory_) / name, ec);
  }
  fs::create_directory_symlink(pluginDirectory, fs::path(directory_) / "effects", ec);
  std::ofstream(fs::path(directory_) / "demo.qap", std::ios::binary) << documentText;
  // The player prints its clock about 200 times over the export.
  const long frames = long(std::ceil((settings.to - settings.from) * settings.fps));
  // 60 seconds at 25 fps are 1500 frames, so a line every 7 frames, 215 in all. The minimum of 1
  // keeps the loop below moving when there are fewer than 200 frames.
  const long every = std::max(1L, frames / 200);
  {
    std::ofstream script(fs::path(directory_) / "progress.script");
    for (long k = 0; k < frames; k += every) script << k << " print time\n";
  }
  // The player runs with the private directory as its working directory, so a relative path would
  // end up in there and be deleted with it.
  const std::string target = fs::absolute(settings.file, ec).string();
  // The player writes a hidden file beside the target, renamed to it once complete: a video
  // under its name is always a whole one. The extension stays, as it chooses the format.
  const fs::path t(target);
  // "/v/clip.mp4" gives "/v/.clip.partial.mp4". Being in the same directory lets finish() put it
  // in place with a plain rename.
  partial_ =
      (t.parent_path() / ("." + t.stem().string() + ".partial" + t.extension().string())).string();
  fs::remove(partial_, ec);
  char number[64];
  auto seconds = [&](double s) {
    std::snprintf(number, sizeof number, "%.6f", s);
    return std::string(number);
  };
  // The arguments go to the program as they are, without a shell, so spaces in paths need no
  // quoting. --seconds takes the end time, not the length.
  const std::vector<std::string> argv = {
      playerProgram, "--headless",
      "--data",      directory_,
      "--size",      std::to_string(settings.width) + "x" + std::to_string(settings.height),
      "--start",     seconds(settings.from),
      "--seconds",   seconds(settings.to),
      "--fps",       std::to_string(settings.fps),
      "--video",     partial_,
      "--script",    (fs::path(directory_) / "progress.script").string()};
  try {
    // Without DO_NOT_REAP_CHILD GLib would collect the child itself, and neither the child watch
    // nor cancel() could get its exit status.
    Glib::spawn_async_with_pipes(directory_, argv, Glib::SPAWN_DO_NOT_REAP_CHILD,
                                 Glib::SlotSpawnChildSetup(), &pid_, nullptr, &out_, &err_);
  } catch (const Glib::Error& e) {
    error = "cannot start the player: " + e.what();
    cleanUp();
    return false;
  }
  settings_ = settings;
  settings_.file = target;
  progress_ = 0;
  cancelled_ = false;
  started_ = g_get_monotonic_time();
  outBuffer_.clear();
  errText_.clear();
  // Non-blocking reads let the loops drain a pipe and return when it is empty; otherwise they
  // would hold up the main loop until the player wrote more.
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
  outWatch_ = Glib::signal_io().connect(
      [this](Glib::IOCondition) {
        readOutput();
        return out_ >= 0;
      },
      out_, Glib::IO_IN | Glib::IO_HUP);
  errWatch_ = Glib::signal_io().connect(
      [this](Glib::IOCondition) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(err_, buffer, sizeof buffer)) > 0) {
          errText_.append(buffer, size_t(n));
          // Only the end is kept, since finish() reports just the last line.
          if (errText_.size() > 65536) errText_.erase(0, errText_.size() - 65536);
        }
        // 0 is the end of the stream and drops the watch; -1, as for an empty pipe, keeps it.
        return n != 0;
      },
      err_, Glib::IO_IN | Glib::IO_HUP);
  watch_ = Glib::signal_child_watch().connect([this](GPid, int status) { finish(status); }, pid_);
  return true;
}

void ExportJob::readOutput() {
  char buffer[4096];
  ssize_t n;
  while ((n = read(out_, buffer, sizeof buffer)) > 0) outBuffer_.append(buffer, size_t(n));
  size_t nl;
  // Handles whole lines only; a line cut off by the read waits in outBuffer_ for its rest.
  while ((nl = outBuffer_.find('\n')) != std::string::npos) {
    const std::string line = outBuffer_.substr(0, nl);
    outBuffer_.erase(0, nl + 1);
    if (line.rfind("time: ", 0) != 0) continue;
    const double t = std::atof(line.c_str() + 6);
    // The clock runs in document time: exporting 10 to 20, "time: 12.5" is 0.25. The clamp covers
    // clock values outside the range.
    progress_ = std::clamp((t - settings_.from) / (settings_.to - settings_.from), 0.0, 1.0);
    const double elapsed = double(g_get_monotonic_time() - started_) * 1e-6;
    // Assumes the rest goes at the average speed so far: 5 seconds spent at 0.25 leave 5 * 0.75 /
    // 0.25 = 15. Up to 2% the estimate is withheld as -1.
    const double left = progress_ > 0.02 ? elapsed * (1 - progress_) / progress_ : -1;
    if (onProgress) onProgress(progress_, left);
  }
}

// Blocks the caller until the player is gone: up to about a second of polling (50 times 20 ms),
// then SIGKILL, which a process cannot catch.
void ExportJob::cancel() {
  if (pid_ <= 0) return;
  // Set before finish() runs, so that a player that still exits with 0 counts as cancelled and its
  // video is not put in place.
  cancelled_ = true;
  kill(pid_, SIGTERM);
  // The player leaves at once on SIGTERM; one that does not is stopped outright.
  for (int i = 0; i < 50; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      finish(status);
      return;
    }
    g_usleep(20000);
  }
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  finish(status);
}

// Reached from the child watch or from cancel(), whichever collects the player first; the pid_
// test makes a second call do nothing.
void ExportJob::finish(int status) {
  if (pid_ <= 0) return;
  watch_.disconnect();
  // Takes in output still waiting in the pipe before cleanUp() closes it.
  if (out_ >= 0) readOutput();
  g_spawn_close_pid(pid_);
  pid_ = 0;
  std::string message;
  // A player ended by a signal has no exit code and counts as failed.
  bool ok = !cancelled_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (cancelled_) {
    message = "cancelled";
  } else if (!ok) {
    // The player's last line of complaint says why.
    std::string text = errText_;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t nl = text.rfind('\n');
    message = text.empty() ? "the player ended with status " + std::to_string(WEXITSTATUS(status))
                           : text.substr(nl == std::string::npos ? 0 : nl + 1);
  } else {
    message = settings_.file;
  }
  std::error_code ec;
  if (ok) {
    // Replaces an existing file of that name in one step; until here it has not been touched.
    fs::rename(partial_, settings_.file, ec);
    if (ec) {
      ok = false;
      message = "cannot rename " + partial_ + " to " + settings_.file + ": " + ec.message();
    }
  }
  // Also covers a failed rename, which has set ok to false.
  if (!ok) fs::remove(partial_, ec);
  cleanUp();
  progress_ = ok ? 1 : progress_;
  // Comes last, with pid_ at 0 and the directory gone, so running() is already false for the
  // callback.
  if (onFinished) onFinished(ok, message);
}

// Can be called repeatedly: descriptors go back to -1 and the directory name is emptied. The
// watches go before the descriptors close, so that the main loop does not poll closed ones.
void ExportJob::cleanUp() {
  outWatch_.disconnect();
  errWatch_.disconnect();
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
  out_ = err_ = -1;
  if (!directory_.empty()) {
    std::error_code ec;
    // Removes the symbolic links themselves, not the studio's data and plug-ins they point to.
    fs::remove_all(directory_, ec);
    directory_.clear();
  }
}

}  // namespace studio
