/*
 * Loads a scene from a file's bytes and writes what it holds as lines of text. A first pass over
 * the top-level objects counts the kinds that are not taken from a list of their own; the totals,
 * the box around the placed meshes and an entry for each top-level object follow. All lines go
 * through one formatter that appends to the caller's text, so the order of the calls is the order
 * of the output. The scene may point into the caller's bytes, which therefore have to stay
 * unchanged until the description is done.
 */
#include "info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "libs/scene/loader.h"
#include "vintra/math3d.h"

namespace sceneconv {

namespace {

using namespace scenefile;

// Formats into a fixed buffer, then appends the result and a newline. snprintf stops at 511
// characters, so a very long object name shortens its line but cannot overrun the buffer, and the
// newline survives because it is added afterwards. The arguments go through C varargs: strings
// must be passed as c_str(), and each type must match its format.
template <typename... A>
void Line(std::string& text, const char* format, A... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  text += buffer;
  text += '\n';
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// %g keeps six significant digits and drops trailing zeros, so 0.5 gives "0.5" where
// std::to_string would give "0.500000".
std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

const char* MapKind(int32_t kind) {
  return kind == kMapBase ? "base" : kind == kMapReflection ? "reflection" : "other";
}

// The 3D camera's clipping distances.
constexpr double kCameraNear = 0.1, kCameraFar = 100;

// The box around every mesh's vertices placed by its transform, as drawing places them; and a
// hint when the 3D camera cannot show the model well.
void Bounds(Scene& scene, std::string& text) {
  // The box starts inside out, so the first vertex sets both of its ends. If there is no vertex at
  // all, low stays above high, and the test after the loops then leaves without writing a line.
  float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
  for (const SceneMesh* m : scene.meshes) {
    fx::Matrix4 place;
    fx::MatrixIdentity(place);
    // A mesh with no transform under its id keeps the identity matrix, so its vertices count just
    // as they are stored.
    if (const SceneTransform* t = scene.transform(m->id)) {
      fx::Quat q{t->rotation[0], t->rotation[1], t->rotation[2], t->rotation[3]};
      fx::QuatToMatrix(place, q);
      fx::MatrixTranslate(place, fx::Vec3{t->position[0], t->position[1], t->position[2]});
    }
    for (int32_t v = 0; v < m->vertexCount; ++v) {
      const float* f = m->vertex(uint32_t(v));
      fx::Vec3 p{f[0], f[1], f[2]};
      fx::TransformPoint(p, p, place);
      const float xyz[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k)
        low[k] = std::min(low[k], xyz[k]), high[k] = std::max(high[k], xyz[k]);
    }
  }
  if (low[0] > high[0]) return;
  double centre[3], diagonal = 0;
  for (int k = 0; k < 3; ++k) {
    // Widening to double before the arithmetic keeps large coordinates from overflowing: a side of
    // 1e20 squares to 1e40, which a float cannot hold.
    centre[k] = (double(low[k]) + high[k]) / 2;
    diagonal += (double(high[k]) - low[k]) * (double(high[k]) - low[k]);
  }
  // Half the box's diagonal, which is the radius of the sphere through its corners: a box of 2 x 2
  // x 1 has a diagonal of 3 and a radius of 1.5.
  const double radius = std::sqrt(diagonal) / 2;
  const double distance =
      std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
  Line(text, "bounds: %g %g %g .. %g %g %g, centre %g %g %g, radius %g", low[0], low[1], low[2],
       high[0], high[1], high[2], centre[0], centre[1], centre[2], radius);
  // The first test that holds chooses the wording, and null means no hint. Distance is measured
  // from the origin: a model of radius 20 centred 90 units away passes the two size tests but
  // reaches 110, past the far limit of 100.
  const char* problem = radius < kCameraNear      ? "is smaller than the 3D camera's near distance"
                        : 2 * radius > kCameraFar ? "is larger than the 3D camera's far distance"
                        : distance + radius > kCameraFar
                            ? "reaches past the 3D camera's far distance"
                            : nullptr;
  if (problem)
    Line(text,
         "hint: the model %s (the 3D camera sees from %g to %g units away); convert it again with "
         "--fit 1 to scale it to a radius of 1 around the origin",
         problem, kCameraNear, kCameraFar);
}

}  // namespace

bool Describe(const std::vector<uint8_t>& bytes, std::string& text) {
  Scene scene;
  LoadOptions options;
  options.maxLights = INT32_MAX;  // a description is not limited by any OpenGL
  options.borrowBytes = true;     // the bytes outlive the scene: aligned arrays are not copied
  const LoadResult r = LoadScene(bytes.data(), bytes.size(), scene, options);
  if (!r.ok()) {
    text = r.message;
    return false;
  }
  int targets = 0, materials = 0, textures = 0, transforms = 0;
  for (const SceneObject* o : scene.topLevel) {
    // A comparison adds 0 or 1, so an object raises at most the one counter that belongs to its
    // type.
    targets += o->type == kTargetChunk;
    materials += o->type == kMaterialChunk;
    textures += o->type == kTextureChunk;
    transforms += o->type == kTransformChunk;
  }
  // The lines below only append, so text left by the caller has to go first.
  text.clear();
  Line(text, "%zu bytes, %zu top-level chunks", bytes.size(), scene.topLevel.size());
  Line(text,
       "meshes %zu, cameras %zu, lights %zu, helpers %zu, targets %d, materials %d, textures %d, "
       "transforms %d, controllers %zu",
       scene.meshes.size(), scene.cameras.size(), scene.lights.size(), scene.helpers.size(),
       targets, materials, textures, transforms, scene.controllers.size());
  Bounds(scene, text);
  for (const SceneObject* o : scene.topLevel) {
    const char* name = o->name.c_str();
    switch (o->type) {
      case kMeshChunk: {
        // The casts in these cases are unchecked. They rely on the type field agreeing with the
        // object's real class, so a new case must pair the two correctly.
        const auto& m = *static_cast<const SceneMesh*>(o);
        Line(text,
             "mesh %d %s: %d vertices, %d indices, %zu groups, format %d (%d floats per vertex)",
             m.id, Quoted(name).c_str(), m.vertexCount, m.indexCount, m.groups.size(),
             m.vertexFormat, m.stride);
        for (size_t g = 0; g < m.groups.size(); ++g)
          Line(text, "  group %zu: primitive %d, material %d, vertices %u..%u", g,
               m.groups[g].primitive, m.groups[g].materialId, m.groups[g].first, m.groups[g].end);
        break;
      }
      case kCameraChunk: {
        const auto& c = *static_cast<const SceneCamera*>(o);
        Line(text, "camera %d %s: field of view %g, near %g, far %g, target %d", c.id,
             Quoted(name).c_str(), c.fieldOfView, c.nearClip, c.farClip, c.targetId);
        break;
      }
      case kLightChunk: {
        const auto& l = *static_cast<const SceneLight*>(o);
        Line(text, "light %d %s: GL light %d, colour %g %g %g x %g, %s%s", l.id,
             Quoted(name).c_str(), l.lightIndex, l.colour[0], l.colour[1], l.colour[2],
             l.multiplier, l.spot ? "spot" : "omni", l.attenuate ? ", attenuated" : "");
        break;
      }
      case kHelperChunk: Line(text, "helper %d %s", o->id, Quoted(name).c_str()); break;
      case kTargetChunk: Line(text, "target %d %s", o->id, Quoted(name).c_str()); break;
      case kMaterialChunk: {
        const auto& m = *static_cast<const SceneMaterial*>(o);
        // Only a mask has a cutoff to print; a mode that is neither blend nor mask adds nothing to
        // the line.
        const std::string alpha = m.alphaMode == kAlphaBlend ? ", alpha blend"
                                  : m.alphaMode == kAlphaMask
                                      ? ", alpha mask " + Number(m.alphaCutoff)
                                      : "";
        Line(text, "material %d %s: diffuse %g %g %g %g, opacity %g%s, %zu maps", m.id,
             Quoted(name).c_str(), m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3],
             m.opacity, alpha.c_str(), m.maps.size());
        for (const SceneMap* map : m.maps)
          Line(text, "  map %s: texture %d", MapKind(map->kind), map->textureId);
        break;
      }
      case kTextureChunk: {
        const auto& t = *static_cast<const SceneTexture*>(o);
        if (t.hasImage())
          Line(text, "texture %d %s: %d x %d x %d bytes", t.id, Quoted(name).c_str(), t.width,
               t.height, t.bytesPerPixel);
        else
          Line(text, "texture %d %s: no image", t.id, Quoted(name).c_str());
        break;
      }
      case kTransformChunk: {
        const auto& t = *static_cast<const SceneTransform*>(o);
        Line(text, "transform %d: position %g %g %g, rotation %g %g %g %g", t.id, t.position[0],
             t.position[1], t.position[2], t.rotation[0], t.rotation[1], t.rotation[2],
             t.rotation[3]);
        break;
      }
      case kControllerChunk: {
        const auto& c = *static_cast<const SceneController*>(o);
        // The key list must hold something before back() is read. The time of the last position
        // key is shown as the end of the track.
        if (c.animates() && !c.positionKeys.empty())
          Line(text, "controller %d: transform %d, %d samples every %d, track 0 .. %g", c.id,
               c.transformId, c.sampleCount, c.sampleInterval, c.positionKeys.back().time);
        else
          Line(text, "controller %d: transform %d, kind %d, no track", c.id, c.transformId, c.kind);
        break;
      }
      default: Line(text, "map at the top level (ignored)"); break;
    }
  }
  return true;
}

}  // namespace sceneconv
