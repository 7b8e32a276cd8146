// The player program captures the sound with the frames: DIR/soundtrack.wav holds exactly the
// captured frames' span of the mix, and --video makes a file with both streams through ffmpeg.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "apps/player/command_line.h"
#include "apps/player/video_pipe.h"
#include "player_process.h"
#include "tests/platform/sound/sound_files.h"

namespace {

namespace fs = std::filesystem;

std::string Document(const std::string& wav) {
  return "<demo>\n  <context type=\"openglrender\" name=\"screen\">\n"
         "    <effect type=\"wavplayer\" name=\"music\">\n      <set property=\"wav\" value=\"" +
         wav + "\"/>\n    </effect>\n  </context>\n</demo>\n";
}

std::string FileText(const std::string& path) {
  const std::vector<uint8_t> b = soundtest::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// The frames of a 16-bit stereo WAV, read back through libsndfile.
std::vector<int16_t> ReadWav(const std::string& path, SF_INFO& info) {
  info = SF_INFO{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<int16_t> s(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_short(f, s.data(), info.frames);
  sf_close(f);
  return s;
}

class SoundCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ =
        playertest::FreshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    data_ = work_ + "/data";
    soundtest::WriteWav(work_ + "/tone.wav", 44100, 2, 16,
                        soundtest::Sine(44100, 2, 6.0, 440, 0.5));
    playertest::MakeDataDirectory(
        data_, {{"demo.qap", Document("tone.wav")}, {"tone.wav", FileText(work_ + "/tone.wav")}},
        false);
    fs::create_directory_symlink(FX_PLUGIN_DIR, fs::path(data_) / "effects");
  }
  std::vector<std::string> headless(std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--data", data_, "--size", "64x48"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string work_, data_;
};

// N frames at F frames a second hold exactly N * 44100 / F samples (rounded down), starting where
// the first frame's time is in the music.
TEST_F(SoundCapture, SoundtrackSpansExactlyTheCapturedFrames) {
  struct Case {
    int fps;
    long frames;
    const char* start;
    long samples;
  } cases[] = {
      {25, 30, "0", 52920}, {30, 7, "0", 10290}, {7, 3, "0", 18900}, {24, 12, "2.5", 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.fps << " from " << c.start);
    const std::string dir = work_ + "/cap" + std::to_string(c.fps);
    const auto r =
        playertest::RunPlayer(headless({"--start", c.start, "--fps", std::to_string(c.fps),
                                        "--frames", std::to_string(c.frames), "--capture", dir}));
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info;
    const std::vector<int16_t> s = ReadWav(dir + "/soundtrack.wav", info);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, c.samples);
    EXPECT_NEAR(soundtest::ZeroCrossingHz(s, 0), 440.0, 1.0);
    EXPECT_NEAR(soundtest::Peak(s, 1), 16384, 30);
  }
}

// --video FILE: an MP4 with an H.264 and an AAC stream of the captured length.
TEST_F(SoundCapture, VideoHasPictureAndSound) {
  const std::string video = work_ + "/out.mp4";
  const auto r =
      playertest::RunPlayer(headless({"--fps", "25", "--frames", "50", "--video", video}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string probe = work_ + "/probe.txt";
  const std::string command =
      "ffprobe -v error -show_entries stream=codec_type,codec_name,duration -of csv=p=0 '" + video +
      "' > '" + probe + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string streams = FileText(probe);
  EXPECT_NE(streams.find("h264,video,2.000000"), std::string::npos) << streams;
  EXPECT_NE(streams.find("aac,audio,2.0"), std::string::npos) << streams;
}

// Without ffmpeg the player says which package to install, and ends with status 1.
TEST_F(SoundCapture, MissingFfmpegNamesThePackage) {
  const auto r = playertest::RunPlayer(
      headless({"--fps", "25", "--frames", "5", "--video", work_ + "/x.mp4"}), {{"PATH", work_}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("install the Debian package 'ffmpeg'"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ + "/x.mp4"));
}

// --video takes a file and needs a frame rate, as --capture does.
TEST(SoundOptions, VideoNeedsAFileAndARate) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: parses
    std::string video;
  } cases[] = {
      {{"--video", "a.mp4", "--fps", "30"}, "", "a.mp4"},
      {{"--video=b.mkv", "--fps=25", "--capture", "dir"}, "", "b.mkv"},
      {{"--video", "a.mp4"}, "--video needs --fps N (the frames per second of the video)", ""},
      {{"--fps", "25", "--video"}, "--video needs a value", ""},
      {{"--video", "", "--fps", "30"}, "--video: the file name is empty", ""},
  };
  for (const Case& c : cases) {
    const player::ParseResult r = player::ParseCommandLine(c.args);
    EXPECT_EQ(r.error, c.error) << c.args[0];
    if (c.error.empty()) {
      ASSERT_TRUE(r.options);
      EXPECT_EQ(r.options->videoFile, c.video);
    }
  }
}

// The file reaches ffmpeg as "file:" and its path, whatever it is called, so no name is read as an
// option or a protocol; containers for the usual players get 4:2:0 pictures of even size.
TEST(SoundOptions, VideoFileIsNeverAnOptionOrAProtocol) {
  struct Case {
    std::string file;
    bool yuv420;
  } cases[] = {{"/tmp/out.mp4", true},
               {"/tmp/-y.MKV", true},
               {"/tmp/http:/x.gif", false},
               {"/tmp/a b;rm -rf.webm", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::string> args = player::VideoArguments(c.file, 63, 47, 30);
    EXPECT_EQ(args.front(), "ffmpeg");
    EXPECT_EQ(args.back(), "file:" + c.file);
    EXPECT_EQ(std::count(args.begin(), args.end(), "file:" + c.file), 1);
    EXPECT_EQ(std::count(args.begin(), args.end(), "yuv420p"), c.yuv420 ? 1 : 0);
    EXPECT_EQ(std::count(args.begin(), args.end(), "63x47"), 1);
  }
}

}  // namespace
