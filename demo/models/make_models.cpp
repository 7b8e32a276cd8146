// Writes the 3D part's sources into a directory: "knot.obj", a (2, 3) torus knot as a
// tube of triangles with normals and texture coordinates, and "envmap.tga", a 128 x 128
// sphere map of a warm horizon under a blue sky for shiny surfaces.
//
//   make_models DIR
// The build converts knot.obj to a scene file with sceneconv and packs both into data.dat.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

struct V {
  double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double k) { return {a.x * k, a.y * k, a.z * k}; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V Unit(V a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0 ? a * (1 / l) : V{0, 0, 1};
}

// The knot's centre line at parameter t in [0, 2 pi).
V Knot(double t) {
  const double p = 2, q = 3, r = 1.0 + 0.42 * std::cos(q * t);
  return {r * std::cos(p * t), 0.42 * std::sin(q * t), r * std::sin(p * t)};
}

bool WriteKnot(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const int along = 256, around = 14;
  const double tube = 0.17;
  std::fprintf(f, "# (2, 3) torus knot, %d x %d cells\no knot\n", along, around);
  for (int i = 0; i < along; ++i) {
    const double t = 2 * kPi * i / along;
    const V c = Knot(t), tangent = Unit(Knot(t + 1e-4) - Knot(t - 1e-4));
    const V side = Unit(Cross(tangent, c)), up = Cross(side, tangent);
    for (int j = 0; j < around; ++j) {
      const double a = 2 * kPi * j / around;
      const V n = side * std::cos(a) + up * std::sin(a);
      const V p = c + n * tube;
      std::fprintf(f, "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\n", p.x, p.y, p.z, n.x, n.y, n.z);
    }
  }
  for (int i = 0; i <= along; ++i)
    for (int j = 0; j <= around; ++j) std::fprintf(f, "vt %.6f %.6f\n", 4.0 * i / along, double(j) / around);
  auto vertex = [&](int i, int j) { return (i % along) * around + (j % around) + 1; };
  auto uv = [&](int i, int j) { return i * (around + 1) + j + 1; };
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      const int a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
      const int ta = uv(i, j), tb = uv(i + 1, j), tc = uv(i + 1, j + 1), td = uv(i, j + 1);
      std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, ta, a, b, tb, b, c, tc, c);
      std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, ta, a, c, tc, c, d, td, d);
    }
  return std::fclose(f) == 0;
}

// An uncompressed 32-bit TGA, top row first.
bool WriteEnvironment(const std::string& path) {
  const int size = 128;
  std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(size), 0, uint8_t(size), 0, 32, 0x28};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // A sphere map: the disc is the view of the surroundings; height on it is up.
      const double u = (x + 0.5) / size * 2 - 1, v = 1 - (y + 0.5) / size * 2;
      const double r = std::sqrt(u * u + v * v);
      const double up = v, glow = std::exp(-std::pow((up + 0.1) * 5, 2));
      double red = 0.05 + 0.25 * (1 - up) + 1.1 * glow, green = 0.08 + 0.25 * (1 - std::fabs(up)) + 0.5 * glow,
             blue = 0.35 + 0.6 * std::max(0.0, up) + 0.1 * glow;
      if (r > 1) red = green = blue = 0.02;
      auto byte = [](double c) { return uint8_t(std::lround(std::min(1.0, std::max(0.0, c)) * 255)); };
      bytes.insert(bytes.end(), {byte(blue), byte(green), byte(red), 255});
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteKnot(dir + "/knot.obj") || !WriteEnvironment(dir + "/envmap.tga")) {
    std::fprintf(stderr, "make_models: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
