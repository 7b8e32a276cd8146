#include "sphere.h"

#include <cmath>
#include <cstdio>

#include "mainfx/properties.h"

namespace mainfx {

namespace P = mainfx::props::sphere;

namespace {
constexpr double kPi = 3.141592653589793;
// 16,777,216 triangles take 1.6 GB of floats; beyond that a sphere is a mistake, and
// asking for it would only wear out the machine's memory.
constexpr int64_t kMaxTriangles = int64_t(1) << 24;
}  // namespace

int32_t Sphere::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  const int32_t slices = in(P::kSlices), stacks = in(P::kStacks);
  const int64_t triangles = slices > 0 && stacks > 0 ? 2 * int64_t(slices) * stacks : 0;
  slices_ = stacks_ = 0;
  if (triangles > 0 && triangles <= kMaxTriangles &&
      list_.resize(3 * triangles, true, true, false)) {
    slices_ = slices, stacks_ = stacks;
    list_.list()->count = int32_t(triangles);
    list_.list()->flags = FX_GEOM_TEXCOORDS | FX_GEOM_NORMALS;
    buildAngles();
  } else {
    if (triangles > 0) std::fprintf(stderr, "sphere: %d x %d cells are too many\n", slices, stacks);
    list_.clear();
  }
  out(P::kGeomlist, list_.list());
  return 1;
}

void Sphere::buildAngles() {
  latitudes_.resize(size_t(slices_) + 1);
  longitudes_.resize(size_t(stacks_) + 1);
  // Band d spans latitudes d and d + 1, segment i longitudes i and i + 1: each angle is the
  // same expression whichever cell uses it, so its sine and cosine are taken once.
  for (int32_t d = 0; d <= slices_; ++d) {
    const double a = d * kPi / slices_ - kPi / 2;
    latitudes_[size_t(d)] = {std::cos(a), std::sin(a)};
  }
  for (int32_t i = 0; i <= stacks_; ++i) {
    const double b = i * 2 * kPi / stacks_;
    longitudes_[size_t(i)] = {std::cos(b), std::sin(b)};
  }
}

int32_t Sphere::render(float, int32_t) {
  FxGeomList* list = list_.list();
  if (list->count == 0) return 1;
  const double radius = in(P::kRadius);
  float* position = list->positions;
  float* normal = list->normals;
  float* uv = list->texcoords;
  for (int32_t d = 0; d < slices_; ++d) {
    const Angle& a0 = latitudes_[size_t(d)];
    const Angle& a1 = latitudes_[size_t(d) + 1];
    const double v0 = double(d) / slices_, v1 = double(d + 1) / slices_;
    for (int32_t i = 0; i < stacks_; ++i) {
      const Angle& b0 = longitudes_[size_t(i)];
      const Angle& b1 = longitudes_[size_t(i) + 1];
      const double u0 = double(i) / stacks_, u1 = double(i + 1) / stacks_;
      struct Corner {
        const Angle &a, &b;
        double u, v;
      };
      const Corner corners[6] = {{a0, b0, u0, v0}, {a1, b0, u0, v1}, {a1, b1, u1, v1},
                                 {a1, b1, u1, v1}, {a0, b1, u1, v0}, {a0, b0, u0, v0}};
      for (const Corner& c : corners) {
        const double x = c.b.cos * c.a.cos, y = c.a.sin, z = c.a.cos * c.b.sin;
        *position++ = float(radius * x), *position++ = float(radius * y),
        *position++ = float(radius * z);
        *normal++ = float(x), *normal++ = float(y), *normal++ = float(z);
        *uv++ = float(c.u), *uv++ = float(c.v);
      }
    }
  }
  return 1;
}

}  // namespace mainfx
