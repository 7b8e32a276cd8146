// "wavplayer" and "mp3player" through the plug-in's exports, with the sound layer pulled offline:
// starting, seeking, volume, message 265, the level formula and files that do not play; and
// through the engine, falling silent where their element ends.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "vintra/fxengine.h"
#include "platform/sound/sound.h"
#include "tests/platform/sound/sound_files.h"
#include "tests/support/effect_harness.h"
#include "tests/support/plugin_library.h"

namespace {

using soundtest::Pull;
using soundtest::TempDir;

// A 10-second file whose samples spell their own frame number: left = frame % 32768 - 16384,
// right = frame / 32768. Played at full volume the mix carries them unchanged.
void WritePositionFile(const std::string& path) {
  const size_t frames = 441000;
  std::vector<float> s(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<float>(static_cast<int>(i % 32768) - 16384) / 32767.0f;
    s[2 * i + 1] = static_cast<float>(i / 32768) / 32767.0f;
  }
  soundtest::WriteWav(path, 44100, 2, 16, s);
}
long PositionIn(const std::vector<int16_t>& mix, size_t frame = 0) {
  return static_cast<long>(mix[2 * frame + 1]) * 32768 + mix[2 * frame] + 16384;
}

class StreamPlayer : public ::testing::Test {
 protected:
  void SetUp() override { fxs_set_output(FXS_OUTPUT_NONE); }
  std::unique_ptr<fxtest::EffectHarness> player(const char* type, const std::string& file,
                                                float volume = 1.0f) {
    auto e = std::make_unique<fxtest::EffectHarness>(fxtest::Mainfx(), type);
    EXPECT_TRUE(e->created());
    e->bindDefaults();
    e->setText(std::string(type) == "wavplayer" ? "wav" : "music", file);
    e->set<float>("volume", volume);
    e->bindContexts();
    EXPECT_EQ(e->init(), 1);
    return e;
  }
  TempDir dir_;
};

// Where the stream plays after a sequence of renders: the first render starts it (seeking when
// its time is more than a second in), later forward jumps over one second seek, smaller steps and
// backward steps play on, and a render after message 265 starts again at its own time.
TEST_F(StreamPlayer, StartsAtTheFirstRenderAndSeeksOnlyOnForwardJumps) {
  const std::string file = dir_.path("position.wav");
  WritePositionFile(file);
  constexpr float kStop = -1.0f;  // send message 265 instead of rendering
  struct Case {
    const char* what;
    std::vector<float> times;  // a render (and 0.1 s of mixing) at each
    long expected;             // the frame the last 0.1 s of mixing started with
  } cases[] = {
      {"first render at 0 plays from the start", {0.0f}, 0},
      {"first render at 0.5 starts at 0.5 s", {0.5f}, 22050},
      {"first render at 5 starts at 5 s", {5.0f}, 220500},
      {"two seconds forward seeks", {0.0f, 2.0f}, 88200},
      {"0.9 s forward plays on", {0.0f, 0.9f}, 4410},
      {"one second back plays on", {3.0f, 2.0f}, 132300 + 4410},
      {"265 stops; the next render starts at its time", {3.0f, kStop, 2.0f}, 88200},
      {"265 then time 0 starts over", {3.0f, 4.0f, kStop, 0.0f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = player("wavplayer", file);
    std::vector<int16_t> last;
    for (float t : c.times) {
      if (t == kStop) {
        e->message(FX_MESSAGE_STOP_STREAM, 0);
        EXPECT_EQ(soundtest::Peak(Pull(100), 1) + soundtest::Peak(Pull(100), 0), 0)
            << "silent while stopped";
        continue;
      }
      EXPECT_EQ(e->render(t), 1);
      last = Pull(4410);
    }
    EXPECT_EQ(PositionIn(last), c.expected);
    EXPECT_EQ(PositionIn(last, 4409), c.expected + 4409);
  }
}

// A 440 Hz file plays at 440 Hz; volume x 255 is truncated (0.5 -> 127) and clamped by the layer.
TEST_F(StreamPlayer, PlaysTheToneAtTheVolumeGiven) {
  const std::string file = dir_.path("tone.wav");
  soundtest::WriteWav(file, 44100, 2, 16, soundtest::Sine(44100, 2, 1.0, 440, 0.5));
  struct Case {
    float volume;
    int peak;
  } cases[] = {{1.0f, 16384},
               {0.5f, 16384 * 127 / 255},
               {0.25f, 16384 * 63 / 255},
               {3.0f, 16384},
               {-1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    auto e = player("wavplayer", file, c.volume);
    e->render(0.0f);
    const std::vector<int16_t> mix = Pull(22050);
    EXPECT_NEAR(soundtest::Peak(mix, 0), c.peak, 12);
    if (c.peak > 0) {
      EXPECT_NEAR(soundtest::ZeroCrossingHz(mix, 1), 440.0, 0.5);
    }
  }
}

// vuvalue = s + volsmooth x (mean of the last 32 values of s), s = sin((1 - vu) pi). A square wave
// has its amplitude as its peak in every mix, so s is the same at every render after the first.
TEST_F(StreamPlayer, LevelIsTheSmoothedRingOfTheVuLevel) {
  const std::string file = dir_.path("square.wav");
  struct Case {
    float amplitude, volsmooth;
  } cases[] = {{0.25f, 8.0f}, {0.5f, 8.0f}, {0.75f, 2.5f}, {0.25f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude << " volsmooth " << c.volsmooth);
    std::vector<float> square(2 * 441000);
    for (size_t i = 0; i < square.size(); ++i)
      square[i] = (i / 2) % 100 < 50 ? c.amplitude : -c.amplitude;
    soundtest::WriteWav(file, 44100, 2, 32, square);
    auto e = player("mp3player", file);
    e->set<float>("volsmooth", c.volsmooth);
    float& vuvalue = e->get<float>("vuvalue");
    e->render(0.0f);  // nothing mixed yet: vu 0, s = sin(pi), about 0
    EXPECT_NEAR(vuvalue, 0.0, 1e-6);
    const double s = std::sin((1.0 - c.amplitude) * M_PI);
    for (int k = 1; k <= 40; ++k) {
      Pull(1764);
      e->render(k / 25.0f);
      // The ring holds k values of s (all 32 once full) and the first render's 0.
      const double mean = s * std::min(k, 32) / 32.0;
      ASSERT_NEAR(vuvalue, s + c.volsmooth * mean, 1e-5) << "render " << k;
    }
  }
}

// Files that do not play leave the player silent with one message naming the file; it keeps
// rendering, and its level is a finite number.
TEST_F(StreamPlayer, BadFilesLeaveItSilentAndTheLevelFinite) {
  soundtest::WriteBytes(dir_.path("noise.mp3"), std::vector<uint8_t>(5000, 0x42));
  for (const std::string name : {"missing.mp3", "noise.mp3"}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    auto e = player("mp3player", dir_.path(name));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(dir_.path(name)), std::string::npos) << said;
    float& vuvalue = e->get<float>("vuvalue");
    for (float t : {0.0f, 2.0f, 1.0f}) {
      EXPECT_EQ(e->render(t), 1);
      EXPECT_EQ(soundtest::Peak(Pull(1000), 0), 0);
      EXPECT_TRUE(std::isfinite(vuvalue));
    }
    e->message(FX_MESSAGE_STOP_STREAM, 0);
    EXPECT_EQ(e->render(0.0f), 1);
  }
}

// Through the engine: both players take the stop message, so a one-shot sound falls silent where
// its element ends, and plays again from where its next render is when the clock goes back.
TEST_F(StreamPlayer, BothPlayersFallSilentWhereTheirElementEnds) {
  const std::string file = dir_.path("tone.wav");
  soundtest::WriteWav(file, 44100, 2, 16, soundtest::Sine(44100, 2, 4.0, 440, 0.5));
  FxePluginSet* plugins = fxe_load_plugins(fxtest::PluginDirectory().c_str());
  ASSERT_NE(plugins, nullptr) << fxe_last_error();
  for (const char* type : {"wavplayer", "mp3player"}) {
    SCOPED_TRACE(type);
    const std::string input = std::string(type) == "wavplayer" ? "wav" : "music";
    const std::string document = dir_.path("oneshot.qap");
    std::ofstream(document) << "<demo>\n  <effect type=\"" << type
                            << "\" end=\"1\">\n    <set property=\"" << input << "\" value=\""
                            << file << "\"/>\n  </effect>\n</demo>\n";
    FxeDocument* doc = fxe_load_document(document.c_str(), plugins);
    ASSERT_NE(doc, nullptr) << fxe_last_error();
    fxe_draw(doc);
    EXPECT_GT(soundtest::Peak(Pull(22050), 0), 8000) << "plays while its element is active";
    fxe_advance(doc, 1.5);
    fxe_draw(doc);  // the element ended
    EXPECT_EQ(soundtest::Peak(Pull(22050), 0), 0) << "silent after its end";
    fxe_advance(doc, -1.0);
    fxe_draw(doc);
    EXPECT_GT(soundtest::Peak(Pull(4410), 0), 8000) << "plays again inside its range";
    fxe_unload_document(doc);
    EXPECT_EQ(soundtest::Peak(Pull(4410), 0), 0) << "silent once unloaded";
  }
  fxe_unload_plugins(plugins);
}

}  // namespace
