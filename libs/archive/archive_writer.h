// Writes archives in the format that the "kvarn" driver reads (archive/archive_driver.h).
#pragma once

#include <string>
#include <vector>

namespace kvarn {

// zstd level of "vio pack": levels up to 15 unpack demo data at about 1 GB/s, while the
// levels from 16 up pack a little smaller but unpack at half that speed; 9 packs fast too.
inline constexpr int kDefaultLevel = 9;

struct PackSource {
  std::string name;  // the entry's name in the archive
  std::string path;  // the file on disk
};

// Packs every source, in the given order, into a new archive at out (written beside it first
// and renamed into place, so a failure leaves any earlier archive as it was).
// level: zstd compression level. -> true, or false with error naming the file and the fault.
bool WriteArchive(const std::string& out, const std::vector<PackSource>& sources, int level,
                  std::string& error);

}  // namespace kvarn
