// video_pipe.h - a video file made by the ffmpeg program from frames and sound the player pipes
// into it: raw RGB frames on its standard input, 16-bit stereo sound at 44100 Hz on descriptor 3.
#ifndef APPS_PLAYER_VIDEO_PIPE_H
#define APPS_PLAYER_VIDEO_PIPE_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace player {

// The path of the program `name` found in PATH, or empty when there is none.
std::string FindProgram(const std::string& name);

// The argument vector for ffmpeg (program name first). The file is passed as "file:" + its
// absolute path, so that no name can be taken for an option or another protocol; the container
// and codecs follow its extension (MP4: H.264 and AAC). Frames arrive bottom row first.
// With `sound` false the video has no sound track and ffmpeg reads no descriptor 3.
std::vector<std::string> VideoArguments(const std::string& file, int width, int height, int fps,
                                        bool sound = true);

class VideoPipe {
 public:
  VideoPipe() = default;
  ~VideoPipe();  // a pipe not finished is closed and its program waited for
  VideoPipe(const VideoPipe&) = delete;
  VideoPipe& operator=(const VideoPipe&) = delete;

  // Starts ffmpeg for `file` (an absolute path). -> empty, or a message: ffmpeg is not installed
  // (naming the Debian package), or it could not start.
  // With `sound` false the video has no sound track and writeSound does nothing.
  std::string start(const std::string& file, int width, int height, int fps, bool sound = true);

  // Hands over the sound of one frame (interleaved stereo) and then its picture (width x height
  // RGB, bottom row first). -> empty, or a message when ffmpeg stopped reading.
  std::string writeSound(const int16_t* samples, size_t frames);
  std::string writeFrame(const uint8_t* rgb, size_t bytes);

  // Ends both streams and waits for ffmpeg. -> empty, or a message when it failed.
  std::string finish();

 private:
  std::string file_;
  pid_t child_ = -1;
  int video_ = -1, sound_ = -1;  // the write ends
};

}  // namespace player
#endif
