// objects.h - the objects of a scene file, one class per chunk type.
//
// Each class keeps the fields of its chunk as they stand in the file (so that the
// writer can write them back unchanged) and, where loading derives something, the
// derived values beside them. Drawing is not done here: this library has no OpenGL;
// the GL side of the scene lives with the effects that draw it.
//
// read(reader, why) reads the payload from the reader's position; the large arrays
// (samples, vertices, indices, pixels) are copied, or borrowed from the payload as the
// reader allows. -> true, or false with `why` saying which field did not fit or which
// value is out of range (the loader adds the chunk and its byte offset). write(out, why) appends
// the payload exactly as read() reads it -> true, or false when the object's arrays and counts
// disagree.
#ifndef LIBS_SCENE_OBJECTS_H
#define LIBS_SCENE_OBJECTS_H

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "format.h"
#include "payload_reader.h"
#include "scene_array.h"

struct VioSpline;

namespace scenefile {

class Scene;
class FieldReader;
class FieldWriter;

// The large arrays: owned, or borrowed from the loaded bytes (scene_array.h).
using FloatArray = SceneArray<float>;
using IntArray = SceneArray<int32_t>;
using ByteArray = SceneArray<uint8_t>;

// OpenGL enum values the derived fields hold (this library does not include GL).
inline constexpr int32_t kGLLight0 = 0x4000;
inline constexpr int32_t kGLFlat = 0x1D00, kGLSmooth = 0x1D01;
inline constexpr int32_t kGLFront = 0x0404, kGLFrontAndBack = 0x0408;
inline constexpr int32_t kGLLine = 0x1B01, kGLFill = 0x1B02;

class SceneObject {
 public:
  virtual ~SceneObject() = default;

  virtual bool read(PayloadReader& reader, std::string& why) = 0;
  virtual bool write(std::vector<uint8_t>& out, std::string& why) const = 0;
  // Receives the object of a child chunk. Only materials keep children (their maps).
  virtual void addChild(SceneObject* child) {}

  int32_t id = 0;
  uint32_t type = 0;  // the chunk type
  int32_t reference = 0;
  int32_t targetId = -1;
  std::string name;
  Scene* scene = nullptr;
  size_t fileOffset = 0;  // byte offset of the object's chunk, for messages
};

// Holds the common header; the classes without it ignore these members except id.
#define SCENE_OBJECT_IO                                                   \
  bool read(PayloadReader& reader, std::string& why) override;            \
  bool write(std::vector<uint8_t>& out, std::string& why) const override; \
  template <class IO>                                                     \
  void fields(IO& io)

// "RMAC": common header; float field of view (degrees); float far; float near; float (unused).
class SceneCamera : public SceneObject {
 public:
  SceneCamera() { type = kCameraChunk; }
  SCENE_OBJECT_IO;
  float fieldOfView = 45, farClip = 1000, nearClip = 1, unused = 0;
};

// "RPLH" (helper, dummy node): common header; int32 (unused).
class SceneDummy : public SceneObject {
 public:
  SceneDummy() { type = kHelperChunk; }
  SCENE_OBJECT_IO;
  int32_t unused = 0;
};

// "MTGT" (camera look-at point): common header only.
class SceneTarget : public SceneObject {
 public:
  SceneTarget() { type = kTargetChunk; }
  SCENE_OBJECT_IO;
};

// "SRPI", no common header: int32 id of the node it places; float position[3];
// float rotation[4] (quaternion x, y, z, w); float scale[3] (stored, not applied).
class SceneTransform : public SceneObject {
 public:
  SceneTransform() { type = kTransformChunk; }
  SCENE_OBJECT_IO;
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
  float scale[3] = {1, 1, 1};
};

// One key of a controller's track: the time and up to four values (position x, y, z;
// or rotation axis x, y, z and angle in radians).
struct TrackKey {
  float time;
  float value[4];
};

// "LRTC", no common header: int32 id; int32 transform id; int32 kind; int32 has samples;
// int32 stride; then, when has samples is 1: int32 sample count; int32 sample interval;
// sample count x stride floats (position x, y, z, rotation x, y, z, w, then unused).
//
// For kind 4 with samples, loading builds the two track tables below: key i at time
// (i x interval) x 0.1, the position, and the rotation as axis and angle with the
// quaternion's sign kept in the hemisphere of the previous key; and from them two
// spline tracks of the file library: a hermite curve of 3 values for the position and
// a rotation curve in axis-angle form. The controller owns the tracks.
class SceneController : public SceneObject {
 public:
  SceneController() { type = kControllerChunk; }
  ~SceneController() override;
  SceneController(const SceneController&) = delete;
  SceneController& operator=(const SceneController&) = delete;
  SCENE_OBJECT_IO;
  // Fills positionKeys and rotationKeys from the samples (kind 4 with samples) and builds
  // the tracks from them, or clears both. -> false when the library could not make a
  // track (out of memory); the controller then has no tracks.
  bool buildTracks();
  bool animates() const { return kind == kSampledPositionRotation && hasSamples == 1; }
  bool hasTracks() const { return positionTrack && rotationTrack; }
  // Evaluates both tracks at `time` into `position` (x, y, z) and `rotation` (a
  // quaternion x, y, z, w, from the axis and angle of the rotation track). -> false,
  // writing nothing, when there are no tracks.
  bool evaluate(float time, float position[3], float rotation[4]) const;

  int32_t transformId = 0;
  int32_t kind = kSampledPositionRotation;
  int32_t hasSamples = 1;
  int32_t stride = 7;
  int32_t sampleCount = 0;
  int32_t sampleInterval = 1;
  FloatArray samples;  // sampleCount x stride

  std::vector<TrackKey> positionKeys;  // derived
  std::vector<TrackKey> rotationKeys;  // derived
  VioSpline* positionTrack = nullptr;  // derived, owned
  VioSpline* rotationTrack = nullptr;  // derived, owned
};

// "THGL": common header; then 24 fields, of which these are used: int32 spot (word 2),
// float colour[3] (words 4-6), float multiplier (7), int32 affects diffuse (10),
// int32 affects specular (11), int32 attenuate (12), float attenuation end (14),
// float hotspot (16). The other words are kept as read in `unused`.
class SceneLight : public SceneObject {
 public:
  SceneLight() { type = kLightChunk; }
  SCENE_OBJECT_IO;
  // Computes the derived GL parameters from the fields and lightIndex.
  void derive();

  int32_t spot = 0;
  float colour[3] = {1, 1, 1};
  float multiplier = 1;
  int32_t affectsDiffuse = 1, affectsSpecular = 1, attenuate = 0;
  float attenuationEnd = 0;
  float hotspot = 45;
  int32_t unused[14] = {};  // words 0, 1, 3, 8, 9, 13, 15, 17-23 (floats kept as bits)

  // Derived at load.
  int32_t lightIndex = 0;       // 0, 1, 2 ... in file order
  int32_t glLight = kGLLight0;  // GL_LIGHT0 + lightIndex
  float ambient[4] = {0, 0, 0, 0};
  float diffuse[4] = {0, 0, 0, 0};
  float specular[4] = {0, 0, 0, 0};
  float spotCutoff = 180, spotExponent = 0;
  float spotDirection[3] = {0, 0, -1};
  float constantAttenuation = 1, linearAttenuation = 0, quadraticAttenuation = 0;
};

// A run of a mesh's vertices drawn with one material.
struct MeshGroup {
  int32_t primitive;   // 4 = triangle list; other values draw nothing
  int32_t materialId;  // negative: the material of id 0
  uint32_t first;      // first vertex
  uint32_t end;        // one past the last vertex
};

// "HSEM": common header; float offset position[3]; float offset rotation[4]; int32 vertex
// format; int32 vertex count; int32 index count; int32 group count; vertex count x stride
// floats; index count int32; group count x 16-byte MeshGroup.
//
// At load every vertex position p becomes R p - offset position (R: the matrix of the
// normalised offset rotation), so `vertices` holds transformed positions once loaded.
class SceneMesh : public SceneObject {
 public:
  SceneMesh() { type = kMeshChunk; }
  SCENE_OBJECT_IO;
  // Applies the offset to every vertex position (done once by the loader).
  void applyOffset();
  const float* vertex(size_t i) const { return vertices.data() + i * size_t(stride); }

  float offsetPosition[3] = {0, 0, 0};
  float offsetRotation[4] = {0, 0, 0, 1};
  int32_t vertexFormat = kVertexPosition | kVertexNormal | kVertexTexCoord;
  int32_t stride = 8;  // derived from vertexFormat
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
  FloatArray vertices;  // vertexCount x stride
  IntArray indices;     // indexCount; kept for writing and for counting
  std::vector<MeshGroup> groups;
  int32_t displayList = -1;         // compiled by the drawing side on first use
  int32_t blendedDisplayList = -1;  // its groups of kAlphaBlend materials, drawn after the rest
};

// "PAMM", no common header: int32 kind (1 base, 5 reflection); int32 texture id;
// float x4 (unused).
class SceneMap : public SceneObject {
 public:
  SceneMap() { type = kMapChunk; }
  SCENE_OBJECT_IO;
  int32_t kind = kMapBase;
  int32_t textureId = 0;
  float unused[4] = {0, 0, 0, 0};
};

// "LRTM": common header; int32 smooth; int32 two-sided; int32 wire; float wire width;
// float ambient[4], diffuse[4], specular[4], emission[4]; float shininess; float specular
// level; float opacity; float (unused); then, in files that have them (older files end before
// them and read as opaque): int32 alpha mode (kAlphaOpaque, kAlphaMask, kAlphaBlend); float
// alpha cut-off. Map chunks follow as children.
enum AlphaMode : int32_t {
  kAlphaOpaque = 0,  // drawn as before: blended only where opacity is below 1
  kAlphaMask = 1,    // pixels whose alpha is below the cut-off are not drawn (cut-out leaves)
  kAlphaBlend = 2,   // blended over what is behind, after every opaque mesh (glass)
};
class SceneMaterial : public SceneObject {
 public:
  SceneMaterial() { type = kMaterialChunk; }
  SCENE_OBJECT_IO;
  void addChild(SceneObject* child) override;
  // Computes the derived fields.
  void derive();
  // -> index in maps of the first map of that kind, or -1.
  int32_t findMap(int32_t mapKind) const;

  int32_t smooth = 1, twoSided = 0, wire = 0;
  float wireWidth = 1;
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
  float specular[4] = {0, 0, 0, 1};
  float emission[4] = {0, 0, 0, 1};
  float shininess = 0, specularLevel = 1, opacity = 1, unused = 0;
  int32_t alphaMode = kAlphaOpaque;  // an AlphaMode; others are refused
  float alphaCutoff = 0.5f;          // for kAlphaMask
  bool alphaStored = false;          // the payload read held the alpha fields
  std::vector<SceneMap*> maps;       // children, in file order; owned by the scene

  // Derived at load.
  int32_t shadeModel = kGLSmooth, face = kGLFront, polygonMode = kGLFill;
  float litSpecular[4] = {0, 0, 0, 1};  // specular with red, green, blue x specular level
  bool noDepthTest = false;
  bool secondUnitInUse = false;
};

// "RTXT": common header; int32 flags; when bit 0 is set: int32 width; int32 height;
// int32 bytes per pixel (3 RGB, 4 RGBA); int32 (unused); width x height x bytes per pixel
// bytes, row 0 first.
class SceneTexture : public SceneObject {
 public:
  SceneTexture() { type = kTextureChunk; }
  SCENE_OBJECT_IO;
  bool hasImage() const { return (flags & kTextureHasImage) != 0; }

  int32_t flags = 0;
  int32_t width = 0, height = 0, bytesPerPixel = 4, unused = 0;
  ByteArray pixels;
  int32_t glName = -1;  // given by the drawing side when it uploads the image
};

#undef SCENE_OBJECT_IO

}  // namespace scenefile
#endif  // LIBS_SCENE_OBJECTS_H
