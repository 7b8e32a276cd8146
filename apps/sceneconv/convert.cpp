#include "convert.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <sys/mman.h>
#include <unistd.h>

#include "file_gate.h"
#include "gated_io.h"
#include "gltf_outline.h"
#include "image_decode.h"
#include "libs/scene/writer.h"

namespace sceneconv {

namespace {

using namespace scenefile;

constexpr double kDegrees = 180.0 / 3.141592653589793;

struct Pose {
  aiVector3D position;
  aiQuaternion rotation;
  aiVector3D scale{1, 1, 1};
};

Pose Decompose(const aiMatrix4x4& m) {
  Pose p;
  m.Decompose(p.scale, p.rotation, p.position);
  return p;
}

// The drawing side turns a stored quaternion into the transpose of its rotation
// matrix, so the file holds the inverse (conjugate) of each world rotation.
void StoreRotation(float out[4], const aiQuaternion& q) {
  out[0] = -q.x, out[1] = -q.y, out[2] = -q.z, out[3] = q.w;
}

class Converter {
 public:
  // `outline` is the glTF file's outline, or null for other formats.
  Converter(const aiScene& scene, const std::string& input, const Options& options,
            const FileGate& gate, const GltfOutline* outline, Result& result)
      : scene_(scene),
        directory_(std::filesystem::path(input).parent_path()),
        options_(options),
        gate_(gate),
        outline_(outline),
        result_(result) {
    std::string extension = std::filesystem::path(input).extension().string();
    for (char& ch : extension) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    gltf_ = extension == ".gltf" || extension == ".glb" || outline != nullptr;
    collada_ = extension == ".dae" || extension == ".zae";
  }

  bool run() {
    if (scene_.mNumAnimations > 0) animation_ = scene_.mAnimations[0];
    if (scene_.mNumAnimations > 1)
      note(std::to_string(scene_.mNumAnimations - 1) +
           " further animation(s): only the first is converted");
    if (animation_) {
      for (unsigned i = 0; i < animation_->mNumChannels; ++i) {
        const aiNodeAnim* c = animation_->mChannels[i];
        channels_[c->mNodeName.C_Str()] = c;
        if (c->mNumScalingKeys > 1)
          note("animated scale of node '" + std::string(c->mNodeName.C_Str()) + "'");
      }
      if (animation_->mNumMeshChannels || animation_->mNumMorphMeshChannels)
        note("mesh and morph animation channels");
    }
    for (unsigned i = 0; i < scene_.mNumCameras; ++i)
      cameras_[scene_.mCameras[i]->mName.C_Str()] = scene_.mCameras[i];
    for (unsigned i = 0; i < scene_.mNumLights; ++i)
      lights_[scene_.mLights[i]->mName.C_Str()] = scene_.mLights[i];
    if (outline_) matchGltfNodes();
    // A model without meshes is "incomplete" to the library, which then makes a stand-in mesh of
    // its node tree; that is no part of the model.
    meshless_ = (scene_.mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0;
    if (meshless_) note("the model has no meshes: its cameras, lights and nodes are converted");
    for (unsigned i = 0; i < scene_.mNumMaterials && ok() && !meshless_; ++i) material(i);
    for (const auto& [name, image] : options_.reflections)
      if (ok() && !reflected_.count(name))
        fail("no material named '" + name + "' to give the reflection map " + image);
    if (!ok()) return false;
    const Box box = bounds();
    if (options_.fitRadius > 0 && !fit(box)) return false;
    std::vector<Item> items = gather();
    keep(items);
    for (const Item& item : items) {
      if (!item.kept) continue;
      switch (item.kind) {
        case Item::kMesh: mesh(item.node, item.global); break;
        case Item::kCamera: camera(item.node, *item.camera, item.global); break;
        case Item::kLight: light(item.node, *item.light, item.global); break;
        case Item::kHelper: helper(item.node, item.global); break;
      }
      if (!ok()) return false;
    }
    int lightCount = 0;
    for (const Item& item : items) lightCount += item.kind == Item::kLight && item.kept;
    if (options_.lights == Options::Lights::kDefault ||
        (options_.lights == Options::Lights::kAuto && lightCount == 0 && !box.empty()))
      defaultLights(box, lightCount);
    if (!ok()) return false;
    std::string why;
    for (const auto& o : objects_)
      if (!WriteObject(writer_, *o, why)) return fail(why);
    result_.bytes = writer_.take();
    return true;
  }

 private:
  bool ok() const { return result_.error.empty(); }
  bool fail(const std::string& why) {
    if (ok()) result_.error = why;
    return false;
  }
  void note(const std::string& what) {
    if (std::find(result_.unsupported.begin(), result_.unsupported.end(), what) ==
        result_.unsupported.end())
      result_.unsupported.push_back(what);
  }
  template <class T>
  T& add(std::unique_ptr<T> object) {
    T& ref = *object;
    objects_.push_back(std::move(object));
    return ref;
  }
  // The next node id (meshes, cameras, lights, helpers share the node table).
  int32_t nextId() {
    if (nextNode_ >= kTableSize) {
      fail("more than " + std::to_string(kTableSize) +
           " objects: the scene file's tables hold no more");
      return -1;
    }
    return nextNode_++;
  }

  // ---- Materials and textures ------------------------------------------------------------------

  void material(unsigned index) {
    if (index >= unsigned(kTableSize)) {
      fail("more than " + std::to_string(kTableSize) + " materials");
      return;
    }
    const aiMaterial& m = *scene_.mMaterials[index];
    auto out = std::make_unique<SceneMaterial>();
    out->id = int32_t(index);
    aiString name;
    if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out->name = name.C_Str();
    auto colour = [&](const char* key, unsigned type, unsigned idx, float* rgba) {
      aiColor4D c;
      if (aiGetMaterialColor(&m, key, type, idx, &c) == AI_SUCCESS)
        rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = c.a;
    };
    colour(AI_MATKEY_COLOR_AMBIENT, out->ambient);
    colour(AI_MATKEY_COLOR_DIFFUSE, out->diffuse);
    colour(AI_MATKEY_BASE_COLOR, out->diffuse);
    colour(AI_MATKEY_COLOR_SPECULAR, out->specular);
    colour(AI_MATKEY_COLOR_EMISSIVE, out->emission);
    float f;
    if (m.Get(AI_MATKEY_OPACITY, f) == AI_SUCCESS) out->opacity = f;
    out->diffuse[3] = std::min(out->diffuse[3], out->opacity);
    if (m.Get(AI_MATKEY_SHININESS, f) == AI_SUCCESS) out->shininess = f;
    if (m.Get(AI_MATKEY_SHININESS_STRENGTH, f) == AI_SUCCESS) out->specularLevel = f;
    int i;
    if (m.Get(AI_MATKEY_TWOSIDED, i) == AI_SUCCESS) out->twoSided = i != 0;
    if (m.Get(AI_MATKEY_ENABLE_WIREFRAME, i) == AI_SUCCESS) out->wire = i != 0;
    if (m.Get(AI_MATKEY_SHADING_MODEL, i) == AI_SUCCESS) out->smooth = i != aiShadingMode_Flat;
    // glTF's alpha modes: cut-out (MASK, with its cut-off) and see-through (BLEND) surfaces.
    aiString alphaMode;
    if (m.Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS) {
      if (std::strcmp(alphaMode.C_Str(), "MASK") == 0) {
        out->alphaMode = kAlphaMask;
        if (m.Get(AI_MATKEY_GLTF_ALPHACUTOFF, f) == AI_SUCCESS) out->alphaCutoff = f;
      } else if (std::strcmp(alphaMode.C_Str(), "BLEND") == 0) {
        out->alphaMode = kAlphaBlend;
      }
    }

    std::vector<std::unique_ptr<SceneMap>> maps;
    auto map = [&](aiTextureType type, int32_t kind) {
      if (m.GetTextureCount(type) == 0) return false;
      aiString path;
      if (m.GetTexture(type, 0, &path) != AI_SUCCESS) return false;
      const int32_t texture = textureFor(path.C_Str());
      if (texture < 0) return true;
      auto out = std::make_unique<SceneMap>();
      out->kind = kind;
      out->textureId = texture;
      maps.push_back(std::move(out));
      return true;
    };
    if (!map(aiTextureType_DIFFUSE, kMapBase)) map(aiTextureType_BASE_COLOR, kMapBase);
    const bool reflects = map(aiTextureType_REFLECTION, kMapReflection);
    if (auto it = options_.reflections.find(out->name); it != options_.reflections.end()) {
      reflected_.insert(it->first);
      if (!reflects) {
        const int32_t texture = textureFor(it->second, true);
        if (texture < 0) {
          fail("reflection map '" + it->second + "' of material '" + it->first +
               "' cannot be read: " + lastWhy_);
          return;
        }
        auto added = std::make_unique<SceneMap>();
        added->kind = kMapReflection;
        added->textureId = texture;
        maps.push_back(std::move(added));
      }
    }
    static const std::pair<aiTextureType, const char*> kOther[] = {
        {aiTextureType_SPECULAR, "specular"},
        {aiTextureType_AMBIENT, "ambient"},
        {aiTextureType_EMISSIVE, "emissive"},
        {aiTextureType_HEIGHT, "height"},
        {aiTextureType_NORMALS, "normal"},
        {aiTextureType_SHININESS, "shininess"},
        {aiTextureType_OPACITY, "opacity"},
        {aiTextureType_DISPLACEMENT, "displacement"},
        {aiTextureType_LIGHTMAP, "light"},
        {aiTextureType_METALNESS, "metalness"},
        {aiTextureType_DIFFUSE_ROUGHNESS, "roughness"},
        {aiTextureType_AMBIENT_OCCLUSION, "occlusion"},
        {aiTextureType_EMISSION_COLOR, "emission"}};
    for (const auto& [type, what] : kOther)
      if (m.GetTextureCount(type) > 0)
        note(std::string(what) + " maps (material '" + out->name +
             "'): only base and reflection maps are kept");
    if (m.GetTextureCount(aiTextureType_DIFFUSE) > 1)
      note("further diffuse map layers (material '" + out->name + "')");
    SceneMaterial& kept = add(std::move(out));
    for (auto& mp : maps) kept.maps.push_back(mp.get()), maps_.push_back(std::move(mp));
  }

  // The texture id for a texture path ("*N" or a name of an embedded texture, else a
  // file beside the input, or one the author `named`); -1 when it cannot be read (noted).
  int32_t textureFor(const std::string& path, bool named = false) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    int32_t id = -1;
    Image image;
    std::string why;
    if (const aiTexture* embedded = scene_.GetEmbeddedTexture(path.c_str())) {
      if (embedded->mHeight == 0) {
        image =
            DecodeImage(reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth, why);
      } else {
        image.width = int32_t(embedded->mWidth), image.height = int32_t(embedded->mHeight);
        for (unsigned i = 0; i < embedded->mWidth * embedded->mHeight; ++i) {
          const aiTexel& t = embedded->pcData[i];
          image.rgba.insert(image.rgba.end(), {t.r, t.g, t.b, t.a});
        }
      }
    } else {
      // A picture the author named is read from anywhere; one the model names only through the
      // gate.
      std::filesystem::path file = std::filesystem::path(path);
      if (file.is_relative()) file = directory_ / file;
      std::vector<uint8_t> bytes;
      if (named ? ReadNamedFile(file.string(), kMaxImageFileBytes, bytes, why)
                : gate_.read(file.string(), kMaxImageFileBytes, bytes, why))
        image = DecodeImage(bytes.data(), bytes.size(), why);
    }
    if (image.width > 0 && nextTexture_ < kTableSize) {
      auto t = std::make_unique<SceneTexture>();
      t->id = id = nextTexture_++;
      // A texture is named as the model names it; a path that only this machine knows
      // (an absolute one) by its file name.
      const std::filesystem::path named(path);
      t->name = named.is_absolute() ? named.filename().string() : path;
      t->flags = kTextureHasImage;
      t->width = image.width, t->height = image.height, t->bytesPerPixel = 4;
      // Texture coordinates here have v = 0 at the picture's bottom row, which OpenGL
      // takes as row 0: the rows are written bottom first.
      const size_t row = size_t(image.width) * 4;
      t->pixels.reserve(row * size_t(image.height));
      for (int32_t y = image.height - 1; y >= 0; --y)
        t->pixels.insert(t->pixels.end(), image.rgba.begin() + long(row * size_t(y)),
                         image.rgba.begin() + long(row * size_t(y + 1)));
      add(std::move(t));
    } else {
      lastWhy_ = why.empty() ? "more than " + std::to_string(kTableSize) + " textures" : why;
      note("texture '" + path + "' left out: " + lastWhy_);
    }
    textures_[path] = id;
    return id;
  }

  // ---- Nodes
  // -------------------------------------------------------------------------------------

  bool animated(const aiNode* n) const {
    for (; n; n = n->mParent)
      if (channels_.count(n->mName.C_Str())) return true;
    return false;
  }

  // The node's local matrix at animation time `ticks`.
  aiMatrix4x4 localAt(const aiNode* n, double ticks) const {
    auto it = channels_.find(n->mName.C_Str());
    if (it == channels_.end()) return n->mTransformation;
    const aiNodeAnim& c = *it->second;
    Pose rest = Decompose(n->mTransformation);
    aiVector3D position = c.mNumPositionKeys
                              ? interpolate(c.mPositionKeys, c.mNumPositionKeys, ticks)
                              : rest.position;
    aiVector3D scale =
        c.mNumScalingKeys ? interpolate(c.mScalingKeys, c.mNumScalingKeys, ticks) : rest.scale;
    aiQuaternion rotation = rest.rotation;
    if (c.mNumRotationKeys) {
      const aiQuatKey* k = c.mRotationKeys;
      const unsigned n = c.mNumRotationKeys;
      if (ticks <= k[0].mTime)
        rotation = k[0].mValue;
      else if (ticks >= k[n - 1].mTime)
        rotation = k[n - 1].mValue;
      else {
        unsigned i = 0;
        while (i + 1 < n && k[i + 1].mTime <= ticks) ++i;
        const double span = k[i + 1].mTime - k[i].mTime;
        aiQuaternion::Interpolate(rotation, k[i].mValue, k[i + 1].mValue,
                                  span > 0 ? float((ticks - k[i].mTime) / span) : 0.0f);
      }
    }
    return aiMatrix4x4(scale, rotation.Normalize(), position);
  }
  static aiVector3D interpolate(const aiVectorKey* k, unsigned n, double ticks) {
    if (ticks <= k[0].mTime) return k[0].mValue;
    if (ticks >= k[n - 1].mTime) return k[n - 1].mValue;
    unsigned i = 0;
    while (i + 1 < n && k[i + 1].mTime <= ticks) ++i;
    const double span = k[i + 1].mTime - k[i].mTime;
    const float f = span > 0 ? float((ticks - k[i].mTime) / span) : 0.0f;
    return k[i].mValue + (k[i + 1].mValue - k[i].mValue) * f;
  }
  aiMatrix4x4 globalAt(const aiNode* n, double ticks) const {
    aiMatrix4x4 m = localAt(n, ticks);
    for (const aiNode* p = n->mParent; p; p = p->mParent) m = localAt(p, ticks) * m;
    return fit_ * m;
  }

  // ---- Size and default lights -----------------------------------------------------------------

  struct Box {
    aiVector3D low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    bool empty() const { return low.x > high.x; }
    aiVector3D centre() const { return (low + high) * 0.5f; }
    float radius() const { return empty() ? 0.0f : (high - low).Length() * 0.5f; }
  };

  // The meshes' vertices at rest, in the model's world space (before any fit).
  Box bounds() const {
    Box box;
    if (meshless_) return box;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending{{scene_.mRootNode, aiMatrix4x4()}};
    while (!pending.empty()) {
      const auto [n, parent] = pending.back();
      pending.pop_back();
      const aiMatrix4x4 global = parent * n->mTransformation;
      for (unsigned k = 0; k < n->mNumMeshes; ++k) {
        const aiMesh& m = *scene_.mMeshes[n->mMeshes[k]];
        for (unsigned v = 0; v < m.mNumVertices; ++v) {
          const aiVector3D p = global * m.mVertices[v];
          box.low = aiVector3D(std::min(box.low.x, p.x), std::min(box.low.y, p.y),
                               std::min(box.low.z, p.z));
          box.high = aiVector3D(std::max(box.high.x, p.x), std::max(box.high.y, p.y),
                                std::max(box.high.z, p.z));
        }
      }
      for (unsigned i = 0; i < n->mNumChildren; ++i) pending.push_back({n->mChildren[i], global});
    }
    return box;
  }

  // Sets fit_ to scale the box to options_.fitRadius about the origin, and records it.
  bool fit(const Box& box) {
    const float radius = box.radius();
    if (!(radius > 0) || !std::isfinite(radius))
      return fail("--fit: the model has no meshes with an extent to scale");
    scale_ = float(options_.fitRadius) / radius;
    const aiVector3D centre = box.centre();
    aiMatrix4x4 scale, move;
    aiMatrix4x4::Scaling(aiVector3D(scale_), scale);
    aiMatrix4x4::Translation(-centre, move);
    fit_ = scale * move;
    const int32_t id = nextId();
    if (id < 0) return false;
    char name[200];
    std::snprintf(name, sizeof name, "sceneconv --fit %g: scale %g, centre %g %g %g",
                  options_.fitRadius, double(scale_), double(centre.x), double(centre.y),
                  double(centre.z));
    auto h = std::make_unique<SceneDummy>();
    h->id = id;
    h->name = name;
    add(std::move(h));
    auto t = std::make_unique<SceneTransform>();
    t->id = id;
    StoreRotation(t->rotation, aiQuaternion());
    add(std::move(t));
    return true;
  }

  // A key light above, right of and in front of the model, and a dimmer fill light on its left,
  // at twice and a half the model's radius from its centre (y up, as the formats have it).
  void defaultLights(const Box& box, int modelLights) {
    if (modelLights + 2 > kMaxLights) {
      note("default lights: the model has " + std::to_string(modelLights) +
           " lights, no room for two more");
      return;
    }
    aiVector3D centre;
    float radius = 1;
    if (!box.empty()) {
      centre = fit_ * box.centre();
      radius = std::max(box.radius() * scale_, 1e-3f);
    }
    const struct {
      const char* name;
      aiVector3D direction;
      float level;
    } kLights[] = {{"default key light", {1.0f, 1.5f, 2.0f}, 1.0f},
                   {"default fill light", {-2.0f, 0.5f, 1.0f}, 0.45f}};
    for (const auto& l : kLights) {
      const int32_t id = nextId();
      if (id < 0) return;
      auto out = std::make_unique<SceneLight>();
      out->id = id;
      out->name = l.name;
      out->colour[0] = out->colour[1] = out->colour[2] = l.level;
      out->affectsSpecular = l.level == 1.0f;
      add(std::move(out));
      aiVector3D direction = l.direction;
      direction.Normalize();
      auto t = std::make_unique<SceneTransform>();
      t->id = id;
      const aiVector3D at = centre + direction * (2.5f * radius);
      t->position[0] = at.x, t->position[1] = at.y, t->position[2] = at.z;
      StoreRotation(t->rotation, aiQuaternion());
      add(std::move(t));
    }
  }

  // A transform of `id` at the pose, and a controller when the node moves. `local`
  // places the object within its node (cameras and lights).
  void place(int32_t id, const aiNode* n, const aiMatrix4x4& global, const aiMatrix4x4& local) {
    const Pose pose = Decompose(global * local);
    auto t = std::make_unique<SceneTransform>();
    t->id = id;
    t->position[0] = pose.position.x, t->position[1] = pose.position.y,
    t->position[2] = pose.position.z;
    StoreRotation(t->rotation, pose.rotation);
    add(std::move(t));
    if (!animation_ || !animated(n)) return;
    const double ticksPerSecond =
        animation_->mTicksPerSecond > 0 ? animation_->mTicksPerSecond : 25.0;
    const double seconds = animation_->mDuration / ticksPerSecond;
    const double step = 0.1 * options_.sampleInterval;
    const int64_t samples = int64_t(std::floor(seconds / step + 1e-9)) + 1;
    if (samples > 1000000) {
      note("animation of node '" + std::string(n->mName.C_Str()) + "' cut to 1000000 samples");
    }
    auto c = std::make_unique<SceneController>();
    c->id = id;
    c->transformId = id;
    c->sampleInterval = options_.sampleInterval;
    c->sampleCount = int32_t(std::min<int64_t>(samples, 1000000));
    for (int32_t i = 0; i < c->sampleCount; ++i) {
      const double ticks = double(i) * step * ticksPerSecond;
      const Pose p = Decompose(globalAt(n, ticks) * local);
      float q[4];
      StoreRotation(q, p.rotation);
      c->samples.insert(c->samples.end(),
                        {p.position.x, p.position.y, p.position.z, q[0], q[1], q[2], q[3]});
    }
    add(std::move(c));
  }

  // One object to write: a node's meshes, a camera or light it carries, or the node alone.
  struct Item {
    enum Kind { kMesh, kCamera, kLight, kHelper } kind;
    const aiNode* node;
    aiMatrix4x4 global;
    const aiCamera* camera = nullptr;
    const aiLight* light = nullptr;
    bool kept = true;
  };

  // For glTF, which camera and light each node carries, from the file's own node tree: the
  // library names a shared camera after one of its nodes only. The two trees are walked side by
  // side; where they differ, the names decide as for other formats.
  void matchGltfNodes() {
    const GltfOutline& o = *outline_;
    const aiNode* root = scene_.mRootNode;
    std::vector<std::pair<const aiNode*, int64_t>> pending;
    if (o.roots.size() == 1) {
      pending.push_back({root, o.roots[0]});
    } else {
      if (root->mNumChildren != o.roots.size()) return;
      for (unsigned i = 0; i < root->mNumChildren; ++i)
        pending.push_back({root->mChildren[i], o.roots[i]});
    }
    std::map<const aiNode*, const GltfNode*> matched;
    while (!pending.empty()) {
      const auto [n, index] = pending.back();
      pending.pop_back();
      const GltfNode& g = o.nodes[size_t(index)];
      if (n->mNumChildren != g.children.size()) return;
      matched[n] = &g;
      for (unsigned i = 0; i < n->mNumChildren; ++i)
        pending.push_back({n->mChildren[i], g.children[i]});
    }
    gltfNodes_ = std::move(matched);
  }

  // The camera and light of a node: from the glTF outline where matched, else by name.
  const aiCamera* cameraOf(const aiNode* n) const {
    if (auto it = gltfNodes_.find(n); it != gltfNodes_.end())
      return it->second->camera >= 0 && it->second->camera < int64_t(scene_.mNumCameras)
                 ? scene_.mCameras[it->second->camera]
                 : nullptr;
    auto it = cameras_.find(n->mName.C_Str());
    return it == cameras_.end() ? nullptr : it->second;
  }
  const aiLight* lightOf(const aiNode* n) const {
    if (auto it = gltfNodes_.find(n); it != gltfNodes_.end())
      return it->second->light >= 0 && it->second->light < int64_t(scene_.mNumLights)
                 ? scene_.mLights[it->second->light]
                 : nullptr;
    auto it = lights_.find(n->mName.C_Str());
    return it == lights_.end() ? nullptr : it->second;
  }

  // Every object the node tree gives, in the tree's order (depth first, without recursion:
  // trees may be deep).
  std::vector<Item> gather() const {
    std::vector<Item> items;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending{{scene_.mRootNode, fit_}};
    while (!pending.empty()) {
      const auto [n, parent] = pending.back();
      pending.pop_back();
      const aiMatrix4x4 global = parent * n->mTransformation;
      const size_t before = items.size();
      if (n->mNumMeshes > 0 && !meshless_) items.push_back({Item::kMesh, n, global});
      if (const aiCamera* c = cameraOf(n)) items.push_back({Item::kCamera, n, global, c});
      if (const aiLight* l = lightOf(n)) items.push_back({Item::kLight, n, global, nullptr, l});
      if (items.size() == before && n != scene_.mRootNode)
        items.push_back({Item::kHelper, n, global});
      for (unsigned i = n->mNumChildren; i-- > 0;) pending.push_back({n->mChildren[i], global});
    }
    return items;
  }

  // Chooses what is written: the first eight lights, and at most the scene file's 1,000 objects,
  // helpers given up first. What is left out is listed.
  void keep(std::vector<Item>& items) {
    std::vector<std::string> lights;
    int lightCount = 0;
    for (Item& item : items)
      if (item.kind == Item::kLight && ++lightCount > kMaxLights) {
        item.kept = false;
        lights.push_back(item.node->mName.C_Str());
      }
    if (!lights.empty())
      note(std::to_string(lights.size()) + " light(s) after the first " +
           std::to_string(kMaxLights) + " (OpenGL offers " + std::to_string(kMaxLights) +
           "): " + NameList(lights) + " left out");
    size_t count = 0;
    for (const Item& item : items) count += item.kept;
    for (const Item::Kind kind : {Item::kHelper, Item::kLight, Item::kCamera, Item::kMesh}) {
      std::vector<std::string> dropped;
      for (size_t i = items.size(); i-- > 0 && count > size_t(kTableSize);) {
        if (items[i].kind != kind || !items[i].kept) continue;
        items[i].kept = false;
        --count;
        dropped.push_back(items[i].node->mName.C_Str());
      }
      if (dropped.empty()) continue;
      std::reverse(dropped.begin(), dropped.end());
      static const char* const kWhat[] = {"meshes", "cameras", "lights", "helpers"};
      note(std::to_string(dropped.size()) + " " + kWhat[kind] + " past the " +
           std::to_string(kTableSize) + " objects a scene file holds: " + NameList(dropped) +
           " left out");
    }
  }
  static std::string NameList(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < 5; ++i) out += (i ? ", '" : "'") + names[i] + "'";
    if (names.size() > 5) out += " and " + std::to_string(names.size() - 5) + " more";
    return out;
  }

  void helper(const aiNode* n, const aiMatrix4x4& global) {
    const int32_t id = nextId();
    if (id < 0) return;
    auto h = std::make_unique<SceneDummy>();
    h->id = id;
    h->name = n->mName.C_Str();
    add(std::move(h));
    place(id, n, global, aiMatrix4x4());
  }

  void mesh(const aiNode* n, const aiMatrix4x4& global) {
    const int32_t id = nextId();
    if (id < 0) return;
    const Pose pose = Decompose(global);
    auto out = std::make_unique<SceneMesh>();
    out->id = id;
    out->name = n->mName.C_Str();
    bool anyUV = false;
    for (unsigned k = 0; k < n->mNumMeshes; ++k)
      anyUV |= scene_.mMeshes[n->mMeshes[k]]->HasTextureCoords(0);
    out->vertexFormat = kVertexPosition | kVertexNormal | (anyUV ? kVertexTexCoord : 0);
    out->stride = VertexStride(out->vertexFormat);
    for (unsigned k = 0; k < n->mNumMeshes; ++k) {
      const aiMesh& m = *scene_.mMeshes[n->mMeshes[k]];
      const std::string what = "mesh '" + std::string(m.mName.C_Str()) + "'";
      if (m.HasBones()) note("skinning of " + what + ": drawn in its rest pose");
      if (m.mNumAnimMeshes) note("morph targets of " + what);
      if (m.GetNumColorChannels()) note("vertex colours of " + what);
      if (m.GetNumUVChannels() > 1) note("texture coordinate channels after the first of " + what);
      const uint32_t first = uint32_t(out->vertexCount);
      for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices != 3) {
          note(std::string(face.mNumIndices < 3 ? "points and lines" : "polygons") + " of " + what);
          continue;
        }
        for (unsigned c = 0; c < 3; ++c) {
          const unsigned v = face.mIndices[c];
          const aiVector3D p = m.mVertices[v];
          aiVector3D normal = m.HasNormals() ? m.mNormals[v] : aiVector3D(0, 0, 1);
          // The node's scale is baked in; normals follow the inverse scale.
          normal =
              aiVector3D(normal.x / pose.scale.x, normal.y / pose.scale.y, normal.z / pose.scale.z)
                  .Normalize();
          out->vertices.insert(out->vertices.end(),
                               {p.x * pose.scale.x, p.y * pose.scale.y, p.z * pose.scale.z,
                                normal.x, normal.y, normal.z});
          if (anyUV) {
            const aiVector3D uv = m.HasTextureCoords(0) ? m.mTextureCoords[0][v] : aiVector3D();
            out->vertices.insert(out->vertices.end(), {uv.x, uv.y});
          }
          out->indices.push_back(out->vertexCount++);
        }
      }
      out->indexCount = out->vertexCount;
      out->groups.push_back(
          {kTriangleList, int32_t(m.mMaterialIndex), first, uint32_t(out->vertexCount)});
    }
    add(std::move(out));
    place(id, n, global, aiMatrix4x4());
  }

  void camera(const aiNode* n, const aiCamera& c, const aiMatrix4x4& global) {
    const int32_t id = nextId();
    if (id < 0) return;
    auto out = std::make_unique<SceneCamera>();
    out->id = id;
    out->name = n->mName.C_Str();
    if (c.mOrthographicWidth > 0)
      note("orthographic camera '" + out->name + "': written as a perspective one");
    // The scene draws with a vertical angle of 0.75 x its field of view. The library
    // documents its angle as half the horizontal one; its glTF reader gives the glTF
    // vertical angle times the aspect instead, and repeats the node's translation as
    // the camera's own position; its COLLADA reader gives the whole horizontal angle.
    const double aspect = c.mAspect > 0 ? c.mAspect : 4.0 / 3.0;
    const double half = collada_ ? double(c.mHorizontalFOV) / 2 : double(c.mHorizontalFOV);
    // (A glTF camera without an aspect ratio keeps its vertical angle as it is.)
    const double vertical = gltf_ ? double(c.mHorizontalFOV) / (c.mAspect > 0 ? c.mAspect : 1.0)
                                  : 2 * std::atan(std::tan(half) / aspect);
    out->fieldOfView = float(vertical * kDegrees / 0.75);
    out->nearClip = c.mClipPlaneNear * scale_;
    out->farClip = c.mClipPlaneFar * scale_;
    add(std::move(out));
    // The camera's own frame: looking along lookAt with up, at its position.
    aiVector3D z = -c.mLookAt;
    z.Normalize();
    aiVector3D x = c.mUp ^ z;
    x.Normalize();
    const aiVector3D y = z ^ x;
    const aiVector3D at = gltf_ ? aiVector3D() : c.mPosition;
    const aiMatrix4x4 local(x.x, y.x, z.x, at.x, x.y, y.y, z.y, at.y, x.z, y.z, z.z, at.z, 0, 0, 0,
                            1);
    place(id, n, global, local);
  }

  void light(const aiNode* n, const aiLight& l, const aiMatrix4x4& global) {
    const int32_t id = nextId();
    if (id < 0) return;
    auto out = std::make_unique<SceneLight>();
    out->id = id;
    out->name = n->mName.C_Str();
    if (l.mType == aiLightSource_SPOT) {
      out->spot = 1;
      out->hotspot = float(2 * l.mAngleOuterCone * kDegrees);
    } else if (l.mType != aiLightSource_POINT) {
      note("light '" + out->name +
           "' of a kind other than point or spot: written as a point light");
    }
    // Colours above 1 become a colour of at most 1 and a multiplier.
    const aiColor3D& c = l.mColorDiffuse;
    const float peak = std::max({c.r, c.g, c.b});
    out->multiplier = peak > 1 ? peak : 1;
    out->colour[0] = c.r / out->multiplier, out->colour[1] = c.g / out->multiplier,
    out->colour[2] = c.b / out->multiplier;
    out->affectsDiffuse = 1;
    out->affectsSpecular = !l.mColorSpecular.IsBlack();
    if (l.mAttenuationQuadratic > 0) {
      out->attenuate = 1;
      out->attenuationEnd =
          float(2.0 / (double(l.mAttenuationQuadratic) * l.mAttenuationQuadratic)) * scale_;
    }
    if (l.mAttenuationLinear != 0 || (l.mAttenuationConstant != 1 && l.mAttenuationConstant != 0))
      note("constant and linear attenuation of light '" + out->name + "'");
    add(std::move(out));
    aiMatrix4x4 local;
    aiMatrix4x4::Translation(l.mPosition, local);
    place(id, n, global, local);
  }

  const aiScene& scene_;
  std::filesystem::path directory_;
  const Options& options_;
  const FileGate& gate_;
  const GltfOutline* outline_;
  Result& result_;
  std::map<const aiNode*, const GltfNode*> gltfNodes_;  // glTF nodes matched to the library's
  std::string lastWhy_;  // why the last texture that failed could not be read
  const aiAnimation* animation_ = nullptr;
  std::map<std::string, const aiNodeAnim*> channels_;
  std::map<std::string, const aiCamera*> cameras_;
  std::map<std::string, const aiLight*> lights_;
  std::map<std::string, int32_t> textures_;
  std::set<std::string> reflected_;  // materials of options_.reflections that the input has
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<std::unique_ptr<SceneMap>> maps_;  // owned here, written with their materials
  ChunkWriter writer_;
  bool gltf_ = false;
  bool meshless_ = false;
  bool collada_ = false;
  int32_t nextNode_ = 0;
  int32_t nextTexture_ = 0;
  aiMatrix4x4 fit_;  // --fit's scale and move, applied above the root; identity without it
  float scale_ = 1;  // its scale
};

}  // namespace

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
      return false;
  return true;
}

// The checks made before the library reads the input: a GLB's lengths, a glTF text's nesting
// and nodes. -> false with `why`; `outline.version2` tells whether an outline was read.
bool CheckInput(const std::string& input, GltfOutline& outline, bool& gltf, std::string& why) {
  gltf = false;
  uint64_t size = 0;
  const int fd = OpenNamedFile(input, kMaxModelFileBytes, &size, why);
  if (fd < 0) return false;
  if (size == 0) {
    ::close(fd);
    why = input + ": the file is empty";
    return false;
  }
  void* mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    why = input + ": cannot be mapped: " + std::strerror(errno);
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(mapped);
  bool ok = true;
  std::string_view json;
  if (size >= 4 && std::memcmp(bytes, "glTF", 4) == 0) {
    gltf = true;
    ok = CheckGlb(bytes, size_t(size), json, why) && ReadGltfOutline(json, outline, why);
  } else if (EndsWith(input, ".gltf")) {
    gltf = true;
    ok = ReadGltfOutline(std::string_view(reinterpret_cast<const char*>(bytes), size_t(size)),
                         outline, why);
  }
  ::munmap(mapped, size_t(size));
  return ok;
}

// The last error the model library wrote to its log ("Validation failed: ..."): some of its
// failures reach the log but not its error string. Attached for one conversion.
class LibraryErrors : public Assimp::LogStream {
 public:
  LibraryErrors() {
    Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
    Assimp::DefaultLogger::get()->attachStream(this, Assimp::Logger::Err);
  }
  ~LibraryErrors() override {
    Assimp::DefaultLogger::get()->detachStream(this, Assimp::Logger::Err);
    Assimp::DefaultLogger::kill();
  }
  LibraryErrors(const LibraryErrors&) = delete;
  LibraryErrors& operator=(const LibraryErrors&) = delete;
  void write(const char* message) override {
    // "Error, T0: the text\n": the text alone.
    std::string text = message;
    if (const size_t colon = text.find(": "); text.rfind("Error", 0) == 0 && colon != text.npos)
      text.erase(0, colon + 2);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) last_ = text;
  }
  const std::string& last() const { return last_; }

 private:
  std::string last_;
};

// "points", "lines" or "points and lines" when the model has vertices but not one face of three
// or more corners, else null (also for a model without meshes, which converts its nodes).
const char* WithoutFaces(const aiScene& scene) {
  bool points = false, lines = false;
  for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
    const aiMesh& m = *scene.mMeshes[i];
    if (m.mNumVertices > 0 && m.mNumFaces == 0) points = true;
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
      if (m.mFaces[f].mNumIndices >= 3) return nullptr;
      (m.mFaces[f].mNumIndices == 2 ? lines : points) = true;
    }
  }
  return points && lines ? "points and lines" : lines ? "lines" : points ? "points" : nullptr;
}

// A failure of the input: "model too complex: INPUT: ..." or "cannot read INPUT: ...".
std::string InputError(const std::string& input, const std::string& why) {
  static const std::string kComplex = "model too complex: ";
  if (why.rfind(kComplex, 0) == 0) return kComplex + input + ": " + why.substr(kComplex.size());
  if (why.rfind(input + ": ", 0) == 0) return "cannot read " + why;
  return "cannot read " + input + ": " + why;
}

}  // namespace

Result Convert(const std::string& input, const Options& options) {
  Result result;
  if (options.sampleInterval < 1) {
    result.error = "the sample interval must be at least 1";
    return result;
  }
  FileGate gate;
  gate.allow(std::filesystem::path(input).parent_path().string());
  for (const std::string& folder : options.allowed)
    if (!gate.allow(folder)) {
      result.error = "cannot allow the folder " + folder + ": it does not exist";
      return result;
    }
  GltfOutline outline;
  bool gltf = false;
  std::string why;
  if (!CheckInput(input, outline, gltf, why)) {
    result.error = InputError(input, why);
    return result;
  }

  LibraryErrors logged;
  Assimp::Importer importer;
  auto* files = new GatedIOSystem(gate, input);
  importer.SetIOHandler(files);  // the importer owns it
  // Normals made where the file has none are smoothed across edges up to 80 degrees:
  // curved surfaces look round and a box keeps its edges.
  importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 80.0f);
  // The files the library could not open come first: they are usually why it failed.
  auto failed = [&](const std::string& what) {
    if (what.find("bad_alloc") != std::string::npos) {
      result.error = "std::bad_alloc";  // told apart by the caller, which knows the memory limit
      return result;
    }
    std::string reason;
    for (const std::string& failure : files->failures())
      reason += (reason.empty() ? "" : "; ") + failure;
    const std::string& said = what.empty() ? logged.last() : what;
    if (!said.empty()) reason += reason.empty() ? said : " (the model library: " + said + ")";
    if (reason.empty()) reason = "the model library gives no reason";
    result.error = InputError(input, reason);
    return result;
  };
  // Read first, processed only after the counts are checked: the processing steps are where a
  // huge model costs hours.
  const aiScene* scene = importer.ReadFile(input, 0);
  if (!scene || !scene->mRootNode) return failed(importer.GetErrorString());
  uint64_t faces = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
  if (faces > kMaxFaces)
    return failed("model too complex: " + std::to_string(faces) + " faces, more than " +
                  std::to_string(kMaxFaces));
  if (const char* only = WithoutFaces(*scene)) {
    result.error = InputError(
        input, std::string("the model has ") + only + " but no faces: there is no surface to draw");
    return result;
  }
  // A scene without meshes (only cameras, lights, nodes) is "incomplete" to the library, and fine
  // here; some of its readers do not say so, and its check would refuse the scene.
  if (scene->mNumMeshes == 0) const_cast<aiScene*>(scene)->mFlags |= AI_SCENE_FLAGS_INCOMPLETE;
  scene = importer.ApplyPostProcessing(aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                                       aiProcess_SortByPType | aiProcess_ValidateDataStructure);
  if (!scene || !scene->mRootNode) return failed(importer.GetErrorString());
  for (const std::string& refusal : gate.refusals())
    result.unsupported.push_back("file refused: " + refusal);
  Converter converter(*scene, input, options, gate, gltf && outline.version2 ? &outline : nullptr,
                      result);
  result.ok = converter.run();
  if (!result.ok) {
    result.bytes.clear();
    if (result.error.empty()) result.error = "the conversion failed";
  }
  return result;
}

}  // namespace sceneconv
