// The payload of every object class, written once as a list of fields that both the
// reader and the writer walk, so that writing is the exact inverse of reading.
#include "objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "libs/violib/violib.h"
#include "vintra/math3d.h"

namespace scenefile {

// Reads fields in order. After the first failure every further field is skipped, and
// failed() / why() say which field did not fit.
class FieldReader {
 public:
  static constexpr bool kReading = true;
  explicit FieldReader(PayloadReader& r) : r_(r) {}

  void i32(int32_t& v, const char* what) { bytes(&v, 4, what); }
  void f32(float& v, const char* what) { bytes(&v, 4, what); }
  void f32s(float* v, size_t n, const char* what) { bytes(v, 4 * n, what); }
  void i32s(int32_t* v, size_t n, const char* what) { bytes(v, 4 * n, what); }
  // A count that must not be negative.
  void count(int32_t& n, const char* what) {
    i32(n, what);
    if (ok() && n < 0) fail(std::string("negative ") + what + " " + std::to_string(n));
  }
  void name(std::string& text) {
    int32_t length = 0;
    count(length, "name length");
    if (!ok()) return;
    if (size_t(length) > r_.remaining()) return short_(size_t(length), "name");
    text.assign(size_t(length), '\0');
    if (!r_.readBytes(text.data(), size_t(length))) return short_(size_t(length), "name");
  }
  // n elements, checked against what is left before anything is allocated; a scene
  // array borrows them from the payload where the reader allows.
  template <typename Vector>
  void array(Vector& v, int64_t n, const char* what) {
    using T = typename Vector::value_type;
    if (!ok()) return;
    const uint64_t need = uint64_t(n) * sizeof(T);
    if (n < 0 || uint64_t(n) > r_.remaining() / sizeof(T)) {
      v.clear();
      return short_(need, what);
    }
    if (r_.template locate<T>(size_t(n))) return v.clear();  // only its place is wanted
    if constexpr (requires(const T* p, bool c) { v.borrow(p, size_t(n), c); }) {
      const T* elements = nullptr;
      bool changeable = false;
      if (r_.borrow(size_t(n), elements, changeable))
        return v.borrow(elements, size_t(n), changeable);
      v.resize(size_t(n));
      if (n) r_.readBytes(v.writable(), size_t(need));
    } else {
      v.resize(size_t(n));
      if (n) r_.readBytes(v.data(), size_t(need));
    }
  }
  void fail(const std::string& why) {
    if (ok()) why_ = why;
  }
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  // Whether the payload holds `n` more bytes: fields added to a payload later are read only
  // then, so that files written before them read as they did.
  bool holds(size_t n) const { return ok() && r_.remaining() >= n; }

 private:
  void bytes(void* p, size_t n, const char* what) {
    if (!ok()) return;
    if (!r_.readBytes(p, n)) short_(n, what);
  }
  void short_(uint64_t need, const char* what) {
    fail(std::string("payload ends before ") + what + " (needs " + std::to_string(need) +
         " bytes at payload byte " + std::to_string(r_.position()) + ", " +
         std::to_string(r_.remaining()) + " left)");
  }
  PayloadReader& r_;
  std::string why_;
};

// Appends fields in order; fails when an array's size disagrees with its count.
class FieldWriter {
 public:
  static constexpr bool kReading = false;
  explicit FieldWriter(std::vector<uint8_t>& out) : out_(out) {}

  void i32(const int32_t& v, const char*) { put(&v, 4); }
  void f32(const float& v, const char*) { put(&v, 4); }
  void f32s(const float* v, size_t n, const char*) { put(v, 4 * n); }
  void i32s(const int32_t* v, size_t n, const char*) { put(v, 4 * n); }
  void count(const int32_t& n, const char* what) {
    if (n < 0) fail(std::string("negative ") + what);
    i32(n, what);
  }
  void name(const std::string& text) {
    const int32_t length = int32_t(text.size());
    i32(length, "name length");
    put(text.data(), text.size());
  }
  template <typename Vector>
  void array(const Vector& v, int64_t n, const char* what) {
    using T = typename Vector::value_type;
    if (n < 0 || uint64_t(n) != v.size()) {
      fail(std::string(what) + ": the count says " + std::to_string(n) + ", the array holds " +
           std::to_string(v.size()));
      return;
    }
    put(v.data(), v.size() * sizeof(T));
  }
  void fail(const std::string& why) {
    if (ok()) why_ = why;
  }
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  void put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<uint8_t>& out_;
  std::string why_;
};

namespace {

template <class IO>
void CommonHeader(IO& io, SceneObject& o) {
  io.i32(o.id, "id");
  io.i32(o.reference, "reference");
  io.i32(o.targetId, "target id");
  io.name(o.name);
}

template <class T>
bool ReadWith(T& object, PayloadReader& reader, std::string& why) {
  FieldReader io(reader);
  object.fields(io);
  why = io.why();
  return io.ok();
}

template <class T>
bool WriteWith(const T& object, std::vector<uint8_t>& out, std::string& why) {
  FieldWriter io(out);
  const_cast<T&>(object).fields(io);  // the writer only reads the fields
  why = io.why();
  return io.ok();
}

}  // namespace

#define SCENE_OBJECT_READ_WRITE(T)                                                               \
  bool T::read(PayloadReader& reader, std::string& why) { return ReadWith(*this, reader, why); } \
  bool T::write(std::vector<uint8_t>& out, std::string& why) const {                             \
    return WriteWith(*this, out, why);                                                           \
  }

// ---- Camera, helper, target, transform, map -----------------------------------------------

template <class IO>
void SceneCamera::fields(IO& io) {
  CommonHeader(io, *this);
  io.f32(fieldOfView, "field of view");
  io.f32(farClip, "far clipping distance");
  io.f32(nearClip, "near clipping distance");
  io.f32(unused, "camera's last field");
}
SCENE_OBJECT_READ_WRITE(SceneCamera)

template <class IO>
void SceneDummy::fields(IO& io) {
  CommonHeader(io, *this);
  io.i32(unused, "helper's last field");
}
SCENE_OBJECT_READ_WRITE(SceneDummy)

template <class IO>
void SceneTarget::fields(IO& io) {
  CommonHeader(io, *this);
}
SCENE_OBJECT_READ_WRITE(SceneTarget)

template <class IO>
void SceneTransform::fields(IO& io) {
  io.i32(id, "id");
  io.f32s(position, 3, "position");
  io.f32s(rotation, 4, "rotation");
  io.f32s(scale, 3, "scale");
}
SCENE_OBJECT_READ_WRITE(SceneTransform)

template <class IO>
void SceneMap::fields(IO& io) {
  io.i32(kind, "map kind");
  io.i32(textureId, "texture id");
  io.f32s(unused, 4, "map's last four fields");
}
SCENE_OBJECT_READ_WRITE(SceneMap)

// ---- Controller -------------------------------------------------------------------------------

template <class IO>
void SceneController::fields(IO& io) {
  io.i32(id, "id");
  io.i32(transformId, "transform id");
  io.i32(kind, "kind");
  io.i32(hasSamples, "has-samples flag");
  io.i32(stride, "stride");
  if (!io.ok() || hasSamples != 1) return;
  if (stride < 0) return io.fail("negative stride " + std::to_string(stride));
  io.count(sampleCount, "sample count");
  io.i32(sampleInterval, "sample interval");
  if (!io.ok()) return;
  // Position and rotation take the first 7 floats of every sample.
  if (kind == kSampledPositionRotation && sampleCount > 0 && stride < 7)
    return io.fail("stride " + std::to_string(stride) + " is below the 7 floats of a sample");
  io.array(samples, int64_t(sampleCount) * stride, "samples");
}
SCENE_OBJECT_READ_WRITE(SceneController)

SceneController::~SceneController() {
  vio_spline_release(positionTrack);
  vio_spline_release(rotationTrack);
}

bool SceneController::buildTracks() {
  positionKeys.clear();
  rotationKeys.clear();
  vio_spline_release(positionTrack);
  vio_spline_release(rotationTrack);
  positionTrack = rotationTrack = nullptr;
  if (!animates() || stride < 7) return true;
  const size_t n = size_t(sampleCount);
  positionKeys.reserve(n);
  rotationKeys.reserve(n);
  float sign = 1.0f;
  fx::Quat previous{};
  for (size_t i = 0; i < n; ++i) {
    const float* s = samples.data() + i * size_t(stride);
    // The product is formed in 64 bits: long tracks with large intervals stay in order.
    const float time = float(double(int64_t(i) * sampleInterval) * double(0.1f));
    positionKeys.push_back({time, {s[0], s[1], s[2], 0}});
    fx::Quat q{s[3], s[4], s[5], s[6]};
    if (i > 0 && fx::QuatDot(q, previous) < 0.0f) sign = -sign;
    previous = q;
    q = {q.x * sign, q.y * sign, q.z * sign, q.w * sign};
    float angle;
    fx::Vec3 axis;
    fx::QuatToAngleAxis(angle, axis, q);
    rotationKeys.push_back({time, {axis.x, axis.y, axis.z, angle}});
  }

  positionTrack = vio_spline_create(VIO_SPLINE_CURVE, 3);
  rotationTrack = vio_spline_create(VIO_SPLINE_ROTATION, 4);
  bool made = positionTrack && rotationTrack;
  if (made) {
    positionTrack->type = VIO_SPLINE_HERMITE;
    rotationTrack->rotationForm = VIO_ROTATION_AXIS_ANGLE;
  }
  auto addKeys = [&](VioSpline* track, const std::vector<TrackKey>& keys, int values) {
    for (const TrackKey& k : keys) {
      VioSplineKey* key = vio_spline_new_key(track);
      if (!key) return false;
      key->time = k.time;
      key->tension = key->continuity = key->bias = 0;
      for (int v = 0; v < values; ++v) key->values[v] = k.value[v];
      // A time that is not a number is refused; such a sample adds no key.
      if (!vio_spline_add_key(track, key)) vio_spline_free_key(key);
    }
    return vio_spline_prepare(track) != 0;
  };
  made = made && addKeys(positionTrack, positionKeys, 3) && addKeys(rotationTrack, rotationKeys, 4);
  if (!made) {
    vio_spline_release(positionTrack);
    vio_spline_release(rotationTrack);
    positionTrack = rotationTrack = nullptr;
  }
  return made;
}

bool SceneController::evaluate(float time, float position[3], float rotation[4]) const {
  if (!hasTracks()) return false;
  const float* p = vio_spline_evaluate(positionTrack, time);
  position[0] = p[0], position[1] = p[1], position[2] = p[2];
  const float* r = vio_spline_evaluate(rotationTrack, time);
  fx::Quat q;
  fx::QuatFromAngleAxis(q, r[3], fx::Vec3{r[0], r[1], r[2]});
  rotation[0] = q.x, rotation[1] = q.y, rotation[2] = q.z, rotation[3] = q.w;
  return true;
}

// ---- Light --------------------------------------------------------------------------------------

template <class IO>
void SceneLight::fields(IO& io) {
  CommonHeader(io, *this);
  io.i32s(unused + 0, 2, "light's fields 0-1");
  io.i32(spot, "spot flag");
  io.i32(unused[2], "light's field 3");
  io.f32s(colour, 3, "colour");
  io.f32(multiplier, "multiplier");
  io.i32s(unused + 3, 2, "light's fields 8-9");
  io.i32(affectsDiffuse, "affects-diffuse flag");
  io.i32(affectsSpecular, "affects-specular flag");
  io.i32(attenuate, "attenuate flag");
  io.i32(unused[5], "light's field 13");
  io.f32(attenuationEnd, "attenuation end");
  io.i32(unused[6], "light's field 15");
  io.f32(hotspot, "hotspot");
  io.i32s(unused + 7, 7, "light's fields 17-23");
}
SCENE_OBJECT_READ_WRITE(SceneLight)

void SceneLight::derive() {
  glLight = kGLLight0 + lightIndex;
  const float c[4] = {float(double(colour[0]) * multiplier), float(double(colour[1]) * multiplier),
                      float(double(colour[2]) * multiplier), 0.0f};
  std::fill(ambient, ambient + 4, 0.0f);
  for (int i = 0; i < 4; ++i) {
    diffuse[i] = affectsDiffuse ? c[i] : 0.0f;
    specular[i] = affectsSpecular ? c[i] : 0.0f;
  }
  spotCutoff = 180;
  spotExponent = 0;
  if (spot) {
    // OpenGL takes cut-offs of 0..90 and exponents of 0..128 only; a hotspot outside
    // what those allow (or not a number) is brought to the nearest value it takes.
    const double cutoff = double(hotspot) * 0.5;
    spotCutoff = float(std::isnan(cutoff) ? 90.0 : std::clamp(cutoff, 0.0, 90.0));
    const double exponent = 128.0 / std::sqrt(double(hotspot) * 0.25);
    spotExponent = float(std::isnan(exponent) ? 128.0 : std::clamp(exponent, 0.0, 128.0));
  }
  constantAttenuation = 1;
  linearAttenuation = 0;
  quadraticAttenuation = 0;
  if (attenuate) {
    const double q = 1.0 / std::sqrt(double(attenuationEnd) * 0.5);
    // OpenGL refuses negative factors; an end of 0 or below (or NaN) attenuates nothing.
    quadraticAttenuation = float(std::isfinite(q) && q >= 0 ? q : 0.0);
  }
}

// ---- Mesh ---------------------------------------------------------------------------------------

template <class IO>
void SceneMesh::fields(IO& io) {
  CommonHeader(io, *this);
  io.f32s(offsetPosition, 3, "offset position");
  io.f32s(offsetRotation, 4, "offset rotation");
  io.i32(vertexFormat, "vertex format");
  io.count(vertexCount, "vertex count");
  io.count(indexCount, "index count");
  int32_t groupCount = int32_t(groups.size());
  io.count(groupCount, "group count");
  if (!io.ok()) return;
  stride = VertexStride(vertexFormat);
  // The load transform rewrites floats 0..2 of every vertex and drawing reads the normal
  // at 3..5 and the texture coordinate at 6..7: a stride that does not reach the floats
  // the format asks for would let both run into the next vertex or past the array.
  if (vertexCount > 0) {
    const int32_t needed = (vertexFormat & kVertexTexCoord) ? 8
                           : (vertexFormat & kVertexNormal) ? 6
                                                            : 3;
    if (stride < needed)
      return io.fail("vertex format " + std::to_string(vertexFormat) + " gives " +
                     std::to_string(stride) + " floats per vertex, fewer than the " +
                     std::to_string(needed) + " that positions" +
                     ((vertexFormat & kVertexTexCoord) ? ", normals and texture coordinates"
                      : (vertexFormat & kVertexNormal) ? " and normals"
                                                       : "") +
                     " are read from");
  }
  io.array(vertices, int64_t(vertexCount) * stride, "vertices");
  io.array(indices, indexCount, "indices");
  io.array(groups, groupCount, "groups");
  if (!io.ok() || !IO::kReading) return;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].end > uint32_t(vertexCount))
      return io.fail("group " + std::to_string(g) + " ends at vertex " +
                     std::to_string(groups[g].end) + ", beyond the " + std::to_string(vertexCount) +
                     " vertices");
    if (groups[g].materialId >= kTableSize)
      return io.fail("group " + std::to_string(g) + " uses material id " +
                     std::to_string(groups[g].materialId) + ", outside 0.." +
                     std::to_string(kTableSize - 1));
  }
}
SCENE_OBJECT_READ_WRITE(SceneMesh)

void SceneMesh::applyOffset() {
  fx::Matrix4 m;
  fx::Quat q{offsetRotation[0], offsetRotation[1], offsetRotation[2], offsetRotation[3]};
  fx::QuatToMatrix(m, q);  // normalises q, and the stored rotation with it
  offsetRotation[0] = q.x, offsetRotation[1] = q.y, offsetRotation[2] = q.z,
  offsetRotation[3] = q.w;
  // No rotation and no offset (what converters write): nothing moves, so the pass over
  // every vertex is skipped.
  if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1 && offsetPosition[0] == 0 &&
      offsetPosition[1] == 0 && offsetPosition[2] == 0)
    return;
  m.m[12] = -offsetPosition[0];
  m.m[13] = -offsetPosition[1];
  m.m[14] = -offsetPosition[2];
  const size_t s = size_t(stride);
  float* moved = vertices.writable();
  for (size_t i = 0, n = size_t(vertexCount); i < n; ++i) {
    float* v = moved + i * s;
    fx::Vec3 p{v[0], v[1], v[2]};
    fx::TransformPoint(p, p, m);
    v[0] = p.x, v[1] = p.y, v[2] = p.z;
  }
}

// ---- Material ----------------------------------------------------------------------------------

template <class IO>
void SceneMaterial::fields(IO& io) {
  CommonHeader(io, *this);
  io.i32(smooth, "smooth flag");
  io.i32(twoSided, "two-sided flag");
  io.i32(wire, "wire flag");
  io.f32(wireWidth, "wire width");
  io.f32s(ambient, 4, "ambient colour");
  io.f32s(diffuse, 4, "diffuse colour");
  io.f32s(specular, 4, "specular colour");
  io.f32s(emission, 4, "emission colour");
  io.f32(shininess, "shininess");
  io.f32(specularLevel, "specular level");
  io.f32(opacity, "opacity");
  io.f32(unused, "material's last field");
  // Written when they say something or the file read had them: a file without them reads and
  // writes back the same.
  if constexpr (IO::kReading) {
    if (!io.holds(8)) return;
    alphaStored = true;
  } else if (!alphaStored && alphaMode == kAlphaOpaque) {
    return;
  }
  io.i32(alphaMode, "alpha mode");
  io.f32(alphaCutoff, "alpha cut-off");
  if (alphaMode < kAlphaOpaque || alphaMode > kAlphaBlend)
    io.fail("alpha mode " + std::to_string(alphaMode) +
            " is not 0 (opaque), 1 (mask) or 2 (blend)");
}
SCENE_OBJECT_READ_WRITE(SceneMaterial)

void SceneMaterial::addChild(SceneObject* child) {
  if (child && child->type == kMapChunk) maps.push_back(static_cast<SceneMap*>(child));
}

void SceneMaterial::derive() {
  shadeModel = smooth ? kGLSmooth : kGLFlat;
  face = twoSided ? kGLFrontAndBack : kGLFront;
  polygonMode = wire ? kGLLine : kGLFill;
  for (int i = 0; i < 3; ++i) litSpecular[i] = float(double(specular[i]) * specularLevel);
  litSpecular[3] = specular[3];
  noDepthTest = false;
  secondUnitInUse = false;
}

int32_t SceneMaterial::findMap(int32_t mapKind) const {
  for (size_t i = 0; i < maps.size(); ++i)
    if (maps[i]->kind == mapKind) return int32_t(i);
  return -1;
}

// ---- Texture ------------------------------------------------------------------------------------

template <class IO>
void SceneTexture::fields(IO& io) {
  CommonHeader(io, *this);
  io.i32(flags, "flags");
  if (!io.ok() || !hasImage()) return;
  io.count(width, "width");
  io.count(height, "height");
  io.count(bytesPerPixel, "bytes per pixel");
  io.i32(unused, "texture's unused field");
  if (!io.ok()) return;
  // Each factor is below 2^31, so the product of the first two fits; the third is
  // guarded so that a huge size reads as "does not fit" rather than wrapping.
  const int64_t area = int64_t(width) * height;
  const int64_t bytes =
      bytesPerPixel && area > INT64_MAX / bytesPerPixel ? INT64_MAX : area * bytesPerPixel;
  io.array(pixels, bytes, "pixels");
}
SCENE_OBJECT_READ_WRITE(SceneTexture)

}  // namespace scenefile
