// The sound layer through its pull interface: formats, bad files, volume, pan, levels, seeking,
// two streams at once. No sound device is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <SDL.h>

#include "platform/sound/sound.h"
#include "sound_files.h"
#include "tests/support/resource_limits.h"

namespace {

using soundtest::Pull;
using soundtest::TempDir;

class SoundLayer : public ::testing::Test {
 protected:
  void SetUp() override { fxs_set_output(FXS_OUTPUT_NONE); }
  void TearDown() override {
    for (FxsStream* s : streams_) fxs_stream_close(s);
  }
  FxsStream* open(const std::string& path) {
    FxsStream* s = fxs_stream_open(path.c_str());
    if (s) streams_.push_back(s);
    return s;
  }
  // A 16-bit stereo WAV of a 440 Hz sine at `amplitude`.
  std::string tone(const std::string& name, double amplitude, double seconds = 0.5) {
    const std::string path = dir_.path(name);
    soundtest::WriteWav(path, 44100, 2, 16, soundtest::Sine(44100, 2, seconds, 440, amplitude));
    return path;
  }
  TempDir dir_;
  std::vector<FxsStream*> streams_;
};

// Every format and shape of file ends up as 44100 Hz stereo: same pitch, same level, same length.
TEST_F(SoundLayer, FormatsPlayAtTheMixRate) {
  struct Case {
    const char* name;
    int rate, channels, bits;  // bits 0: Ogg Vorbis, -1: MP3
    long lengthTolerance;      // frames
  } cases[] = {
      {"s16_stereo_44100.wav", 44100, 2, 16, 0},   {"u8_mono_22050.wav", 22050, 1, 8, 4},
      {"float_stereo_48000.wav", 48000, 2, 32, 4}, {"s16_mono_8000.wav", 8000, 1, 16, 8},
      {"vorbis_stereo_44100.ogg", 44100, 2, 0, 0}, {"mp3_stereo_44100.mp3", 44100, 2, -1, 0},
      {"mp3_mono_32000.mp3", 32000, 1, -1, 4},
  };
  const double seconds = 0.6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.path(c.name);
    const std::vector<float> samples = soundtest::Sine(c.rate, c.channels, seconds, 440, 0.5);
    if (c.bits > 0) soundtest::WriteWav(path, c.rate, c.channels, c.bits, samples);
    if (c.bits == 0) soundtest::WriteOgg(path, c.rate, c.channels, samples);
    if (c.bits < 0) soundtest::WriteMp3(path, c.rate, c.channels, samples);
    FxsStream* s = open(path);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(fxs_stream_play(s), 0);
    const std::vector<int16_t> mixed = Pull(static_cast<int32_t>(44100 * (seconds + 0.2)));
    EXPECT_NEAR(fxs_stream_position(s), std::lround(44100 * seconds), c.lengthTolerance);
    EXPECT_NEAR(soundtest::ZeroCrossingHz(mixed, 0), 440.0, 1.5);
    EXPECT_NEAR(soundtest::ZeroCrossingHz(mixed, 1), 440.0, 1.5);
    EXPECT_NEAR(soundtest::Peak(mixed, 0), 16384, 16384 * 0.06);
    EXPECT_NEAR(soundtest::Peak(mixed, 1), 16384, 16384 * 0.06);
    fxs_stream_close(s);
    streams_.pop_back();
  }
}

// A 5.1 WAV (front left, front right, centre, low-frequency, back left, back right) plays as
// stereo: each channel alone, at half scale, lands where a listener expects it and at its level
// (centre and surrounds -3 dB, the low-frequency channel nowhere), and the debug channel says so.
TEST_F(SoundLayer, SurroundFilesAreMixedDownToStereo) {
  const struct {
    int channel;
    int left, right;  // peaks of 16-bit samples
  } cases[] = {
      {0, 16384, 0}, {1, 0, 16384}, {2, 11585, 11585}, {3, 0, 0}, {4, 11585, 0}, {5, 0, 11585},
  };
  setenv("FX_DEBUG", "1", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    const std::vector<float> mono = soundtest::Sine(44100, 1, 0.3, 440, 0.5);
    std::vector<float> six(mono.size() * 6, 0.0f);
    for (size_t i = 0; i < mono.size(); ++i) six[i * 6 + size_t(c.channel)] = mono[i];
    const std::string path = dir_.path("surround" + std::to_string(c.channel) + ".wav");
    soundtest::WriteWav(path, 44100, 6, 16, six);
    testing::internal::CaptureStderr();
    FxsStream* s = open(path);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(said.find("6 channels mixed down to stereo"), std::string::npos) << said;
    ASSERT_GE(fxs_stream_play(s), 0);
    const std::vector<int16_t> mixed = Pull(44100 / 4);
    EXPECT_NEAR(soundtest::Peak(mixed, 0), c.left, 200);
    EXPECT_NEAR(soundtest::Peak(mixed, 1), c.right, 200);
    fxs_stream_close(s);
    streams_.pop_back();
  }
  unsetenv("FX_DEBUG");
}

// Bad files: refused with one line naming the file, or their playable part plays.
TEST_F(SoundLayer, BadFilesAreRefusedOrPlayTheirPlayablePart) {
  const std::string good = dir_.path("good.mp3");
  soundtest::WriteMp3(good, 44100, 2, soundtest::Sine(44100, 2, 1.0, 440, 0.5));
  std::vector<uint8_t> mp3 = soundtest::ReadBytes(good);
  mp3.resize(mp3.size() / 2);
  soundtest::WriteBytes(dir_.path("truncated.mp3"), mp3);

  std::vector<uint8_t> wav;
  soundtest::WriteWav(dir_.path("tmp.wav"), 44100, 2, 16,
                      soundtest::Sine(44100, 2, 0.25, 440, 0.5));
  wav = soundtest::ReadBytes(dir_.path("tmp.wav"));
  wav[40] = wav[41] = 0xFF;  // the data chunk claims far more than the file holds
  soundtest::WriteBytes(dir_.path("lying.wav"), wav);
  soundtest::WriteBytes(dir_.path("text.mp3"), std::vector<uint8_t>(3000, 'x'));
  soundtest::WriteBytes(dir_.path("text.wav"), {'h', 'e', 'l', 'l', 'o'});
  soundtest::WriteBytes(dir_.path("empty.wav"), {});
  soundtest::WriteWav(dir_.path("rate100.wav"), 100, 1, 16, soundtest::Sine(100, 1, 1.0, 10, 0.5));
  std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  soundtest::WriteBytes(dir_.path("header_only.wav"), riff);

  struct Case {
    const char* name;
    bool opens;
    long minFrames, maxFrames;  // of the playable part
  } cases[] = {
      {"missing.mp3", false, 0, 0},
      {"text.mp3", false, 0, 0},
      {"text.wav", false, 0, 0},
      {"empty.wav", false, 0, 0},
      {"rate100.wav", false, 0, 0},
      {"header_only.wav", false, 0, 0},
      {"truncated.mp3", true, 15000, 30000},
      {"lying.wav", true, 11025, 11025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.path(c.name);
    testing::internal::CaptureStderr();
    FxsStream* s = open(path);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(s != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_NE(said.find("sound: " + path + ": "), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      // A stream that did not open: every call is harmless.
      EXPECT_EQ(fxs_stream_play(s), -1);
      EXPECT_EQ(fxs_stream_set_time(s, 1000), 0);
      EXPECT_EQ(fxs_stream_stop(s), 0);
      EXPECT_EQ(fxs_channel_vu(-1), 0.0f);
      continue;
    }
    fxs_stream_play(s);
    Pull(44100);
    EXPECT_GE(fxs_stream_position(s), c.minFrames);
    EXPECT_LE(fxs_stream_position(s), c.maxFrames);
    fxs_stream_close(s);
    streams_.pop_back();
  }
}

// Hostile files cost what their bytes are worth: a file over the size cap is refused by its size
// before it is read, and a seek far past the end returns at once and plays silence, whatever the
// file. Run in a child under limits on processor time and memory, which end it if not.
TEST_F(SoundLayer, HostileFilesAreBoundedByTheirBytes) {
  const std::string big = dir_.path("big.mp3");
  { std::ofstream(big, std::ios::binary).put('x'); }
  std::filesystem::resize_file(big, FXS_MAX_FILE_BYTES + 1);  // sparse: costs no disk
  soundtest::WriteMp3(dir_.path("good.mp3"), 44100, 2, soundtest::Sine(44100, 2, 1.0, 440, 0.5));
  soundtest::WriteMp3(dir_.path("mono22050.mp3"), 22050, 1,
                      soundtest::Sine(22050, 1, 0.5, 440, 0.5));
  std::vector<uint8_t> truncated = soundtest::ReadBytes(dir_.path("mono22050.mp3"));
  truncated.resize(1198);
  soundtest::WriteBytes(dir_.path("cut22050.mp3"), truncated);
  std::vector<uint8_t>
      headers;  // 1,200 bytes of MPEG-2 layer III frame headers, 22.05 kHz mono, and nothing else
  for (int i = 0; i < 300; ++i) headers.insert(headers.end(), {0xFF, 0xF3, 0x48, 0xC4});
  soundtest::WriteBytes(dir_.path("headers.mp3"), headers);
  soundtest::WriteWav(dir_.path("s.wav"), 48000, 2, 16, soundtest::Sine(48000, 2, 0.5, 440, 0.5));

  const fxtest::LimitedRun r = fxtest::RunForked(
      [&] {
        FxsStream* s = fxs_stream_open(big.c_str());
        if (s) return 1;
        for (const char* name :
             {"good.mp3", "mono22050.mp3", "cut22050.mp3", "headers.mp3", "s.wav"}) {
          s = fxs_stream_open(dir_.path(name).c_str());
          if (!s) continue;  // refused with its message: nothing to seek
          fxs_stream_play(s);
          for (const int64_t ms : {int64_t{1} << 50, int64_t{3600} * 1000, int64_t{60} * 1000}) {
            fxs_stream_set_time(s, ms);
            const std::vector<int16_t> mixed = Pull(4096);
            for (int16_t v : mixed)
              if (v != 0) return 2;
          }
          fxs_stream_close(s);
        }
        return 0;
      },
      {20, uint64_t{1} << 30});
  EXPECT_EQ(r.how(), "exit 0") << r.err;
  EXPECT_NE(r.err.find("big.mp3: cannot read the file: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("more than the 268435456 this file may have"), std::string::npos) << r.err;
}

// Infinities and NaNs in a float file are silence: resampled, they do not spread over the
// samples around them.
TEST_F(SoundLayer, NonFiniteSamplesOfAFloatFileAreSilence) {
  std::vector<float> samples = soundtest::Sine(48000, 1, 0.5, 440, 0.25);
  samples[4800] = INFINITY;
  samples[9600] = -INFINITY;
  samples[14400] = NAN;
  soundtest::WriteWav(dir_.path("odd.wav"), 48000, 1, 32, samples);
  FxsStream* s = open(dir_.path("odd.wav"));
  ASSERT_NE(s, nullptr);
  fxs_stream_play(s);
  const std::vector<int16_t> mixed = Pull(22050);
  EXPECT_LE(soundtest::Peak(mixed, 0), int(0.27 * 32767));
  EXPECT_NEAR(soundtest::ZeroCrossingHz(mixed, 0), 440, 5);  // the tone goes on around them
}

// Volume 0..255 is linear and clamped; pan turns the other side down; the level is the peak.
TEST_F(SoundLayer, VolumePanAndLevel) {
  struct Case {
    int volume, pan;
    int left, right;  // expected peaks of a full-scale-0.5 tone
  } cases[] = {
      {255, FXS_PAN_STEREO, 16384, 16384},
      {128, FXS_PAN_STEREO, 8224, 8224},
      {300, FXS_PAN_STEREO, 16384, 16384},
      {-4, FXS_PAN_STEREO, 0, 0},
      {255, 0, 16384, 0},
      {255, 255, 0, 16384},
      {255, 128, 16320, 16384},
      {255, 64, 16384, 8224},
  };
  const std::string path = tone("tone.wav", 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    FxsStream* s = open(path);
    const int channel = fxs_stream_play(s);
    ASSERT_EQ(fxs_channel_set_volume(channel, c.volume), 1);
    ASSERT_EQ(fxs_channel_set_pan(channel, c.pan), 1);
    const std::vector<int16_t> mixed = Pull(4410);
    EXPECT_NEAR(soundtest::Peak(mixed, 0), c.left, 20);
    EXPECT_NEAR(soundtest::Peak(mixed, 1), c.right, 20);
    EXPECT_NEAR(fxs_channel_vu(channel), std::max(c.left, c.right) / 32767.0, 0.003);
    fxs_stream_close(s);
    streams_.pop_back();
  }
  EXPECT_EQ(fxs_channel_set_volume(12345, 10), 0);
  EXPECT_EQ(fxs_channel_set_pan(-7, 10), 0);
}

// Two streams play at once and add up; each keeps its own level, a stopped one has none.
TEST_F(SoundLayer, TwoStreamsMix) {
  const std::string path = tone("quiet.wav", 0.25);
  FxsStream* a = open(path);
  FxsStream* b = open(path);
  const int ca = fxs_stream_play(a), cb = fxs_stream_play(b);
  ASSERT_NE(ca, cb);
  fxs_channel_set_volume(cb, 128);
  const std::vector<int16_t> mixed = Pull(4410);
  EXPECT_NEAR(soundtest::Peak(mixed, 0), 8192 + 4112, 80);
  EXPECT_NEAR(fxs_channel_vu(ca), 0.25, 0.003);
  EXPECT_NEAR(fxs_channel_vu(cb), 0.25 * 128 / 255, 0.003);
  fxs_stream_stop(b);
  EXPECT_EQ(fxs_channel_vu(cb), 0.0f);
  EXPECT_NEAR(soundtest::Peak(Pull(4410), 0), 8192, 40);
}

// What effects that show the sound read: the last frames mixed, left and right averaged, however
// the mix was pulled; the count is cut to 2048.
TEST_F(SoundLayer, TheRecentMixIsTheLastFramesPulled) {
  FxsStream* s = open(tone("recent.wav", 0.5));
  const int channel = fxs_stream_play(s);
  fxs_channel_set_pan(channel, 0);  // left only: the average is half the left side
  std::vector<int16_t> pulled;
  for (int frames : {1000, 7, 1500, 300}) {
    const std::vector<int16_t> part = Pull(frames);
    pulled.insert(pulled.end(), part.begin(), part.end());
  }
  std::vector<float> recent(3000, 9.0f);
  ASSERT_EQ(fxs_recent_mix(recent.data(), 3000), FXS_RECENT_FRAMES);
  EXPECT_EQ(recent[FXS_RECENT_FRAMES], 9.0f);  // nothing written past 2048
  const size_t first = pulled.size() / 2 - FXS_RECENT_FRAMES;
  double largest = 0;
  for (int i = 0; i < FXS_RECENT_FRAMES; ++i) {
    const size_t f = first + size_t(i);
    const double expected = (pulled[2 * f] + pulled[2 * f + 1]) / (2.0 * 32767);
    ASSERT_NEAR(recent[size_t(i)], expected, 1e-6) << i;
    largest = std::max(largest, std::fabs(expected));
  }
  EXPECT_GT(largest, 0.2);  // the tone is there, at half its left level
  EXPECT_EQ(fxs_recent_mix(nullptr, 10), 0);
  EXPECT_EQ(fxs_recent_mix(recent.data(), 0), 0);
}

// The level is the peak of the last 2048 frames or so, however the mix was pulled: a loud start
// is forgotten once the mix is well past it.
TEST_F(SoundLayer, LevelCoversTheLastFramesMixedWhateverThePulls) {
  std::vector<float> s = soundtest::Sine(44100, 2, 0.2, 441, 0.2);
  for (size_t i = 0; i < 2 * 2205; ++i) s[i] *= 4.0f;  // 0.8 for the first 50 ms
  soundtest::WriteWav(dir_.path("loud_start.wav"), 44100, 2, 16, s);
  struct Case {
    std::vector<int32_t> pulls;
    double level;
  } cases[] = {{{4410}, 0.2},    {{4096, 314}, 0.2}, {{1000, 1000, 1000, 1000, 400, 10}, 0.2},
               {{2505}, 0.8},    {{2000, 505}, 0.8}, {{256, 2249}, 0.8},
               {{2205, 10}, 0.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pulls.size() << " pulls");
    FxsStream* stream = open(dir_.path("loud_start.wav"));
    const int channel = fxs_stream_play(stream);
    for (int32_t n : c.pulls) Pull(n);
    EXPECT_NEAR(fxs_channel_vu(channel), c.level, 0.002);
    fxs_stream_close(stream);
    streams_.pop_back();
  }
}

// Seeking lands on the exact sample; stopping goes back to the start; the mix is the same on
// every run, resampled files included.
TEST_F(SoundLayer, SeekStopAndSameSamplesEveryRun) {
  std::vector<float> ramp(2 * 88200);
  for (size_t i = 0; i < ramp.size() / 2; ++i)
    ramp[2 * i] = ramp[2 * i + 1] =
        static_cast<float>(static_cast<int>(i * 7 % 30000) - 15000) / 32767.0f;
  soundtest::WriteWav(dir_.path("ramp.wav"), 44100, 2, 16, ramp);
  auto expected = [](long frame) { return static_cast<int16_t>(frame * 7 % 30000 - 15000); };
  FxsStream* s = open(dir_.path("ramp.wav"));
  fxs_stream_play(s);
  enum Action { kNone, kSeek, kStopAndPlay };
  struct Step {
    const char* what;
    Action action;
    int64_t ms;
    long frame;  // the file frame the next mix starts with
  } steps[] = {{"start", kNone, 0, 0},
               {"on", kNone, 0, 100},
               {"seek 1 s", kSeek, 1000, 44100},
               {"seek 1.001 s", kSeek, 1001, 44144},
               {"seek 0.25 s", kSeek, 250, 11025},
               {"stop rewinds", kStopAndPlay, 0, 0},
               {"seek before 0", kSeek, -30, 0}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.action == kSeek) {
      EXPECT_EQ(fxs_stream_set_time(s, st.ms), 1);
    }
    if (st.action == kStopAndPlay) {
      EXPECT_EQ(fxs_stream_stop(s), 1);
      EXPECT_EQ(fxs_stream_position(s), 0);
      fxs_stream_play(s);
    }
    const std::vector<int16_t> mixed = Pull(100);
    EXPECT_EQ(mixed[0], expected(st.frame));
    EXPECT_EQ(mixed[198], expected(st.frame + 99));
  }
  fxs_stream_set_time(s, 5000);  // past the end: silence
  EXPECT_EQ(soundtest::Peak(Pull(100), 0), 0);

  // A resampled MP3, mixed twice from the start, gives the same samples.
  soundtest::WriteMp3(dir_.path("r.mp3"), 32000, 2, soundtest::Sine(32000, 2, 0.5, 300, 0.4));
  FxsStream* m = open(dir_.path("r.mp3"));
  fxs_stream_stop(s);
  fxs_stream_play(m);
  const std::vector<int16_t> first = Pull(30000);
  fxs_stream_stop(m);
  fxs_stream_play(m);
  EXPECT_EQ(Pull(30000), first);
}

}  // namespace

namespace {

// With a device (SDL's dummy driver in the tests, which consumes sound at the real rate), the
// device pulls the mix on its own thread and the program's pulls are refused.
TEST(SoundDevice, TheDevicePullsTheMixAndTheProgramCannot) {
  soundtest::TempDir dir;
  soundtest::WriteWav(dir.path("tone.wav"), 44100, 2, 16, soundtest::Sine(44100, 2, 2.0, 440, 0.5));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fxs_set_output(FXS_OUTPUT_DEVICE);
  ASSERT_EQ(fxs_setup(), 1);
  ASSERT_EQ(fxs_device_active(), 1);
  fxs_set_output(FXS_OUTPUT_NONE);  // too late: the layer is set up
  EXPECT_EQ(fxs_device_active(), 1);
  FxsStream* s = fxs_stream_open(dir.path("tone.wav").c_str());
  const int channel = fxs_stream_play(s);
  std::vector<int16_t> out(200, 7);
  EXPECT_EQ(fxs_mix(out.data(), 100), 0);
  EXPECT_EQ(out[0], 7);
  // Wait (up to 5 s) until the device has taken a quarter of a second.
  for (int i = 0; i < 500 && fxs_stream_position(s) < 11025; ++i) SDL_Delay(10);
  EXPECT_GE(fxs_stream_position(s), 11025);
  EXPECT_NEAR(fxs_channel_vu(channel), 0.5, 0.01);
  fxs_stream_close(s);
}

}  // namespace
