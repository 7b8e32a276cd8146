// sound_files.h - sound files made by the tests, and measurements of mixed samples.
#ifndef TESTS_PLATFORM_SOUND_SOUND_FILES_H
#define TESTS_PLATFORM_SOUND_SOUND_FILES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace soundtest {

// A fresh directory under the system's temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// A sine of `hz` at `amplitude` (fraction of full scale), the same on every channel.
std::vector<float> Sine(int rate, int channels, double seconds, double hz, double amplitude);

// Writes samples (interleaved floats) as a plain PCM WAV of `bits` 8, 16 or 32 (32 = float).
void WriteWav(const std::string& path, int rate, int channels, int bits,
              const std::vector<float>& samples);
// Writes samples as Ogg Vorbis through libsndfile.
void WriteOgg(const std::string& path, int rate, int channels, const std::vector<float>& samples);
// Writes samples as a 128 kbit/s MP3 (with the information frame for exact length).
void WriteMp3(const std::string& path, int rate, int channels, const std::vector<float>& samples);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Measurements of one side (0 left, 1 right) of interleaved 16-bit stereo.
double ZeroCrossingHz(const std::vector<int16_t>& stereo, int side, int rate = 44100);
int Peak(const std::vector<int16_t>& stereo, int side);

// The next `frames` frames of interleaved 16-bit stereo mixed by the sound layer; a test
// failure when it gives fewer.
std::vector<int16_t> Pull(int32_t frames);

}  // namespace soundtest
#endif
