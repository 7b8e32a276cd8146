// A small driver that stands in for libFuzzer in ordinary builds: it runs the fuzz target over
// every seed file given, and over a fixed number of deterministic mutations of each (bit flips,
// byte overwrites with edge values, truncations, insertions, deletions), so that CTest exercises
// the target briefly and the sanitizers of the build catch what it touches out of bounds.
//
// Each input gets a limit on processor time (--timeout, default 10 s, as the libFuzzer runs are
// given): an input that takes longer ends the run, naming the seed and mutation, as a hang.
//
//   fuzz_target [--mutations N] [--timeout SECONDS] FILE|DIR...
//   fuzz_target --help | -h      the usage, on standard output
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

char current[512];  // which input runs, for the time-out message
int timeoutSeconds = 10;

void OnTimeout(int) {
  const char prefix[] = "fuzz replay: more than the per-input processor time limit: ";
  (void)!::write(2, prefix, sizeof prefix - 1);
  (void)!::write(2, current, std::strlen(current));
  (void)!::write(2, "\n", 1);
  std::abort();
}

// Runs the target on an exact-size heap copy, so that a read one past the end is caught, under
// the per-input processor time limit.
void RunOne(const std::vector<uint8_t>& input) {
  auto* copy = static_cast<uint8_t*>(std::malloc(input.empty() ? 1 : input.size()));
  if (!input.empty()) std::memcpy(copy, input.data(), input.size());
  itimerval limit{};
  limit.it_value.tv_sec = timeoutSeconds;
  ::setitimer(ITIMER_PROF, &limit, nullptr);
  LLVMFuzzerTestOneInput(copy, input.size());
  limit.it_value.tv_sec = 0;
  ::setitimer(ITIMER_PROF, &limit, nullptr);
  std::free(copy);
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& seed, uint32_t& state) {
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  static const uint8_t kEdges[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe, 0x40, 0x20};
  std::vector<uint8_t> out = seed;
  const int edits = 1 + int(next() % 4);
  for (int e = 0; e < edits; ++e) {
    const size_t at = out.empty() ? 0 : next() % out.size();
    switch (next() % 6) {
      case 0:
        if (!out.empty()) out[at] ^= uint8_t(1u << (next() % 8));
        break;
      case 1:
        if (!out.empty()) out[at] = kEdges[next() % sizeof kEdges];
        break;
      case 2: out.resize(at); break;
      case 3: out.insert(out.begin() + long(at), uint8_t(next())); break;
      case 4:
        if (!out.empty()) out.erase(out.begin() + long(at));
        break;
      case 5:  // a 32-bit little-endian edge value, where sizes and offsets live
        for (int i = 0; i < 4 && at + i < out.size(); ++i) out[at + i] = (next() & 1) ? 0xff : 0x00;
        break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int mutations = 0;
  std::vector<std::filesystem::path> files;
  const std::string usage = "usage: " + std::filesystem::path(argv[0]).filename().string() +
                            " [--mutations N] [--timeout SECONDS] FILE|DIR...\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--mutations") == 0 && i + 1 < argc) {
      mutations = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      timeoutSeconds = std::atoi(argv[++i]);
    } else if (argv[i][0] == '-' && !std::filesystem::exists(argv[i])) {
      std::fprintf(stderr, "%s: unknown option '%s'\n%s", argv[0], argv[i], usage.c_str());
      return 2;
    } else if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  ::signal(SIGPROF, OnTimeout);
  long runs = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> seed{std::istreambuf_iterator<char>(in), {}};
    std::snprintf(current, sizeof current, "%s", file.c_str());
    RunOne(seed);
    ++runs;
    uint32_t state = uint32_t(seed.size()) * 2654435761u + 1;
    for (int m = 0; m < mutations; ++m, ++runs) {
      std::snprintf(current, sizeof current, "%s, mutation %d", file.c_str(), m + 1);
      RunOne(Mutate(seed, state));
    }
  }
  // Standard error: a target may have sent standard output elsewhere.
  std::fprintf(stderr, "%ld inputs from %zu seeds ran without a fault\n", runs, files.size());
  return 0;
}
