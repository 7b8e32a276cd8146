// Fuzz target: a scene file. It is loaded in full and as meshes only; whatever loads in
// full is written back, and the written file must load again with the same top-level
// objects (the writer is the reader's inverse). The same bytes are also loaded with the
// arrays borrowed from them, and from a copy the scene takes over (arrays moved in place):
// each must give the same result as copying, down to the bytes written back. A placement is
// planned from the whole file and from its first half (held in a block of exactly that size),
// and the copy the scene takes over starts at the planned shift.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libs/scene/loader.h"
#include "libs/scene/placement.h"
#include "libs/scene/writer.h"

namespace {

// The bytes a loaded scene writes back; empty for a refused load.
std::vector<uint8_t> WrittenBack(const scenefile::Scene& scene, const scenefile::LoadResult& r) {
  std::vector<uint8_t> written;
  std::string why;
  if (r.ok() && !WriteScene(scene, written, why)) __builtin_trap();
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scenefile;
  Scene scene;
  LoadResult full = LoadScene(data, size, scene);
  if (!full.ok() && !scene.empty()) __builtin_trap();  // a refused file leaves nothing
  const std::vector<uint8_t> written = WrittenBack(scene, full);
  if (full.ok()) {
    Scene again;
    LoadResult reread = LoadScene(written.data(), written.size(), again);
    if (!reread.ok() || again.topLevel.size() != scene.topLevel.size() ||
        again.meshes.size() != scene.meshes.size() || again.cameras.size() != scene.cameras.size())
      __builtin_trap();
  }

  LoadOptions borrowing;
  borrowing.borrowBytes = true;
  Scene borrowed;
  const LoadResult b = LoadScene(data, size, borrowed, borrowing);
  if (b.status != full.status || WrittenBack(borrowed, b) != written) __builtin_trap();

  if (size > 1) {
    auto* half = static_cast<uint8_t*>(std::malloc(size / 2));
    if (!half) return 0;
    std::memcpy(half, data, size / 2);
    const Placement p = PlanPlacement(half, size / 2, size);
    std::free(half);
    if (p.shift > 3 || p.alignedBytes > p.arrayBytes) __builtin_trap();
  }
  const Placement plan = PlanPlacement(data, size, size);
  if (plan.shift > 3 || plan.needsMore) __builtin_trap();
  auto* copy = static_cast<uint8_t*>(std::malloc(size + plan.shift + 1));
  if (!copy) return 0;
  if (size) std::memcpy(copy + plan.shift, data, size);
  Scene owner;
  const LoadResult o = LoadScene(OwnedBytes{copy + plan.shift, size, std::free, copy}, owner);
  if (o.status != full.status || WrittenBack(owner, o) != written) __builtin_trap();

  LoadOptions meshesOnly;
  meshesOnly.meshesOnly = true;
  LoadScene(data, size, scene, meshesOnly);
  return 0;
}
