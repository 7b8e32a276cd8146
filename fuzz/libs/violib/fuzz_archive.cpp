// Fuzz target: an archive file. The directory is parsed from memory, and then the same bytes
// are written to a file that the "kvarn" driver reads, opening and reading every entry through
// the library.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<kvarn::Entry> entries;
  std::string error;
  const bool parsed = kvarn::ParseArchive(data, size, entries, error);

  static const std::string path = "/tmp/fuzz_archive_" + std::to_string(getpid()) + ".dat";
  static bool registered = [] {
    // The driver logs every open; a fuzzer has no use for it.
    if (!std::freopen("/dev/null", "w", stdout)) return false;
    vio_register_driver(kvarn_driver());
    vio_mount("kvarn", VIO_PRIORITY_ARCHIVE);
    return true;
  }();
  (void)registered;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::string archive = path;
  char dashD[] = "-d", dashR[] = "-r";
  char* args[] = {dashD, archive.data(), dashR, nullptr};
  const int ready = kvarn_driver()->init(args);
  if (ready != int(parsed)) __builtin_trap();  // the file and memory readers must agree
  vio_prepare_select();
  vio_select("kvarn");
  for (size_t i = 0; ready && i < entries.size() && i < 64; ++i) {
    VioFile* f = vio_open(entries[i].name.empty() ? "-" : entries[i].name.c_str(), "rb");
    if (!f) continue;
    // An entry may declare far more than its packed bytes hold (a bomb): the first megabyte,
    // and the end only of entries small enough to reach it quickly.
    char buffer[4096];
    for (int k = 0; k < 256 && vio_read(f, buffer, sizeof buffer) > 0; ++k) {
    }
    if (vio_size(f) <= (16 << 20)) {
      vio_seek(f, -7, SEEK_END);
      vio_read(f, buffer, 100);
    }
    vio_close(f);
  }
  vio_end_select("kvarn");
  return 0;
}
