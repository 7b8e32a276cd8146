#include "video_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace player {

namespace {

constexpr const char* kMissingFfmpeg =
    "--video needs the ffmpeg program, which is not installed: install the Debian package 'ffmpeg' "
    "(apt-get install ffmpeg)";

bool WriteAll(int fd, const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool YuvContainer(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mp4" || ext == ".m4v" || ext == ".mov" || ext == ".mkv";
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= dirs.size()) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    from = to + 1;
  }
  return {};
}

std::vector<std::string> VideoArguments(const std::string& file, int width, int height, int fps,
                                        bool sound) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // Both inputs are raw with their formats given, so ffmpeg need not look ahead into them. The
  // video encoder does hold back dozens of frames (its look-ahead) before it writes any, and
  // ffmpeg reads no further sound meanwhile: the sound input's queue must take the sound of those
  // frames, or the player, waiting to hand over sound, and ffmpeg, waiting for the next frame,
  // would both stop. 4096 packets of 1024 samples hold 95 seconds.
  std::vector<std::string> args = {"ffmpeg",
                                   "-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-probesize",
                                   "32",
                                   "-analyzeduration",
                                   "0",
                                   "-f",
                                   "rawvideo",
                                   "-pixel_format",
                                   "rgb24",
                                   "-video_size",
                                   size,
                                   "-framerate",
                                   std::to_string(fps),
                                   "-i",
                                   "pipe:0",
                                   "-probesize",
                                   "32",
                                   "-analyzeduration",
                                   "0",
                                   "-thread_queue_size",
                                   "4096",
                                   "-f",
                                   "s16le",
                                   "-ar",
                                   "44100",
                                   "-ac",
                                   "2",
                                   "-i",
                                   "pipe:3",
                                   "-map",
                                   "0:v",
                                   "-map",
                                   "1:a"};
  if (!sound) {
    // Only the pictures: the second input and its mapping go.
    const auto second = std::find(args.begin() + 12, args.end(), std::string("-probesize"));
    args.erase(second, args.end());
    args.insert(args.end(), {"-map", "0:v"});
  }
  if (YuvContainer(file)) {
    // The usual players want 4:2:0 pictures, which need even sides.
    args.insert(args.end(),
                {"-vf", "vflip,scale=trunc(iw/2)*2:trunc(ih/2)*2", "-pix_fmt", "yuv420p"});
  } else {
    args.insert(args.end(), {"-vf", "vflip"});
  }
  args.push_back("file:" + file);
  return args;
}

VideoPipe::~VideoPipe() {
  if (child_ > 0) finish();
}

std::string VideoPipe::start(const std::string& file, int width, int height, int fps, bool sound) {
  const std::string program = FindProgram("ffmpeg");
  if (program.empty()) return kMissingFfmpeg;
  file_ = file;
  int video[2], soundPipe[2];
  if (::pipe2(video, O_CLOEXEC) != 0)
    return std::string("--video: cannot make a pipe: ") + std::strerror(errno);
  if (::pipe2(soundPipe, O_CLOEXEC) != 0) {
    ::close(video[0]), ::close(video[1]);
    return std::string("--video: cannot make a pipe: ") + std::strerror(errno);
  }
  // The sound's read end becomes descriptor 3 in the child; keep it clear of 0..3 here so that
  // the duplication really happens (and clears close-on-exec).
  const int soundRead = ::fcntl(soundPipe[0], F_DUPFD_CLOEXEC, 10);
  ::close(soundPipe[0]);

  const std::vector<std::string> args = VideoArguments(file, width, height, fps, sound);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, video[0], 0);
  posix_spawn_file_actions_adddup2(&actions, soundRead, 3);
  const int err = posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(video[0]);
  ::close(soundRead);
  if (err != 0) {
    child_ = -1;
    ::close(video[1]), ::close(soundPipe[1]);
    return "--video: cannot start " + program + ": " + std::strerror(err);
  }
  video_ = video[1];
  sound_ = soundPipe[1];
  if (!sound) {
    ::close(sound_);
    sound_ = -1;
  }
  // A write to a program that has quit must come back as an error, not end the player.
  ::signal(SIGPIPE, SIG_IGN);
  return {};
}

std::string VideoPipe::writeSound(const int16_t* samples, size_t frames) {
  if (sound_ < 0 || WriteAll(sound_, samples, frames * 2 * sizeof(int16_t))) return {};
  return "--video: ffmpeg stopped reading the sound for " + file_ + " (see its message above)";
}

std::string VideoPipe::writeFrame(const uint8_t* rgb, size_t bytes) {
  if (video_ < 0 || WriteAll(video_, rgb, bytes)) return {};
  return "--video: ffmpeg stopped reading the frames for " + file_ + " (see its message above)";
}

std::string VideoPipe::finish() {
  if (video_ >= 0) ::close(video_);
  if (sound_ >= 0) ::close(sound_);
  video_ = sound_ = -1;
  if (child_ <= 0) return {};
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return "--video: ffmpeg could not make " + file_ + " (exit status " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
}

}  // namespace player
