#include "streamplayer.h"

#include <climits>
#include <cmath>

#include "mainfx/properties.h"

namespace mainfx {

namespace {

namespace P = mainfx::props::mp3player;
namespace W = mainfx::props::wavplayer;
// One class serves both types: their shared inputs must sit at the same numbers.
static_assert(P::kMusic.index == W::kWav.index && P::kVolume.index == W::kVolume.index);

bool soundSetUp = false;  // process-wide: the layer is set up by the first player's init

// value truncated toward zero as a 32-bit integer; NaN gives 0, out-of-range values the nearest
// end.
int32_t TruncateToInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// value rounded to the nearest 32-bit integer, as TruncateToInt treats the ends.
int32_t RoundToInt(float value) { return TruncateToInt(std::nearbyint(value)); }

}  // namespace

StreamPlayer::~StreamPlayer() { fxs_stream_close(stream_); }

int32_t StreamPlayer::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  if (!soundSetUp) {
    fxs_setup();
    soundSetUp = true;
  }
  fxs_stream_close(stream_);
  const char* name = in(P::kMusic);
  stream_ = fxs_stream_open(name ? name : "");
  channel_ = -1;
  playing_ = false;
  ringIndex_ = 0;
  ring_.fill(0.0f);
  return 1;
}

int32_t StreamPlayer::render(float time, int32_t) {
  if (!playing_) {
    channel_ = fxs_stream_play(stream_);
    fxs_channel_set_pan(channel_, FXS_PAN_STEREO);
    playing_ = true;
    // Every start goes to the render's time (to the nearest millisecond, so that a frame's
    // time k / fps lands on the sample one pass from 0 would have reached where fps divides
    // 1000), also the first: a run that starts at a later frame hears what one from 0 would.
    fxs_stream_set_time(stream_, RoundToInt(time * 1000.0f));
    restartAtTime_ = false;
  }
  if (time - previousTime_ > 1.0f) fxs_stream_set_time(stream_, RoundToInt(time * 1000.0f));
  fxs_channel_set_volume(channel_, TruncateToInt(in(P::kVolume)*255.0f));
  if (inputValue(P::kVolsmooth) && outputValue(P::kVuvalue))
    out(P::kVuvalue, pushLevel(fxs_channel_vu(channel_), in(P::kVolsmooth)));
  previousTime_ = time;
  return 1;
}

float StreamPlayer::pushLevel(float vu, float volsmooth) {
  const double s = std::sin((1.0 - static_cast<double>(vu)) * M_PI);
  ring_[static_cast<size_t>(ringIndex_)] = static_cast<float>(s);
  ringIndex_ = (ringIndex_ + 1) % static_cast<int>(ring_.size());
  double sum = 0.0;
  for (float v : ring_) sum += v;
  const double level = s + static_cast<double>(volsmooth) * (sum * 0.03125);
  return std::isfinite(level) ? static_cast<float>(level) : 0.0f;
}

int32_t StreamPlayer::stateReach(FxStateReach* reach) {
  if (!inputValue(P::kVolsmooth) || !outputValue(P::kVuvalue)) {
    *reach =
        FxStateReach{FX_STATE_NONE, 0, nullptr};  // a wavplayer: no level, nothing on the picture
    return 1;
  }
  if (in(P::kVolsmooth) != 0.0f) return 0;
  *reach = FxStateReach{FX_STATE_SECONDS, 0.1, nullptr};
  return 1;
}

void StreamPlayer::message(int32_t code, int32_t) {
  if (code != FX_MESSAGE_STOP_STREAM) return;
  fxs_stream_stop(stream_);
  playing_ = false;
  restartAtTime_ = true;
}

}  // namespace mainfx
