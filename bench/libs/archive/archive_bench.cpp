// Reading through the file library: a 16 MiB entry of the archive against the same bytes in a
// plain file, the decompression alone, and opening a small entry in archives of 100 and 10,000
// entries.
//
// Loading entries of 1 to 96 MiB whole with vio_load (what the engine does for every file it
// reads), beside zstd unpacking the same frame into fresh memory of the entry's size: the least
// any load that unpacks into its own buffer costs. An entry is unpacked once, straight into the
// buffer vio_load returns, so the two should be close at every size, including entries above
// kvarn::kStreamAbove (64 MiB), which are unpacked as they are read.
//
// The data stands for a demo's: 8 MiB of mesh vertices (floats of a tessellated torus),
// 4 MiB of a picture with smooth gradients and a little noise, 4 MiB of document text.
// The archive driver logs every open on standard output, so standard output is sent to
// /dev/null and the report goes to standard error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "libs/archive/archive_driver.h"
#include "libs/archive/archive_writer.h"
#include "libs/violib/violib.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBig = 16u << 20;

std::string DemoData() {
  std::string out;
  out.reserve(kBig);
  // Mesh: position and normal of each vertex of a 512 x 512 torus (8 MiB of floats... close to).
  for (int i = 0; out.size() < kBig / 2; ++i) {
    const float u = float(i % 1024) / 1024 * 6.2831853f, v = float(i / 1024) / 512 * 6.2831853f;
    const float p[6] = {
        (2 + std::cos(v)) * std::cos(u), (2 + std::cos(v)) * std::sin(u), std::sin(v),
        std::cos(v) * std::cos(u),       std::cos(v) * std::sin(u),       std::sin(v)};
    out.append(reinterpret_cast<const char*>(p), sizeof p);
  }
  out.resize(kBig / 2);
  // Picture: RGBA gradients with low noise.
  uint32_t seed = 1;
  for (size_t i = 0; out.size() < kBig * 3 / 4; ++i) {
    seed = seed * 214013u + 2531011u;
    const size_t x = i % 1024, y = i / 1024;
    const int noise = int((seed >> 16) & 3);
    out.push_back(char((x / 4 + noise) & 0xff));
    out.push_back(char((y / 4 + noise) & 0xff));
    out.push_back(char(((x + y) / 8) & 0xff));
    out.push_back(char(255));
  }
  // Document text.
  for (int i = 0; out.size() < kBig; ++i) {
    out += "    <effect type=\"oval\" name=\"ball" + std::to_string(i) + "\" start=\"" +
           std::to_string(i % 180) +
           "\">\n      <set property=\"width\" source=\"wobble.value\"/>\n"
           "      <set property=\"centercol\" value=\"1 0.5 0 1\"/>\n    </effect>\n";
  }
  out.resize(kBig);
  return out;
}

struct Fixture {
  fs::path dir;
  std::string plainPath, bigArchive, archive100, archive10000;
  std::string packed;  // the big entry's frame, for the decompression benchmark
  size_t unpackedSize = 0;

  Fixture() {
    dir = fs::temp_directory_path() / ("violib_bench_" + std::to_string(getpid()));
    fs::create_directories(dir / "small");
    const std::string data = DemoData();
    unpackedSize = data.size();
    plainPath = (dir / "big.bin").string();
    std::ofstream(plainPath, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    bigArchive = (dir / "big.dat").string();
    pack(bigArchive, {{"data/big.bin", plainPath}});
    packed = entryFrame(bigArchive);

    for (int i = 0; i < 10000; ++i) {
      const std::string path = (dir / "small" / ("file" + std::to_string(i) + ".txt")).string();
      std::ofstream(path) << "small entry number " << i << " of a large archive\n";
    }
    std::vector<kvarn::PackSource> sources;
    for (int i = 0; i < 10000; ++i)
      sources.push_back(
          {"scenes\\part" + std::to_string(i / 100) + "\\file" + std::to_string(i) + ".txt",
           (dir / "small" / ("file" + std::to_string(i) + ".txt")).string()});
    archive10000 = (dir / "small10000.dat").string();
    pack(archive10000, sources);
    sources.resize(100);
    archive100 = (dir / "small100.dat").string();
    pack(archive100, sources);
  }
  ~Fixture() { fs::remove_all(dir); }

  // An archive of one entry, "data/sized.bin", of `mib` MiB (the demo data repeated), and the
  // entry's packed frame; made at the first use of each size.
  struct Sized {
    std::string archive, packed;
    size_t size = 0;
  };
  const Sized& sized(int mib) {
    Sized& s = sizedArchives[mib];
    if (!s.archive.empty()) return s;
    std::string data;
    const std::string unit = DemoData();
    s.size = size_t(mib) << 20;
    data.reserve(s.size);
    while (data.size() < s.size) data += unit;
    data.resize(s.size);
    const std::string source = (dir / ("sized" + std::to_string(mib) + ".bin")).string();
    std::ofstream(source, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    s.archive = (dir / ("sized" + std::to_string(mib) + ".dat")).string();
    pack(s.archive, {{"data/sized.bin", source}});
    fs::remove(source);
    s.packed = entryFrame(s.archive);
    return s;
  }
  std::map<int, Sized> sizedArchives;

  static void pack(const std::string& out, const std::vector<kvarn::PackSource>& sources) {
    std::string error;
    if (!kvarn::WriteArchive(out, sources, kvarn::kDefaultLevel, error)) {
      std::cerr << error << "\n";
      std::exit(1);
    }
  }
  static std::string entryFrame(const std::string& archive) {
    std::vector<kvarn::Entry> entries;
    std::string error;
    kvarn::ReadDirectory(archive, entries, error);
    std::ifstream in(archive, std::ios::binary);
    std::string frame(entries.at(0).packedSize, '\0');
    in.seekg(entries[0].offset);
    in.read(frame.data(), std::streamsize(frame.size()));
    return frame;
  }
};

Fixture& SharedFixture() {
  static Fixture f;
  return f;
}

void UseArchive(const std::string& path) {
  static bool registered = false;
  if (!registered) {
    vio_register_driver(kvarn_driver());
    vio_mount("kvarn", VIO_PRIORITY_ARCHIVE);
    registered = true;
  }
  std::string archive = path;
  char dashD[] = "-d", dashR[] = "-r";
  char* args[] = {dashD, archive.data(), dashR, nullptr};
  if (!kvarn_driver()->init(args)) {
    std::cerr << vio_error() << "\n";
    std::exit(1);
  }
}

void ReadWhole(benchmark::State& state, const char* path) {
  std::vector<char> buffer(kBig);
  for (auto _ : state) {
    VioFile* f = vio_open(path, "rb");
    if (!f) {
      state.SkipWithError(vio_error());
      return;
    }
    const long got = vio_read(f, buffer.data(), long(buffer.size()));
    vio_close(f);
    if (got != long(kBig)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBig));
}

void BM_ArchiveEntry16MiB(benchmark::State& state) {
  UseArchive(SharedFixture().bigArchive);
  ReadWhole(state, "data/big.bin");
}

void BM_PlainFile16MiB(benchmark::State& state) {
  ReadWhole(state, SharedFixture().plainPath.c_str());
}

void BM_DecompressOnly16MiB(benchmark::State& state) {
  const Fixture& f = SharedFixture();
  for (auto _ : state) {
    VioPackedBlock block{int32_t(f.packed.size()), int32_t(f.unpackedSize), 0, f.packed.data(),
                         nullptr};
    if (!vio_decompress(&block)) state.SkipWithError(vio_error());
    vio_free(block.output);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.unpackedSize));
  state.counters["ratio"] = double(f.unpackedSize) / double(f.packed.size());
}

// vio_load of a whole entry of range(0) MiB into memory of its own, freed after each load.
void BM_LoadEntry(benchmark::State& state) {
  const Fixture::Sized& s = SharedFixture().sized(int(state.range(0)));
  UseArchive(s.archive);
  for (auto _ : state) {
    void* bytes = nullptr;
    size_t size = 0;
    if (!vio_load("data/sized.bin", &bytes, &size) || size != s.size)
      state.SkipWithError(vio_error());
    benchmark::DoNotOptimize(bytes);
    vio_free(bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size));
}

// The same frame unpacked by zstd into fresh memory of the entry's size, already in memory.
void BM_ZstdIntoFreshMemory(benchmark::State& state) {
  const Fixture::Sized& s = SharedFixture().sized(int(state.range(0)));
  ZSTD_DCtx* dctx = ZSTD_createDCtx();
  for (auto _ : state) {
    auto* out = static_cast<char*>(std::malloc(s.size));
    const size_t got =
        out ? ZSTD_decompressDCtx(dctx, out, s.size, s.packed.data(), s.packed.size()) : 0;
    if (ZSTD_isError(got) || got != s.size) state.SkipWithError("zstd failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  ZSTD_freeDCtx(dctx);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size));
}

void BM_SmallEntryOpen(benchmark::State& state) {
  const int entries = int(state.range(0));
  UseArchive(entries == 100 ? SharedFixture().archive100 : SharedFixture().archive10000);
  char buffer[128];
  uint64_t i = 0;
  for (auto _ : state) {
    const int n = int((i++ * 7919) % uint64_t(entries));  // spread over the whole directory
    char name[64];
    std::snprintf(name, sizeof name, "SCENES/Part%d/file%d.txt", n / 100, n);
    VioFile* f = vio_open(name, "rb");
    if (!f) {
      state.SkipWithError(vio_error());
      return;
    }
    benchmark::DoNotOptimize(vio_read(f, buffer, sizeof buffer));
    vio_close(f);
  }
}

BENCHMARK(BM_ArchiveEntry16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFile16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressOnly16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEntry)->Arg(1)->Arg(16)->Arg(64)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZstdIntoFreshMemory)->Arg(1)->Arg(16)->Arg(64)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallEntryOpen)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SharedFixture();  // build the data before anything is timed
  std::fflush(stdout);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
