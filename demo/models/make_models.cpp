// Writes the 3D part's sources into a directory: "knot.obj", a (2, 3) torus knot as a
// tube of triangles with normals and texture coordinates; "envmap.tga", a 128 x 128
// sphere map of a warm horizon under a blue sky for shiny surfaces; and the animated
// stage of the scene part (stage.h).
//
//   make_models DIR
// The build converts knot.obj and stage.gltf to scene files with sceneconv and packs them
// with envmap.tga into data.dat.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model_files.h"
#include "stage.h"

namespace {

using models::kPi;
using V = models::V3;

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
    for (int j = 0; j <= around; ++j)
      std::fprintf(f, "vt %.6f %.6f\n", 4.0 * i / along, double(j) / around);
  auto vertex = [&](int i, int j) { return (i % along) * around + (j % around) + 1; };
  auto uv = [&](int i, int j) { return i * (around + 1) + j + 1; };
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      const int a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1),
                d = vertex(i, j + 1);
      const int ta = uv(i, j), tb = uv(i + 1, j), tc = uv(i + 1, j + 1), td = uv(i, j + 1);
      std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, ta, a, b, tb, b, c, tc, c);
      std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, ta, a, c, tc, c, d, td, d);
    }
  return std::fclose(f) == 0;
}

// A sphere map: the disc is the view of the surroundings; height on it is up.
bool WriteEnvironment(const std::string& path) {
  const int size = 128;
  return models::WriteTga(path, size, size, [](int x, int y) {
    const double u = (x + 0.5) / size * 2 - 1, v = 1 - (y + 0.5) / size * 2;
    if (std::sqrt(u * u + v * v) > 1) return models::Rgb{0.02, 0.02, 0.02};
    const double up = v, glow = std::exp(-std::pow((up + 0.1) * 5, 2));
    return models::Rgb{0.05 + 0.25 * (1 - up) + 1.1 * glow,
                       0.08 + 0.25 * (1 - std::fabs(up)) + 0.5 * glow,
                       0.35 + 0.6 * std::max(0.0, up) + 0.1 * glow};
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteKnot(dir + "/knot.obj") || !WriteEnvironment(dir + "/envmap.tga") ||
      !models::WriteStage(dir)) {
    std::fprintf(stderr, "make_models: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
