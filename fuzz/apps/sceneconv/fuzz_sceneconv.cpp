// Fuzz target: sceneconv's import path. The first byte picks the kind of file (glTF, GLB, OBJ,
// COLLADA), the rest is its content; it is written to a file of its own folder and converted as
// sceneconv converts (the checks before the model library, the library under the file gate, the
// conversion), in this process. A conversion either succeeds with a scene the loader reads back,
// or fails with a reason.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/sceneconv/convert.h"
#include "libs/scene/loader.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string f = std::filesystem::temp_directory_path().string() + "/fuzz_sceneconv_" +
                          std::to_string(::getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"model.gltf", "model.glb", "model.obj", "model.dae"};
  const std::string path = Folder() + "/" + kNames[data[0] % 4];
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  sceneconv::Options options;
  const sceneconv::Result r = sceneconv::Convert(path, options);
  if (!r.ok) {
    if (r.error.empty()) std::abort();  // a failure always says why
    return 0;
  }
  scenefile::Scene scene;
  scenefile::LoadOptions load;
  load.maxLights = sceneconv::kMaxLights;
  const scenefile::LoadResult loaded =
      scenefile::LoadScene(r.bytes.data(), r.bytes.size(), scene, load);
  if (!loaded.ok()) {
    std::fprintf(stderr, "fuzz_sceneconv: the scene written does not load: %s\n",
                 loaded.message.c_str());
    std::abort();
  }
  return 0;
}
