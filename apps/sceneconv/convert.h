// convert.h - common model formats to scene files, through the Open Asset Import Library.
//
// What is converted:
//   - every node that holds meshes becomes one scene mesh (the node's meshes are its
//     groups, one material each), vertices expanded to plain triangle lists with
//     normals and the first texture-coordinate channel, the node's scale baked in;
//   - cameras (looking down their own -z) and lights (point and spot) at their nodes: every
//     node that carries a camera is a camera of its own, also where nodes share one; the first
//     eight lights (all that OpenGL offers), the others listed as left out;
//   - every other node below the root becomes a helper, so animated points can be
//     found by name;
//   - each object gets a transform of the same id (world position and rotation);
//   - materials with colours, opacity, shininess strength, two-sided and wire flags
//     and their base (diffuse) and reflection maps; textures embedded in the file or
//     referenced beside it, decoded to RGBA;
//   - the first animation: every object whose node or an ancestor is animated gets a
//     controller sampling its world position and rotation every `sampleInterval`
//     tenths of a second of animation time.
// Everything else the source holds (skinning, morph targets, further texture channels,
// vertex colours, further animations, animated scale, directional lights, orthographic
// cameras, lines and points, other texture kinds, objects past the 1,000 the scene file's
// tables hold: helpers go first) is listed in `unsupported`.
//
// Files: the input may be anywhere; the files it names are read only when they are regular
// files inside its folder or a folder of `Options::allowed` (see file_gate.h). glTF files are
// checked before the model library reads them (gltf_outline.h), and the face count before its
// processing steps. Convert runs in the calling process; sceneconv runs it in a child with
// limits (limited_run.h).
#ifndef APPS_SCENECONV_CONVERT_H
#define APPS_SCENECONV_CONVERT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sceneconv {

struct Options {
  int32_t sampleInterval = 1;  // controller sample spacing in tenths of a second
  // Reflection (sphere) maps to give materials, by material name: the image file (a path
  // relative to the input's folder, or absolute). For formats that have no reflection maps
  // (glTF); a material that has one keeps its own. Naming a material the input does not
  // have, or an image that cannot be read, fails the conversion.
  std::map<std::string, std::string> reflections;
  // Further folders whose files the model may name (besides its own folder).
  std::vector<std::string> allowed;
  // Above 0: the model (its meshes at rest) is scaled and moved so that its bounding box is
  // centred on the origin with a half diagonal of this many units; cameras' clipping distances
  // and lights' reach are scaled alike, and a helper named "sceneconv --fit R: scale S, centre
  // X Y Z" records what was done. A model without meshes, or with no extent, is refused.
  double fitRadius = 0;
  // Whether a key light and a fill light are added (point lights beside the model's bounds):
  // kAuto when the model has no lights of its own, kDefault always (when eight lights leave
  // room), kNone never.
  enum class Lights { kAuto, kDefault, kNone } lights = Lights::kAuto;
};

// Faces (after the import, before triangulation) a model may have.
constexpr uint64_t kMaxFaces = 20000000;
// Lights kept: as many as OpenGL offers at least.
constexpr int kMaxLights = 8;

struct Result {
  bool ok = false;
  std::string error;                     // why nothing was written, when !ok (never empty then)
  std::vector<uint8_t> bytes;            // the scene file
  std::vector<std::string> unsupported;  // one line per feature left out
};

// Reads `input` (any format the library knows, by content and extension) and converts it.
// Throws nothing but std::bad_alloc.
Result Convert(const std::string& input, const Options& options);

}  // namespace sceneconv
#endif  // APPS_SCENECONV_CONVERT_H
