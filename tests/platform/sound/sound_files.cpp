/*
 * Builds sound files from synthesised samples and measures what the mixer returns for them. Sine
 * gives interleaved floats, which the WAV, Ogg and MP3 writers turn into files, normally inside a
 * TempDir. WAV and MP3 are assembled in memory and go out through WriteBytes, while libsndfile
 * writes Ogg itself. Pull then fetches mixed stereo, and ZeroCrossingHz and Peak reduce one side
 * of it to a pitch and a level. Failures detected while creating files throw std::runtime_error.
 */
#include "sound_files.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "apps/soundtrack/mp3_encoder.h"
#include "platform/sound/sound.h"

namespace soundtest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fxsound-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::vector<float> Sine(int rate, int channels, double seconds, double hz, double amplitude) {
  // Rounded, so a product just under a whole number does not lose a frame.
  const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
  std::vector<float> out(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * channels + c] =
          static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check covers opening and
  // writing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteWav(const std::string& path, int rate, int channels, int bits,
              const std::vector<float>& samples) {
  std::vector<uint8_t> data;
  for (float v : samples) {
    if (bits == 8) {
      // 8-bit WAV is unsigned with silence at 128, so -1..1 becomes 1..255.
      data.push_back(static_cast<uint8_t>(std::lround(128.0 + v * 127.0)));
    } else if (bits == 16) {
      // Samples must lie within -1..1 to fit; 0.5 gives 16383.5, which rounds to 16384.
      const auto s = static_cast<int16_t>(std::lround(v * 32767.0));
      data.push_back(static_cast<uint8_t>(s & 0xFF));
      data.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    } else {
      uint8_t b[4];
      // Floats are copied bit for bit, so infinities and NaNs reach the file unchanged.
      std::memcpy(b, &v, 4);
      data.insert(data.end(), b, b + 4);
    }
  }
  auto put16 = [](std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(v & 0xFF), o.push_back((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF), put16(o, v >> 16);
  };
  const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36.
  put32(file, static_cast<uint32_t>(36 + data.size()));
  for (char c : std::string("WAVEfmt ")) file.push_back(static_cast<uint8_t>(c));
  put32(file, 16);
  // Format tag 3 is IEEE float, 1 is integer PCM.
  put16(file, bits == 32 ? 3 : 1);
  put16(file, static_cast<uint32_t>(channels));
  put32(file, static_cast<uint32_t>(rate));
  put32(file, static_cast<uint32_t>(rate) * blockAlign);
  put16(file, blockAlign);
  put16(file, static_cast<uint32_t>(bits));
  for (char c : std::string("data")) file.push_back(static_cast<uint8_t>(c));
  put32(file, static_cast<uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  WriteBytes(path, file);
}

void WriteOgg(const std::string& path, int rate, int channels, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // With no handle from the failed open, a null argument asks libsndfile for its last general
  // error.
  if (!f) throw std::runtime_error(std::string("cannot write Ogg: ") + sf_strerror(nullptr));
  // The count is in frames, not single samples.
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(f);
}

void WriteMp3(const std::string& path, int rate, int channels, const std::vector<float>& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(samples[i] * 32767.0));
  std::vector<uint8_t> bytes;
  std::string error;
  if (!soundtrack::EncodeMp3(pcm.data(), pcm.size() / channels, channels, rate, 128, bytes, error))
    throw std::runtime_error(error);
  WriteBytes(path, bytes);
}

double ZeroCrossingHz(const std::vector<int16_t>& stereo, int side, int rate) {
  // Upward crossings between the first and the last one: whole periods over their span.
  long first = -1, last = -1, count = 0;
  // Starts at the side's second sample so that i - 2 stays in range.
  for (size_t i = 2 + side; i < stereo.size(); i += 2) {
    if (stereo[i - 2] < 0 && stereo[i] >= 0) {
      const long frame = static_cast<long>(i / 2);
      if (first < 0) first = frame;
      last = frame;
      ++count;
    }
  }
  if (count < 2) return 0.0;
  // Crossings at frames 100, 200 and 300 span two periods: 2 * 44100 / 200 = 441 Hz. Silence
  // before or after the tone does not count.
  return static_cast<double>(count - 1) * rate / static_cast<double>(last - first);
}

int Peak(const std::vector<int16_t>& stereo, int side) {
  int p = 0;
  for (size_t i = side; i < stereo.size(); i += 2)
    p = std::max(p, std::abs(static_cast<int>(stereo[i])));
  return p;
}

std::vector<int16_t> Pull(int32_t frames) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  // EXPECT records a short mix without ending the test, so the buffer still comes back at full
  // length.
  EXPECT_EQ(fxs_mix(out.data(), frames), frames);
  return out;
}

}  // namespace soundtest
