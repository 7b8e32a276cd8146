// The archive writer behind "vio pack": entries as zstd frames, then the directory, then the
// 12-byte trailer (reserved 0, entry count, directory offset), all numbers 32-bit little-endian.
#include "archive_writer.h"

#include <zstd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "archive_driver.h"

namespace kvarn {
namespace {

// Appends the low 32 bits of value, lowest byte first: 0x1234 becomes 34 12 00 00. Higher bits are
// dropped silently, so sizes and offsets must be range-checked before they get here.
void Put32(std::string& out, uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace

// Builds the archive under a temporary name and renames it at the end, so a failure on the way
// leaves an existing file at `out` untouched.
bool WriteArchive(const std::string& out, const std::vector<PackSource>& sources, int level,
                  std::string& error) {
  const std::string temporary = out + ".tmp";
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(temporary.c_str(), "wb"), std::fclose);
  if (!file) {
    error = temporary + ": cannot create";
    return false;
  }
  // Closes the file before removing it, and returns false so that callers can return its result
  // directly.
  auto fail = [&](std::string message) {
    file.reset();
    std::remove(temporary.c_str());
    error = std::move(message);
    return false;
  };
  std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  // The checksum lets the reader tell a damaged entry from a good one.
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
  std::string directory, bytes, packed;
  // Where the next frame will start. It is 64 bits wide so that the 4 GiB check below sees the
  // true sum, not a wrapped one.
  uint64_t offset = 0;
  for (const PackSource& source : sources) {
    if (source.name.size() > kvarn::kMaxWrittenName)
      return fail(source.path + ": name longer than 255 bytes");
    if (!ReadFile(source.path, bytes)) return fail(source.path + ": cannot read");
    if (bytes.size() > INT32_MAX) return fail(source.path + ": larger than 2 GiB");
    // Room for the worst case; only the first packedSize bytes are written out.
    packed.resize(ZSTD_compressBound(bytes.size()));
    const size_t packedSize =
        ZSTD_compress2(cctx.get(), packed.data(), packed.size(), bytes.data(), bytes.size());
    if (ZSTD_isError(packedSize)) return fail(source.path + ": " + ZSTD_getErrorName(packedSize));
    if (offset + packedSize > UINT32_MAX) return fail(out + ": archive larger than 4 GiB");
    if (std::fwrite(packed.data(), 1, packedSize, file.get()) != packedSize)
      return fail(temporary + ": write failed");
    // ParseEntries reads these four words and the 0-ended name in this same order.
    Put32(directory, offset);
    Put32(directory, bytes.size());
    Put32(directory, packedSize);
    Put32(directory, 0);
    directory += source.name;
    directory.push_back('\0');
    // Frames of 100 and 50 bytes get offsets 0 and 100, leaving 150 as the directory offset in the
    // trailer.
    offset += packedSize;
  }
  std::string trailer;
  Put32(trailer, 0);
  Put32(trailer, sources.size());
  Put32(trailer, offset);
  directory += trailer;
  if (std::fwrite(directory.data(), 1, directory.size(), file.get()) != directory.size())
    return fail(temporary + ": write failed");
  // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
  // release() keeps the deleter from closing the file twice.
  if (std::fclose(file.release()) != 0) {
    std::remove(temporary.c_str());
    error = temporary + ": write failed";
    return false;
  }
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = out + ": cannot replace";
    return false;
  }
  return true;
}

}  // namespace kvarn
