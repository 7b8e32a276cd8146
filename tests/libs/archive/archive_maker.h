// An archive writer written for the tests alone, independent of "vio pack": it compresses with
// libzstd directly (no checksums), lays the packed data out in the order given but writes the
// directory in reverse, and sets the reserved words, so that the reader is shown to depend on
// the format and not on one writer's habits. It can also write damaged archives.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace archive_test {

struct Item {
  std::string name;
  std::string content;
  std::string packedOverride;  // when set, written instead of the real frame
};

inline void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

inline std::string ZstdFrame(const std::string& content) {
  std::string out(ZSTD_compressBound(content.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 1));
  return out;
}

// The bytes of an archive. A 7-byte preamble comes first, so that no entry starts at offset 0.
inline std::string MakeArchive(const std::vector<Item>& items, bool reverseDirectory = true) {
  std::string file = "PREAMBL";
  std::vector<std::string> entries;
  for (const Item& item : items) {
    const std::string packed =
        item.packedOverride.empty() ? ZstdFrame(item.content) : item.packedOverride;
    std::string e;
    Put32(e, uint32_t(file.size()));
    Put32(e, uint32_t(item.content.size()));
    Put32(e, uint32_t(packed.size()));
    Put32(e, 0xDEADBEEF);
    e += item.name;
    e.push_back('\0');
    entries.push_back(e);
    file += packed;
  }
  const uint32_t directoryOffset = uint32_t(file.size());
  if (reverseDirectory) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) file += *it;
  } else {
    for (const auto& e : entries) file += e;
  }
  Put32(file, 0x12345678);
  Put32(file, uint32_t(items.size()));
  Put32(file, directoryOffset);
  return file;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace archive_test
