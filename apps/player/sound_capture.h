// sound_capture.h - the player's side of the sound: keeping the mix moving when no sound device
// pulls it, and capturing it with the frames (DIR/soundtrack.wav, and --video through ffmpeg).
#ifndef APPS_PLAYER_SOUND_CAPTURE_H
#define APPS_PLAYER_SOUND_CAPTURE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "video_pipe.h"

namespace player {

// The first sample after frame k of a capture at `fps` frames a second: frame k covers the
// samples k * 44100 / fps up to (k + 1) * 44100 / fps (rounded down), so that N frames hold
// exactly N * 44100 / fps samples however the division falls.
int64_t CaptureSampleEnd(long frame, int fps);

// A 16-bit stereo 44100 Hz WAV file written as it goes; the sizes in its header are filled in on
// close.
class WavWriter {
 public:
  ~WavWriter();
  // -> empty, or a message naming the file.
  std::string open(const std::string& path);
  std::string write(const int16_t* samples, size_t frames);
  std::string close();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
};

class SoundCapture {
 public:
  // soundtrackPath: where to write the captured mix (empty: nowhere); videoFile: the --video file
  // (empty: none); fps: the fixed frame rate (0 under real time).
  // videoSound false: the video gets no sound track.
  SoundCapture(std::string soundtrackPath, std::string videoFile, int fps, bool videoSound = true);

  // Opens the soundtrack and starts ffmpeg. -> empty, or a message.
  std::string start(int width, int height);

  // After frame k is drawn (still in the back buffer) at `elapsed` seconds since the loop began:
  // when no device pulls the mix, pulls it up to the frame's end (under a fixed rate the exact
  // span above, else the elapsed time) and hands it with the frame to the soundtrack and the
  // video. -> empty, or a message.
  // `keep` false (a frame drawn only for the state of the frames after it): the mix moves on but
  // neither the sound nor the picture is handed over.
  std::string afterFrame(long frame, double elapsed, int width, int height, bool keep = true);

  // The mix counts as pulled up to `sample` (the end of the frame before the first one drawn,
  // when a run starts at a later frame): the first frame pulls only its own span.
  // The mixer's own count is brought to the same place within its level windows (by mixing
  // silence while nothing plays yet), so that levels come out as in one pass.
  void skipTo(int64_t sample);

  // Closes the soundtrack and waits for ffmpeg. -> empty, or a message.
  std::string finish();

 private:
  std::string pull(int64_t upTo, bool keep);

  std::string soundtrackPath_, videoFile_;
  int fps_;
  bool videoSound_;
  int64_t pulled_ = 0;  // samples mixed so far
  WavWriter wav_;
  VideoPipe video_;
  std::vector<int16_t> samples_;
  std::vector<uint8_t> pixels_;
};

}  // namespace player
#endif
