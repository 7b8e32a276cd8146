// The sound layer's cost: mixing two streams as the device pulls them (an MP3 and a WAV, in
// blocks of 1024 frames), as a share of the time played; and rendering the whole 180-second
// soundtrack of the demo offline in capture-sized steps (1764 frames: one frame at 25 per second).
//
//   build/bin/sound_bench
// "cpu_per_played_s" is the mixing time per second of sound: 0.01 is 1% of one core.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/soundtrack/mp3_encoder.h"
#include "platform/sound/sound.h"

namespace {

// A 20-second 44100 Hz stereo chord, as an MP3 and as a 16-bit WAV, made once.
struct Files {
  std::string mp3, wav;
  Files() {
    const std::string dir = std::filesystem::temp_directory_path() / "fxsound-bench";
    std::filesystem::create_directories(dir);
    mp3 = dir + "/chord.mp3";
    wav = dir + "/chord.wav";
    const size_t frames = 20 * 44100;
    std::vector<int16_t> pcm(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / 44100.0;
      const double v = 0.2 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t) +
                              std::sin(2 * M_PI * 329.6 * t));
      pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    soundtrack::EncodeMp3(pcm.data(), frames, 2, 44100, 192, bytes, error);
    std::FILE* f = std::fopen(mp3.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    SF_INFO info{44100 * 0, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
    SNDFILE* w = sf_open(wav.c_str(), SFM_WRITE, &info);
    sf_writef_short(w, pcm.data(), static_cast<sf_count_t>(frames));
    sf_close(w);
  }
};

const Files& SharedFiles() {
  static Files f;
  return f;
}

void BM_MixTwoStreams(benchmark::State& state) {
  fxs_set_output(FXS_OUTPUT_NONE);
  FxsStream* a = fxs_stream_open(SharedFiles().mp3.c_str());
  FxsStream* b = fxs_stream_open(SharedFiles().wav.c_str());
  fxs_channel_set_volume(fxs_stream_play(a), 200);
  fxs_channel_set_volume(fxs_stream_play(b), 120);
  std::vector<int16_t> out(2 * 1024);
  int64_t frames = 0;
  for (auto _ : state) {
    fxs_mix(out.data(), 1024);
    frames += 1024;
    if (fxs_stream_position(a) >= 19 * 44100) {  // keep both streams playing
      fxs_stream_set_time(a, 0);
      fxs_stream_set_time(b, 0);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cpu_per_played_s"] =
      benchmark::Counter(static_cast<double>(frames) / 44100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fxs_stream_close(a);
  fxs_stream_close(b);
}
BENCHMARK(BM_MixTwoStreams);

void BM_RenderSoundtrackOffline(benchmark::State& state) {
  fxs_set_output(FXS_OUTPUT_NONE);
  std::vector<int16_t> out(2 * 1764);
  for (auto _ : state) {
    FxsStream* s = fxs_stream_open(FX_SOUNDTRACK_MP3);
    if (!s) {
      state.SkipWithError("the soundtrack is not built");
      return;
    }
    fxs_stream_play(s);
    for (int k = 0; k < 180 * 25; ++k) fxs_mix(out.data(), 1764);
    benchmark::DoNotOptimize(out.data());
    fxs_stream_close(s);
  }
}
BENCHMARK(BM_RenderSoundtrackOffline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
