// mixer.h - the streams of the sound layer and the mix of them.
#ifndef PLATFORM_SOUND_MIXER_H
#define PLATFORM_SOUND_MIXER_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stereo_converter.h"

namespace fxsound {

// One opened stream: its file's bytes (the decoders read them in place), the converter, and what
// its channel plays at.
struct Stream {
  std::string name;
  std::unique_ptr<uint8_t, void (*)(void*)> bytes{nullptr, nullptr};  // with its own release
  std::unique_ptr<StereoConverter> reader;
  int channel = -1;
  bool playing = false;
  bool ended = false;            // the playable part is used up
  int64_t position = 0;          // frames at 44100 Hz from the start
  int volume = 255;              // 0..255
  int pan = -1;                  // -1 stereo, else 0..255
  float vu = 0.0f;               // peak of the last kLevelFrames frames mixed, 0..1
  std::array<float, 8> peaks{};  // peaks of the last 8 blocks of 256 frames (by absolute position)
};

// A channel's level covers the last 1793 to 2048 frames mixed (about 45 ms): the blocks of 256
// frames, counted from the first frame ever mixed, that the last 2048 frames touch. So the level
// depends only on how far the mix has gone, not on how it was pulled.
constexpr int kLevelFrames = 2048;
// How much of the mix stays readable for effects that show the sound (fxs_recent_mix).
constexpr int kRecentFrames = 2048;

// The streams by channel number, and the mix. Not thread-safe: the layer locks around it.
class Mixer {
 public:
  // Adds a stream and gives it the lowest free channel number. -> the channel.
  int add(std::unique_ptr<Stream> stream);
  // Removes the stream of that channel (nothing for an unknown one).
  void remove(int channel);
  // The stream playing on `channel`, or null.
  Stream* find(int channel) const;

  // Mixes `frames` frames of every playing stream into out (2 x frames samples) and moves them on.
  void mix(int16_t* out, int32_t frames);
  // The last `frames` frames mixed (at most kRecentFrames), left and right averaged, -1..1,
  // oldest first; frames before the first mix are 0. -> frames written.
  int32_t recent(float* out, int32_t frames) const;

 private:
  std::vector<std::unique_ptr<Stream>> channels_;
  std::vector<float> sum_, part_;
  int64_t mixed_ = 0;  // frames mixed since the start
  std::vector<float> recent_;  // the last kRecentFrames frames of the mix, by position modulo
};

// Left and right gains of a channel at volume 0..255 and pan -1 or 0..255.
void ChannelGains(int volume, int pan, float& left, float& right);

}  // namespace fxsound
#endif
