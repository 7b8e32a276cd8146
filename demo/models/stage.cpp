// The 3D part's stage as a glTF 2.0 file ("stage.gltf" with its buffer "stage.bin" and its
// textures "floor.tga", "wall.tga", "metal.tga"), 14 seconds of animation:
//   - a tiled floor and a panelled back wall (base maps);
//   - six chrome pillars in a half circle and a golden orb that turns and bobs on every bar
//     in the middle (base maps; the build gives their materials the reflection map
//     envmap.tga with sceneconv --reflection, since glTF has no sphere maps);
//   - three cameras, "Wide", "Low" and "Orbit", each moving; the demo cuts between them;
//   - a warm point light above and a cold spot light in front, pointing down -z at the wall;
//   - "Spark", a point that circles the orb once every two bars, and "Spark1" .. "Spark4"
//     following it at short delays: the demo hangs its glows on them.
// Y is up, as glTF has it; the scene is looked at from +z.
#include "stage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_files.h"

namespace models {

namespace {

constexpr double kSeconds = 14, kStep = 0.1;  // animation length and key spacing
constexpr int kKeys = int(kSeconds / kStep) + 1;

struct Quat {
  double x, y, z, w;
};

// The rotation that turns a camera (looking down its -z, its +y up) at `eye` towards `at`.
Quat LookAt(V3 eye, V3 at) {
  const V3 z = Unit(eye - at), x = Unit(Cross(V3{0, 1, 0}, z)), y = Cross(z, x);
  // The matrix with columns x, y, z as a quaternion.
  const double m00 = x.x, m11 = y.y, m22 = z.z, trace = m00 + m11 + m22;
  if (trace > 0) {
    const double s = 0.5 / std::sqrt(trace + 1);
    return {(y.z - z.y) * s, (z.x - x.z) * s, (x.y - y.x) * s, 0.25 / s};
  }
  if (m00 > m11 && m00 > m22) {
    const double s = 2 * std::sqrt(1 + m00 - m11 - m22);
    return {0.25 * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
  }
  if (m11 > m22) {
    const double s = 2 * std::sqrt(1 + m11 - m00 - m22);
    return {(y.x + x.y) / s, 0.25 * s, (z.y + y.z) / s, (z.x - x.z) / s};
  }
  const double s = 2 * std::sqrt(1 + m22 - m00 - m11);
  return {(z.x + x.z) / s, (z.y + y.z) / s, 0.25 * s, (x.y - y.x) / s};
}

Quat AboutY(double angle) { return {0, std::sin(angle / 2), 0, std::cos(angle / 2)}; }

double Smooth(double f) { return f * f * (3 - 2 * f); }

// ---- Meshes -------------------------------------------------------------------------------------

struct Mesh {
  std::vector<float> positions, normals, uvs;  // plain triangles
  void vertex(V3 p, V3 n, double u, double v) {
    positions.insert(positions.end(), {float(p.x), float(p.y), float(p.z)});
    normals.insert(normals.end(), {float(n.x), float(n.y), float(n.z)});
    uvs.insert(uvs.end(), {float(u), float(v)});
  }
  // Two triangles a, b, c and a, c, d, counter-clockwise seen from the front.
  void quad(V3 a, V3 b, V3 c, V3 d, V3 n, double u0, double v0, double u1, double v1) {
    vertex(a, n, u0, v0), vertex(b, n, u1, v0), vertex(c, n, u1, v1);
    vertex(a, n, u0, v0), vertex(c, n, u1, v1), vertex(d, n, u0, v1);
  }
};

// A square grid of cells (more cells light better under per-vertex lighting).
Mesh Floor() {
  Mesh m;
  const int cells = 24;
  const double half = 15, size = 2 * half / cells;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const double x = -half + i * size, z = -half + j * size;
      m.quad({x, 0, z + size}, {x + size, 0, z + size}, {x + size, 0, z}, {x, 0, z}, {0, 1, 0}, i,
             j, i + 1, j + 1);
    }
  return m;
}

Mesh Wall() {
  Mesh m;
  const int columns = 28, rows = 10;
  const double width = 44, height = 16, z = -6;
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      const double x0 = -width / 2 + width * i / columns,
                   x1 = -width / 2 + width * (i + 1) / columns;
      const double y0 = height * j / rows, y1 = height * (j + 1) / rows;
      m.quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, 1}, 0.5 * i, 0.5 * j,
             0.5 * (i + 1), 0.5 * (j + 1));
    }
  return m;
}

// An eight-sided column from y = 0 to `height`, flat sides.
Mesh Pillar(double radius, double height) {
  Mesh m;
  const int sides = 8, rows = 6;
  for (int s = 0; s < sides; ++s) {
    const double a0 = 2 * kPi * s / sides, a1 = 2 * kPi * (s + 1) / sides, am = (a0 + a1) / 2;
    const V3 n{std::sin(am), 0, std::cos(am)};
    for (int r = 0; r < rows; ++r) {
      const double y0 = height * r / rows, y1 = height * (r + 1) / rows;
      m.quad({radius * std::sin(a0), y0, radius * std::cos(a0)},
             {radius * std::sin(a1), y0, radius * std::cos(a1)},
             {radius * std::sin(a1), y1, radius * std::cos(a1)},
             {radius * std::sin(a0), y1, radius * std::cos(a0)}, n, double(s) / sides, y0 / height,
             double(s + 1) / sides, y1 / height);
    }
    m.vertex({0, height, 0}, {0, 1, 0}, 0.5, 0.5);
    m.vertex({radius * std::sin(a0), height, radius * std::cos(a0)}, {0, 1, 0}, 0, 0);
    m.vertex({radius * std::sin(a1), height, radius * std::cos(a1)}, {0, 1, 0}, 1, 0);
  }
  return m;
}

Mesh Sphere(double radius) {
  Mesh m;
  const int slices = 40, stacks = 24;
  auto at = [&](int i, int j) {
    const double a = 2 * kPi * i / slices, b = kPi * j / stacks - kPi / 2;
    return V3{std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)};
  };
  for (int i = 0; i < slices; ++i)
    for (int j = 0; j < stacks; ++j) {
      const V3 p[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      const double u0 = 2.0 * i / slices, u1 = 2.0 * (i + 1) / slices, v0 = double(j) / stacks,
                   v1 = double(j + 1) / stacks;
      const double uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
      for (int k : {0, 1, 2, 0, 2, 3}) m.vertex(p[k] * radius, p[k], uv[k][0], uv[k][1]);
    }
  return m;
}

// ---- The glTF file ------------------------------------------------------------------------------

class Gltf {
 public:
  // Appends floats as one buffer view and accessor; -> the accessor's index.
  int accessor(const std::vector<float>& data, int components, bool bounds) {
    const size_t offset = bin_.size();
    bin_.resize(offset + data.size() * 4);
    std::memcpy(bin_.data() + offset, data.data(), data.size() * 4);
    views_ += sep(views_) + "{\"buffer\": 0, \"byteOffset\": " + std::to_string(offset) +
              ", \"byteLength\": " + std::to_string(data.size() * 4) + "}";
    static const char* kTypes[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
    std::string a = "{\"bufferView\": " + std::to_string(views_count_++) +
                    ", \"componentType\": 5126, \"count\": " +
                    std::to_string(data.size() / size_t(components)) + ", \"type\": \"" +
                    kTypes[components] + "\"";
    if (bounds) {
      std::vector<float> lo(size_t(components), 1e30f), hi(size_t(components), -1e30f);
      for (size_t i = 0; i < data.size(); ++i) {
        lo[i % size_t(components)] = std::min(lo[i % size_t(components)], data[i]);
        hi[i % size_t(components)] = std::max(hi[i % size_t(components)], data[i]);
      }
      a += ", \"min\": " + list(lo) + ", \"max\": " + list(hi);
    }
    accessors_ += sep(accessors_) + a + "}";
    return accessors_count_++;
  }

  int mesh(const std::string& name, const Mesh& m, int material) {
    const int p = accessor(m.positions, 3, true), n = accessor(m.normals, 3, false),
              uv = accessor(m.uvs, 2, false);
    meshes_ += sep(meshes_) + "{\"name\": \"" + name +
               "\", \"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(p) +
               ", \"NORMAL\": " + std::to_string(n) + ", \"TEXCOORD_0\": " + std::to_string(uv) +
               "}, \"material\": " + std::to_string(material) + "}]}";
    return meshes_count_++;
  }

  int texture(const std::string& file) {
    images_ += sep(images_) + "{\"uri\": \"" + file + "\"}";
    textures_ += sep(textures_) + "{\"source\": " + std::to_string(textures_count_) + "}";
    return textures_count_++;
  }

  int material(const std::string& name, int texture, Rgb colour, Rgb emission = {0, 0, 0}) {
    materials_ += sep(materials_) + "{\"name\": \"" + name +
                  "\", \"pbrMetallicRoughness\": {\"baseColorFactor\": [" + num(colour.r) + ", " +
                  num(colour.g) + ", " + num(colour.b) +
                  ", 1], \"baseColorTexture\": {\"index\": " + std::to_string(texture) +
                  "}, \"metallicFactor\": 0, \"roughnessFactor\": 1}, \"emissiveFactor\": [" +
                  num(emission.r) + ", " + num(emission.g) + ", " + num(emission.b) + "]}";
    return materials_count_++;
  }

  // A node; `extra` is further JSON members ("\"mesh\": 0" ...). -> its index.
  int node(const std::string& name, const std::string& extra, V3 at = {0, 0, 0},
           Quat turn = {0, 0, 0, 1}) {
    nodes_ += sep(nodes_) + "{\"name\": \"" + name + "\", \"translation\": [" + num(at.x) + ", " +
              num(at.y) + ", " + num(at.z) + "], \"rotation\": [" + num(turn.x) + ", " +
              num(turn.y) + ", " + num(turn.z) + ", " + num(turn.w) + "]" +
              (extra.empty() ? "" : ", " + extra) + "}";
    return nodes_count_++;
  }

  // Animates a node's translation and rotation from functions of time, sampled every kStep.
  template <class Where, class Turn>
  void animate(int node, Where where, Turn turn) {
    if (times_ < 0) {
      std::vector<float> t;
      for (int k = 0; k < kKeys; ++k) t.push_back(float(k * kStep));
      times_ = accessor(t, 1, true);
    }
    std::vector<float> positions, rotations;
    for (int k = 0; k < kKeys; ++k) {
      const double t = k * kStep;
      const V3 p = where(t);
      const Quat q = turn(t);
      positions.insert(positions.end(), {float(p.x), float(p.y), float(p.z)});
      rotations.insert(rotations.end(), {float(q.x), float(q.y), float(q.z), float(q.w)});
    }
    const int p = accessor(positions, 3, false), r = accessor(rotations, 4, false);
    for (const auto& [output, path] : {std::pair{p, "translation"}, std::pair{r, "rotation"}}) {
      samplers_ += sep(samplers_) + "{\"input\": " + std::to_string(times_) +
                   ", \"output\": " + std::to_string(output) + ", \"interpolation\": \"LINEAR\"}";
      channels_ += sep(channels_) + "{\"sampler\": " + std::to_string(samplers_count_++) +
                   ", \"target\": {\"node\": " + std::to_string(node) + ", \"path\": \"" + path +
                   "\"}}";
    }
  }

  void camera(double verticalRadians) {
    cameras_ += sep(cameras_) +
                "{\"type\": \"perspective\", \"perspective\": {\"yfov\": " + num(verticalRadians) +
                ", \"aspectRatio\": 1.3333333, \"znear\": 0.3, \"zfar\": 200}}";
  }
  void light(const std::string& json) { lights_ += sep(lights_) + json; }

  bool write(const std::string& dir) const {
    std::string roots;
    for (int i = 0; i < nodes_count_; ++i) roots += (i ? ", " : "") + std::to_string(i);
    const std::string json =
        "{\n\"asset\": {\"version\": \"2.0\", \"generator\": \"demo/models\"},\n"
        "\"extensionsUsed\": [\"KHR_lights_punctual\"],\n"
        "\"extensions\": {\"KHR_lights_punctual\": {\"lights\": [" +
        lights_ +
        "]}},\n"
        "\"scene\": 0,\n\"scenes\": [{\"nodes\": [" +
        roots +
        "]}],\n"
        "\"nodes\": [\n" +
        nodes_ + "],\n\"meshes\": [\n" + meshes_ + "],\n\"materials\": [\n" + materials_ +
        "],\n\"textures\": [" + textures_ + "],\n\"images\": [" + images_ + "],\n\"cameras\": [" +
        cameras_ + "],\n\"animations\": [{\"name\": \"stage\", \"channels\": [\n" + channels_ +
        "],\n\"samplers\": [\n" + samplers_ + "]}],\n\"accessors\": [\n" + accessors_ +
        "],\n\"bufferViews\": [\n" + views_ +
        "],\n\"buffers\": [{\"byteLength\": " + std::to_string(bin_.size()) +
        ", \"uri\": \"stage.bin\"}]\n}\n";
    return WriteFile(dir + "/stage.gltf", json.data(), json.size()) &&
           WriteFile(dir + "/stage.bin", bin_.data(), bin_.size());
  }

 private:
  static std::string sep(const std::string& s) { return s.empty() ? "" : ",\n"; }
  static std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return text;
  }
  static std::string list(const std::vector<float>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + num(v[i]);
    return s + "]";
  }

  std::vector<uint8_t> bin_;
  std::string views_, accessors_, meshes_, materials_, textures_, images_, nodes_, cameras_,
      lights_, samplers_, channels_;
  int views_count_ = 0, accessors_count_ = 0, meshes_count_ = 0, textures_count_ = 0,
      materials_count_ = 0, nodes_count_ = 0, samplers_count_ = 0, times_ = -1;
};

// ---- Textures -----------------------------------------------------------------------------------

bool WriteTextures(const std::string& dir) {
  // Floor tiles: dark slate with a thin glowing seam.
  const bool floor = WriteTga(dir + "/floor.tga", 64, 64, [](int x, int y) {
    const int edge = std::min({x, y, 63 - x, 63 - y});
    const double seam = edge < 2 ? 1.0 : std::exp(-(edge - 1) * 0.6) * 0.5;
    const double grain = 0.04 * std::sin(x * 0.9 + y * 0.4) * std::sin(y * 1.3);
    return Rgb{0.16 + grain + 0.25 * seam, 0.17 + grain + 0.55 * seam, 0.24 + grain + 0.85 * seam};
  });
  // Wall panels: deep violet with lighter bevels and a row of small lamps.
  const bool wall = WriteTga(dir + "/wall.tga", 64, 64, [](int x, int y) {
    const int edge = std::min({x, y, 63 - x, 63 - y});
    const double bevel = edge < 3 ? 0.5 : 0.0;
    const double lamp = std::exp(-((x - 32) * (x - 32) + (y - 10) * (y - 10)) / 12.0);
    return Rgb{0.3 + bevel * 0.4 + lamp, 0.22 + bevel * 0.3 + 0.7 * lamp,
               0.42 + bevel * 0.5 + 0.4 * lamp};
  });
  // Brushed metal: light grey with fine vertical streaks.
  const bool metal = WriteTga(dir + "/metal.tga", 64, 64, [](int x, int y) {
    const double streak = 0.06 * std::sin(x * 2.7) + 0.04 * std::sin(x * 7.1 + y * 0.05);
    const double band = (y / 8) % 2 ? 0.05 : 0.0;
    const double v = 0.62 + streak + band;
    return Rgb{v, v, v * 1.04};
  });
  return floor && wall && metal;
}

}  // namespace

bool WriteStage(const std::string& dir) {
  if (!WriteTextures(dir)) return false;
  Gltf g;
  const int floorTexture = g.texture("floor.tga"), wallTexture = g.texture("wall.tga"),
            metal = g.texture("metal.tga");
  const int tiles = g.material("Tiles", floorTexture, {1, 1, 1}, {0.02, 0.03, 0.06});
  const int panels = g.material("Panels", wallTexture, {1, 1, 1}, {0.03, 0.02, 0.05});
  const int chrome = g.material("Chrome", metal, {0.55, 0.6, 0.7});
  const int gold = g.material("Gold", metal, {0.8, 0.55, 0.2});
  const int floorMesh = g.mesh("Floor", Floor(), tiles), wallMesh = g.mesh("Wall", Wall(), panels);
  const int pillarMesh = g.mesh("Pillar", Pillar(0.32, 4.2), chrome),
            orbMesh = g.mesh("Orb", Sphere(1.0), gold);

  g.node("Floor", "\"mesh\": " + std::to_string(floorMesh));
  g.node("Wall", "\"mesh\": " + std::to_string(wallMesh));
  for (int i = 0; i < 6; ++i) {
    const double a = kPi * (-0.75 + 0.3 * i);
    g.node("Pillar" + std::to_string(i + 1), "\"mesh\": " + std::to_string(pillarMesh),
           {5.2 * std::sin(a), 0, -5.2 * std::cos(a) * 0.6 - 0.4});
  }
  // The orb turns slowly and rises a little on every bar (two seconds), landing on the downbeat.
  const int orb = g.node("Orb", "\"mesh\": " + std::to_string(orbMesh));
  g.animate(
      orb,
      [](double t) {
        return V3{0, 1.75 + 0.22 * std::sin(kPi * std::fmod(t, 2.0) / 2), 0};
      },
      [](double t) { return AboutY(t * 0.7); });

  // Cameras, numbered 1, 2, 3 in this order.
  const V3 centre{0, 1.6, 0};
  for (int i = 0; i < 3; ++i) g.camera(i == 1 ? 0.95 : 0.75);
  const int wide = g.node("Wide", "\"camera\": 0");
  g.animate(
      wide,
      [](double t) {
        const double f = Smooth(t / kSeconds);
        return V3{-7.5 + 13 * f, 3.4 - 0.8 * f, 12.5 - 2.5 * f};
      },
      [&](double t) {
        const double f = Smooth(t / kSeconds);
        return LookAt(V3{-7.5 + 13 * f, 3.4 - 0.8 * f, 12.5 - 2.5 * f}, centre);
      });
  const int low = g.node("Low", "\"camera\": 1");
  auto lowEye = [](double t) { return V3{3.6 - 0.35 * t, 0.35, 4.6 - 0.1 * t}; };
  g.animate(low, lowEye, [&](double t) { return LookAt(lowEye(t), V3{0, 2.2, 0}); });
  const int orbit = g.node("Orbit", "\"camera\": 2");
  auto orbitEye = [](double t) {
    const double a = -0.95 + 0.14 * t;
    return V3{7.2 * std::sin(a), 2.2 + 0.6 * std::sin(t * 0.45), 7.2 * std::cos(a)};
  };
  g.animate(orbit, orbitEye, [&](double t) { return LookAt(orbitEye(t), V3{0, 1.5, 0}); });

  // Lights: glTF lights fall off with the square of the distance, so intensities are high.
  g.light(
      "{\"name\": \"Key\", \"type\": \"point\", \"color\": [1, 0.78, 0.55], \"intensity\": 32}");
  g.light(
      "{\"name\": \"Spot\", \"type\": \"spot\", \"color\": [0.6, 0.78, 1], \"intensity\": 320, "
      "\"spot\": {\"innerConeAngle\": 0.15, \"outerConeAngle\": 0.3}}");
  g.node("Key", "\"extensions\": {\"KHR_lights_punctual\": {\"light\": 0}}", {-2.5, 6.5, 3.5});
  g.node("Spot", "\"extensions\": {\"KHR_lights_punctual\": {\"light\": 1}}", {0, 2.2, 6.5});

  // The spark circles the orb once every two bars, weaving up and down; its followers trail it.
  auto spark = [](double t) {
    const double a = kPi * t / 2;
    const double r = 2.3 + 0.35 * std::sin(2 * a);
    return V3{r * std::sin(a), 1.8 + 0.75 * std::sin(1.5 * a), r * std::cos(a)};
  };
  for (int k = 0; k < 5; ++k) {
    const int n = g.node(k == 0 ? "Spark" : "Spark" + std::to_string(k), "");
    g.animate(
        n, [&, k](double t) { return spark(t - 0.07 * k); },
        [](double) {
          return Quat{0, 0, 0, 1};
        });
  }
  return g.write(dir);
}

}  // namespace models
