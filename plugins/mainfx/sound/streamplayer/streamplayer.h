// "mp3player" and "wavplayer": play a music stream through the sound layer; "mp3player" also
// publishes a smoothed level of what it plays ("vuvalue"), for other effects to source.
#ifndef PLUGINS_MAINFX_SOUND_STREAMPLAYER_STREAMPLAYER_H
#define PLUGINS_MAINFX_SOUND_STREAMPLAYER_STREAMPLAYER_H

#include <array>

#include "platform/sound/sound.h"
#include "vintra/effectbase.h"

namespace mainfx {

// Both type names make this class; they differ only in their declared properties. Playing starts
// at the first render, so a player must sit where the engine renders it.
class StreamPlayer : public fx::EffectBase {
 public:
  // Closes the stream, so that a disposed player falls silent and leaves nothing in the mixer.
  ~StreamPlayer() override;

  // Sets the sound layer up (once per process) and opens the stream named by input 0 through the
  // file library. A stream that does not open leaves the player silent (the layer says why on
  // standard error); the level stays a finite number. Clears the level ring. -> 1.
  int32_t init(FxHostServices* hostServices) override;

  // Starts the stream when it is not playing, seeks on a forward jump of more than one second,
  // sets the channel volume (volume x 255, truncated) and, when "volsmooth" and "vuvalue" are
  // bound, publishes the level. -> 1.
  int32_t render(float time, int32_t unused) override;

  // 265 stops the stream and moves it back; the next render starts it again at that render's
  // time. Other codes do nothing.
  void message(int32_t code, int32_t parameter) override;

  // The level published from the channel's VU level `vu` (0..1), pushed into the ring of the last
  // 32 values: s = sin((1 - vu) * pi); vuvalue = s + volsmooth * (mean of the ring, s included).
  // A result that is not a finite number (a volsmooth of inf or NaN) publishes 0.
  float pushLevel(float vu, float volsmooth);

  // The level (mp3player) reads the mixer's peaks of the last 2048 samples and, with a
  // volsmooth, the ring of the last 32 levels: 0.1 s when volsmooth is 0, else the declared 34
  // renders. Without a level output (wavplayer) nothing it keeps shows.
  int32_t stateReach(FxStateReach* reach) override;

 private:
  FxsStream* stream_ = nullptr;
  int channel_ = -1;
  bool playing_ = false;
  bool restartAtTime_ = false;  // stopped by 265: the next start goes to the render's time
  float previousTime_ = 0.0f;
  std::array<float, 32> ring_{};
  int ringIndex_ = 0;
};

}  // namespace mainfx
#endif
