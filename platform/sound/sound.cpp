// The sound layer's C interface: process-wide state, the device, and the calls on streams.
//
// Design: decoding and mixing are the layer's own (mixer.cpp); a device, when one plays, is only
// a consumer that pulls blocks of the mix from its own thread. One mutex guards the mixer, so the
// calls of the render thread and the device's pulls never see a stream half changed.
#include "sound.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "libs/violib/violib.h"
#include "mixer.h"

struct FxsStream {
  int channel;
};

namespace {

using fxsound::Mixer;
using fxsound::Stream;

struct Layer {
  std::mutex mutex;
  Mixer mixer;
  FxsOutput output = FXS_OUTPUT_DEVICE;
  bool setUp = false;
  SDL_AudioDeviceID device = 0;
};

Layer& SharedLayer() {
  static Layer* l = new Layer();  // never destroyed: a device thread may still pull at exit
  return *l;
}

void PullForDevice(void*, Uint8* bytes, int length) {
  Layer& l = SharedLayer();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.mixer.mix(reinterpret_cast<int16_t*>(bytes),
              length / static_cast<int>(sizeof(int16_t) * FXS_CHANNELS));
}

bool OpenDevice(Layer& l) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sound: no sound device (%s); the music goes on silently\n",
                 SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = FXS_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = FXS_CHANNELS;
  want.samples = 1024;
  want.callback = PullForDevice;
  l.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (l.device == 0) {
    std::fprintf(stderr, "sound: no sound device (%s); the music goes on silently\n",
                 SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(l.device, 0);
  return true;
}

// Runs f(stream) under the lock when the channel has a stream. -> f's result, or `otherwise`.
template <typename F, typename R>
R WithChannel(int channel, R otherwise, F f) {
  Layer& l = SharedLayer();
  std::lock_guard<std::mutex> lock(l.mutex);
  Stream* s = l.mixer.find(channel);
  return s ? f(*s) : otherwise;
}

}  // namespace

extern "C" {

FXS_API float fxs_version(void) { return 1.0f; }

FXS_API void fxs_set_output(FxsOutput output) {
  Layer& l = SharedLayer();
  std::lock_guard<std::mutex> lock(l.mutex);
  if (!l.setUp && (output == FXS_OUTPUT_DEVICE || output == FXS_OUTPUT_NONE)) l.output = output;
}

FXS_API int fxs_setup(void) {
  Layer& l = SharedLayer();
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.setUp) return 1;
    l.setUp = true;
    if (l.output != FXS_OUTPUT_DEVICE) return 1;
  }
  OpenDevice(l);  // the device's first pull takes the lock itself
  return 1;
}

FXS_API int fxs_device_active(void) { return SharedLayer().device != 0 ? 1 : 0; }

FXS_API int32_t fxs_mix(int16_t* out, int32_t frames) {
  if (!out || frames <= 0 || fxs_device_active()) return 0;
  Layer& l = SharedLayer();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.mixer.mix(out, frames);
  return frames;
}

FXS_API int32_t fxs_recent_mix(float* out, int32_t frames) {
  if (!out || frames <= 0) return 0;
  Layer& l = SharedLayer();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.mixer.recent(out, frames);
}

FXS_API FxsStream* fxs_stream_open(const char* name) {
  if (!name) name = "";
  void* bytes = nullptr;
  size_t size = 0;
  // Refused by its size before anything is read: a file named .mp3 can be anything.
  if (!vio_load_at_most(name, FXS_MAX_FILE_BYTES, &bytes, &size)) {
    std::fprintf(stderr, "sound: %s: cannot read the file: %s\n", name, vio_error());
    return nullptr;
  }
  auto stream = std::make_unique<Stream>();
  stream->name = name;
  stream->bytes = {static_cast<uint8_t*>(bytes), vio_free};  // the decoders read the block in place
  std::string error;
  auto decoder = fxsound::OpenDecoder(stream->bytes.get(), size, name, error);
  if (decoder) stream->reader = fxsound::StereoConverter::create(std::move(decoder), error);
  if (!stream->reader) {
    std::fprintf(stderr, "sound: %s: %s\n", name, error.c_str());
    return nullptr;
  }
  Layer& l = SharedLayer();
  std::lock_guard<std::mutex> lock(l.mutex);
  return new FxsStream{l.mixer.add(std::move(stream))};
}

FXS_API int fxs_stream_play(FxsStream* stream) {
  if (!stream) return -1;
  return WithChannel(stream->channel, -1, [](Stream& s) {
    s.playing = true;
    return s.channel;
  });
}

FXS_API int fxs_stream_stop(FxsStream* stream) {
  if (!stream) return 0;
  return WithChannel(stream->channel, 0, [](Stream& s) {
    s.playing = false;
    s.vu = 0.0f;
    s.peaks.fill(0.0f);
    s.reader->seek(0);
    s.position = 0;
    s.ended = false;
    return 1;
  });
}

FXS_API int fxs_stream_set_time(FxsStream* stream, int64_t milliseconds) {
  if (!stream) return 0;
  return WithChannel(stream->channel, 0, [milliseconds](Stream& s) {
    // Clamped to about 3000 years, far past any stream, so the frame count cannot overflow.
    const int64_t ms = milliseconds < 0                    ? 0
                       : milliseconds > (int64_t{1} << 46) ? (int64_t{1} << 46)
                                                           : milliseconds;
    const int64_t frame = ms * FXS_RATE / 1000;
    s.reader->seek(frame);
    s.position = frame;
    s.ended = false;
    return 1;
  });
}

FXS_API int64_t fxs_stream_position(FxsStream* stream) {
  if (!stream) return -1;
  return WithChannel(stream->channel, int64_t{-1}, [](Stream& s) { return s.position; });
}

FXS_API void fxs_stream_close(FxsStream* stream) {
  if (!stream) return;
  {
    Layer& l = SharedLayer();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.mixer.remove(stream->channel);
  }
  delete stream;
}

FXS_API int fxs_channel_set_volume(int channel, int volume) {
  return WithChannel(channel, 0, [volume](Stream& s) {
    s.volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    return 1;
  });
}

FXS_API int fxs_channel_set_pan(int channel, int pan) {
  return WithChannel(channel, 0, [pan](Stream& s) {
    s.pan = pan == FXS_PAN_STEREO ? FXS_PAN_STEREO : pan < 0 ? 0 : pan > 255 ? 255 : pan;
    return 1;
  });
}

FXS_API float fxs_channel_vu(int channel) {
  return WithChannel(channel, 0.0f, [](Stream& s) { return s.playing ? s.vu : 0.0f; });
}

}  // extern "C"
