// gltf_outline.h - what sceneconv checks in a glTF file before the model library sees it.
//
// The library trusts a GLB's chunk lengths, parses JSON recursively and walks the node tree
// recursively, so a 400-byte GLB that claims a 4 GB chunk, JSON nested 200,000 deep, a node
// chain 20,000 deep or nodes that form a loop would cost it minutes, gigabytes or its stack.
// These are checked here first, in bounded time and memory. The outline read on the way (which
// nodes carry which camera and light) also lets every node that carries a camera become a
// camera, which the library's result alone does not tell when several nodes share one.
#ifndef APPS_SCENECONV_GLTF_OUTLINE_H
#define APPS_SCENECONV_GLTF_OUTLINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sceneconv {

constexpr int kMaxJsonDepth = 64;     // arrays and objects inside one another
constexpr int kMaxNodeDepth = 10000;  // nodes below one another
constexpr uint64_t kMaxNodeTreeSize =
    1000000;  // nodes of the tree, a shared child counted each time

struct GltfNode {
  std::string name;
  int64_t camera = -1;  // index into "cameras", or -1
  int64_t light = -1;   // index into the KHR_lights_punctual lights, or -1
  std::vector<int64_t> children;
};

struct GltfOutline {
  bool version2 = false;  // "asset": {"version": "2.x"}; the rest is read only then
  int64_t scene = -1;     // "scene", or -1
  std::vector<std::vector<int64_t>> scenes;  // each scene's root nodes
  std::vector<GltfNode> nodes;
  size_t cameraCount = 0;
  // The root nodes the library starts from (the chosen scene's), once checked.
  std::vector<int64_t> roots;
};

// Checks a glTF JSON text and reads its outline: nesting depth, then for glTF 2 the node
// references, loops, depth and tree size. -> false with `why` ("JSON nested deeper than 64
// levels at byte 12", "node 3 is its own ancestor").
bool ReadGltfOutline(std::string_view json, GltfOutline& outline, std::string& why);

// Checks a GLB container (glTF binary, version 1 or 2) of `size` bytes: the header's length and
// every chunk's length against the bytes there are. -> false with `why`; else the JSON part in
// `json` (a view into bytes).
bool CheckGlb(const uint8_t* bytes, size_t size, std::string_view& json, std::string& why);

}  // namespace sceneconv
#endif  // APPS_SCENECONV_GLTF_OUTLINE_H
