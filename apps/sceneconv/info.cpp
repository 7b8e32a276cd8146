#include "info.h"

#include <cstdio>
#include <string>

#include "libs/scene/loader.h"

namespace sceneconv {

namespace {

using namespace scenefile;

template <typename... A>
void Line(std::string& text, const char* format, A... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  text += buffer;
  text += '\n';
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

const char* MapKind(int32_t kind) {
  return kind == kMapBase ? "base" : kind == kMapReflection ? "reflection" : "other";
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
    targets += o->type == kTargetChunk;
    materials += o->type == kMaterialChunk;
    textures += o->type == kTextureChunk;
    transforms += o->type == kTransformChunk;
  }
  text.clear();
  Line(text, "%zu bytes, %zu top-level chunks", bytes.size(), scene.topLevel.size());
  Line(text,
       "meshes %zu, cameras %zu, lights %zu, helpers %zu, targets %d, materials %d, textures %d, "
       "transforms %d, controllers %zu",
       scene.meshes.size(), scene.cameras.size(), scene.lights.size(), scene.helpers.size(),
       targets, materials, textures, transforms, scene.controllers.size());
  for (const SceneObject* o : scene.topLevel) {
    const char* name = o->name.c_str();
    switch (o->type) {
      case kMeshChunk: {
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
        Line(text, "material %d %s: diffuse %g %g %g %g, opacity %g, %zu maps", m.id,
             Quoted(name).c_str(), m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3],
             m.opacity, m.maps.size());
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
