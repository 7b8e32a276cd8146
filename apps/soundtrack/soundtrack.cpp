// soundtrack: composes the bundled demo's music and writes it as an MP3 (and, on request, as the
// 16-bit WAV it was encoded from). The same bytes come out on every run.
//
//   soundtrack OUT.mp3 [--wav OUT.wav] [--hit HIT.wav] [--seconds S]
//   soundtrack --help | -h     the usage, on standard output
//
// Exit status: 0 done, 1 a file could not be written, 2 bad command line (the usage on standard
// error).
//
// --seconds writes only the piece's first S seconds (0 < S), fading out over the last half second:
// a few bars for a new demo to start from.
//
// --hit writes the demo's one-shot sound: a 1.5-second impact (a falling sine boom under a noise
// burst), mono, 16-bit, 22050 Hz, that the demo plays on top of the music at the drop.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compose.h"
#include "mp3_encoder.h"

namespace {

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> WavFile(const std::vector<int16_t>& pcm, int channels = 2,
                             int rate = soundtrack::kRate) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put(36 + data, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(static_cast<uint32_t>(channels), 2),
      put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate * channels * 2), 4), put(static_cast<uint32_t>(channels * 2), 2),
      put(16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  for (int16_t s : pcm) put(static_cast<uint16_t>(s), 2);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const usage =
      "usage: soundtrack OUT.mp3 [--wav OUT.wav] [--hit HIT.wav] [--seconds S]\n"
      "       soundtrack --help\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(usage, stdout);
    return 0;
  }
  std::string mp3, wav, hit;
  double seconds = 0;  // 0: the whole piece
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc)
      wav = argv[++i];
    else if (std::strcmp(argv[i], "--hit") == 0 && i + 1 < argc)
      hit = argv[++i];
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      if (!end || *end || !(seconds > 0)) mp3.clear(), i = argc, seconds = -1;
    } else if (mp3.empty() && argv[i][0] != '-')
      mp3 = argv[i];
    else
      mp3.clear(), i = argc;
  }
  if (mp3.empty() || seconds < 0) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (!hit.empty()) {
    const std::vector<uint8_t> bytes = WavFile(soundtrack::Impact(22050), 1, 22050);
    if (!WriteFile(hit, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "soundtrack: cannot write %s\n", hit.c_str());
      return 1;
    }
  }
  soundtrack::Mix mix(soundtrack::kSeconds);
  soundtrack::Compose(mix);
  std::vector<int16_t> pcm = soundtrack::Master(mix, 0.375, 0.89);
  if (seconds > 0 && seconds < soundtrack::kSeconds) {
    const size_t frames = size_t(seconds * soundtrack::kRate);
    pcm.resize(frames * 2);
    const size_t fade = std::min(frames, size_t(soundtrack::kRate / 2));
    for (size_t k = 0; k < fade; ++k) {
      const double gain = double(k) / double(fade);
      for (int c = 0; c < 2; ++c) {
        int16_t& v = pcm[(frames - 1 - k) * 2 + size_t(c)];
        v = int16_t(v * gain);
      }
    }
  }
  if (!wav.empty()) {
    const std::vector<uint8_t> bytes = WavFile(pcm);
    if (!WriteFile(wav, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "soundtrack: cannot write %s\n", wav.c_str());
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!soundtrack::EncodeMp3(pcm.data(), pcm.size() / 2, 2, soundtrack::kRate, 192, bytes, error)) {
    std::fprintf(stderr, "soundtrack: %s\n", error.c_str());
    return 1;
  }
  if (!WriteFile(mp3, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "soundtrack: cannot write %s\n", mp3.c_str());
    return 1;
  }
  return 0;
}
