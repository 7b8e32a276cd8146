/*
 * Runs the player as a child process, builds the data it plays and decodes the pictures it writes.
 * A test normally makes an empty directory, packs its documents into an archive there, runs the
 * program and then reads times or pixels from the captured PNG files. The stb image code is
 * compiled into this file as static functions, so it cannot clash with another copy in the same
 * program.
 */
#include "player_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "libs/archive/archive_writer.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace playertest {

// The child's output goes to files and not pipes: the parent only polls, and a full pipe that
// nobody empties would block a talkative child until the time-out.
RunResult RunPlayer(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& environment, int timeoutSeconds) {
  // The process id keeps test programs running side by side apart. Calls within one process share
  // the directory, so they must run one after another.
  const std::string dir = fs::temp_directory_path() / ("player-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string outPath = dir + "/out", errPath = dir + "/err";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(err, 2);
    dup2(none, 0);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // Comes after the removals, so a test can still pass its own DISPLAY or SDL_VIDEODRIVER.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    std::string program = PLAYER_PROGRAM;
    argv.push_back(program.data());
    // execv wants writable strings. The copies must not grow once argv points into them.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers inherited
    // from the test program.
    _exit(127);
  }
  RunResult r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int wstatus = 0;
  while (true) {
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise stay behind as a zombie.
      waitpid(pid, &wstatus, 0);
      r.err = "(killed after " + std::to_string(timeoutSeconds) + " s)\n";
      // Marks the time-out, so that status keeps its default of -1, as it does after death by a
      // signal.
      wstatus = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (wstatus != -1 && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  r.out = fxtest::ReadFile(outPath);
  // Appends, so the note about the kill stays in front of the child's own text.
  r.err += fxtest::ReadFile(errPath);
  fs::remove_all(dir);
  return r;
}

std::string FreshDirectory(const std::string& name) {
  const fs::path dir = fs::path(FX_BUILD_DIR) / "tests" / "player" / "work" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

void MakeDataDirectory(const std::string& dir, const std::map<std::string, std::string>& files,
                       bool withPlugins) {
  fs::create_directories(dir);
  const fs::path sources = fs::path(dir) / "sources";
  fs::create_directories(sources);
  std::vector<kvarn::PackSource> pack;
  int n = 0;
  for (const auto& [name, bytes] : files) {
    // Numbered names on disk, so an archive name may contain directories without any being made
    // here.
    const std::string path = (sources / ("file" + std::to_string(n++))).string();
    std::ofstream(path, std::ios::binary) << bytes;
    pack.push_back({name, path});
  }
  std::string error;
  if (!kvarn::WriteArchive((fs::path(dir) / "data.dat").string(), pack, 3, error))
    throw std::runtime_error("test archive: " + error);
  fs::remove_all(sources);  // only the archive may serve the files
  // Throws if effects already exists, so the directory has to be a fresh one.
  if (withPlugins) fs::create_directory_symlink(PLAYER_TEST_PLUGIN_DIR, fs::path(dir) / "effects");
}

std::string TimeClearDocument() {
  return "<demo>\n  <effect type=\"timeclear\" name=\"clock\"/>\n</demo>\n";
}

double ShownTimeOfPng(const std::string& path, int* width, int* height) {
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!pixels) return std::nan("");
  if (width) *width = w;
  if (height) *height = h;
  // The middle pixel: in a 32x24 picture that is row 12, column 16, at byte (12 * 32 + 16) * 3 =
  // 1200.
  const unsigned char* p = pixels + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
  // Red is the lowest byte of milliseconds plus 1000000. For 2.04 s the code is 1002040, stored as
  // red 56, green 74, blue 15.
  const long code = p[0] + 256L * p[1] + 65536L * p[2];
  stbi_image_free(pixels);
  return static_cast<double>(code - 1000000) / 1000.0;
}

std::vector<uint8_t> ReadPngRgb(const std::string& path, int* width, int* height) {
  int w = 0, h = 0, channels = 0;
  // The last argument makes stb deliver three channels whatever the file holds.
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!pixels) return {};
  std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(w) * h * 3);
  stbi_image_free(pixels);
  *width = w;
  *height = h;
  return rgb;
}

std::string QuadrantJpeg(int width, int height, const uint8_t colours[4][3]) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Quadrant index: x = 40, y = 10 in a 64x64 picture gives 0 + 1 = 1, top right.
      const int q = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
      for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = colours[q][c];
    }
  std::string out;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        // stb hands over the file in pieces, so each one is appended.
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
      },
      &out, width, height, 3, rgb.data(), 95);
  return out;
}

}  // namespace playertest
