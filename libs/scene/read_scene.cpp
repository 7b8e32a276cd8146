/*
 * Loads a scene file into one block: it reads a prefix, plans a shift of 0 to 3 bytes from it,
 * slides the prefix up by that shift and reads the remainder behind it. Reads run strictly
 * forward, and `read` counts the file bytes already in the block. Until LoadScene takes the block,
 * failures after the allocation go through `fail`, which closes the file and frees the memory.
 */
#include "read_scene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "libs/violib/printable.h"
#include "libs/violib/violib.h"
#include "placement.h"

namespace scenefile {

namespace {

// Reads exactly n bytes to dst. -> "" or why not.
std::string ReadExactly(VioFile* file, uint8_t* dst, size_t n) {
  const long got = vio_read(file, dst, long(n));
  if (got == long(n)) return {};
  if (got < 0) return vio_error();
  return "read " + std::to_string(got) + " of " + std::to_string(n) + " bytes";
}

}  // namespace

LoadResult ReadScene(const char* path, Scene& scene, const LoadOptions& options) {
  scene.clear();
  const std::string name = vio::Printable(path ? path : "");
  auto unreadable = [&](const std::string& why) {
    return LoadResult{LoadStatus::kUnreadable, name + ": " + why};
  };
  if (!path) return unreadable("no path");
  VioFile* file = vio_open(path, "rb");
  if (!file) return unreadable(vio_error());
  const long total = vio_size(file);
  // This bound also keeps the casts to long in ReadExactly from changing a byte count.
  if (total < 0 || uint64_t(total) > uint64_t(INT32_MAX)) {
    vio_close(file);
    return unreadable(total < 0
                          ? "size unknown"
                          : std::to_string(total) + " bytes, more than a scene file may have");
  }
  const size_t size = size_t(total);
  // vio_alloc's blocks are aligned for every scalar type; 3 bytes more make room for the shift.
  auto* block = static_cast<uint8_t*>(vio_alloc(size + 3));
  if (!block) {
    vio_close(file);
    return unreadable("out of memory for its " + std::to_string(size) + " bytes");
  }
  auto fail = [&](const std::string& why) {
    vio_close(file);
    vio_free(block);
    return unreadable(why);
  };

  size_t read = std::min(size, kPlanningBytes);
  std::string why = ReadExactly(file, block, read);
  if (!why.empty()) return fail(why);
  Placement plan = PlanPlacement(block, read, size);
  const size_t planningLimit = std::max(kPlanningLimit, size / 8);
  // Each round makes the prefix up to four times as long: a 10 MiB file has a limit of 1.25 MiB,
  // so it grows from 64 KiB to 256 KiB, 1 MiB and 1.25 MiB.
  while (plan.needsMore && read < std::min(size, planningLimit)) {
    const size_t more = std::min({size, read * 4, planningLimit}) - read;
    if (!(why = ReadExactly(file, block + read, more)).empty()) return fail(why);
    read += more;
    plan = PlanPlacement(block, read, size);
  }
  // Source and destination overlap, hence memmove; with a shift of 2, file byte 0 lands at block +
  // 2.
  if (plan.shift) std::memmove(block + plan.shift, block, read);
  if (!(why = ReadExactly(file, block + plan.shift + read, size - read)).empty()) return fail(why);
  vio_close(file);
  // The data starts at the shifted address, but the pointer to free must be the block itself.
  return LoadScene(OwnedBytes{block + plan.shift, size, vio_free, block}, scene, options);
}

}  // namespace scenefile
