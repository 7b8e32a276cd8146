// Fuzz target: a scene file. It is loaded in full and as meshes only; whatever loads in
// full is written back, and the written file must load again with the same top-level
// objects (the writer is the reader's inverse).
#include <cstdint>
#include <string>
#include <vector>

#include "libs/scene/loader.h"
#include "libs/scene/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scenefile;
  Scene scene;
  LoadResult full = LoadScene(data, size, scene);
  if (!full.ok() && !scene.empty()) __builtin_trap();  // a refused file leaves nothing
  if (full.ok()) {
    std::vector<uint8_t> written;
    std::string why;
    if (!WriteScene(scene, written, why)) __builtin_trap();
    Scene again;
    LoadResult reread = LoadScene(written.data(), written.size(), again);
    if (!reread.ok() || again.topLevel.size() != scene.topLevel.size() ||
        again.meshes.size() != scene.meshes.size() || again.cameras.size() != scene.cameras.size())
      __builtin_trap();
  }
  LoadOptions meshesOnly;
  meshesOnly.meshesOnly = true;
  LoadScene(data, size, scene, meshesOnly);
  return 0;
}
