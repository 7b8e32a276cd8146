#include "grid_nodes.h"

#include <cmath>

#include "libs/formula/formula.h"
#include "vintra/math3d.h"

namespace mainfx::gridnodes {

namespace {

constexpr double kPi = 3.141592653589793;

// Stores a computed value; NaN and infinities become 0.
inline float Finite(double x) { return std::isfinite(x) ? float(x) : 0.0f; }

// Sine and cosine by their series on |x| <= pi/4 (terms to x^17 and x^16,
// exact to double rounding there), with the argument first brought into that
// range by quarter turns. Two per node is most of a generator's work, and
// these run several times faster than the library calls while agreeing with
// them to a few units in the last place of a double; arguments beyond 1e5
// radians go to the library, which reduces them exactly.
constexpr double kS3 = -1.0 / 6, kS5 = 1.0 / 120, kS7 = -1.0 / 5040, kS9 = 1.0 / 362880,
                 kS11 = -1.0 / 39916800, kS13 = 1.0 / 6227020800, kS15 = -1.0 / 1307674368000,
                 kS17 = 1.0 / 355687428096000;
constexpr double kC2 = -1.0 / 2, kC4 = 1.0 / 24, kC6 = -1.0 / 720, kC8 = 1.0 / 40320,
                 kC10 = -1.0 / 3628800, kC12 = 1.0 / 479001600, kC14 = -1.0 / 87178291200,
                 kC16 = 1.0 / 20922789888000;

inline double SinSeries(double x) {
  const double x2 = x * x;
  return x +
         x * x2 *
             (kS3 +
              x2 * (kS5 +
                    x2 * (kS7 + x2 * (kS9 + x2 * (kS11 + x2 * (kS13 + x2 * (kS15 + x2 * kS17)))))));
}
inline double CosSeries(double x) {
  const double x2 = x * x;
  return 1 +
         x2 *
             (kC2 +
              x2 * (kC4 +
                    x2 * (kC6 + x2 * (kC8 + x2 * (kC10 + x2 * (kC12 + x2 * (kC14 + x2 * kC16)))))));
}

inline void SinCos(double a, double& s, double& c) {
  if (!(std::fabs(a) <= 1e5)) {  // also NaN, which the library passes on
    s = std::sin(a);
    c = std::cos(a);
    return;
  }
  // a = k pi/2 + r, with pi/2 split in two parts so that k pi/2 is exact.
  constexpr double kHalfPiHigh = 1.5707963267341256, kHalfPiLow = 6.077100506506192e-11;
  const double k = std::nearbyint(a * (2 / kPi));
  const double r = (a - k * kHalfPiHigh) - k * kHalfPiLow;
  const double sr = SinSeries(r), cr = CosSeries(r);
  switch (int64_t(k) & 3) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = -sr; break;
    case 2: s = -sr, c = -cr; break;
    default: s = -cr, c = sr; break;
  }
}

bool HasNodes(const FxFloatGrid& g) { return g.rows > 0 && g.columns > 0 && g.texcoords; }

}  // namespace

void FillClassic(FxFloatGrid& grid, const Classic& p) {
  if (!HasNodes(grid)) return;
  const int32_t R = grid.rows, C = grid.columns;
  const double xf1 = p.xfactor1, xf2 = p.xfactor2, yf1 = p.yfactor1, yf2 = p.yfactor2;
  const double time = p.time, hx = 0.5 * p.xdist, hy = 0.5 * p.ydist;
  // Every phase is a column term plus a row term, so each sine of a sum is
  // taken apart with the sums of angles formula: the column terms' sines and
  // cosines are computed once per block of columns, the row terms' once per
  // row and block, and per node only the sine and cosine of sin(t1) remain.
  constexpr int32_t kBlock = 128;
  double sa[kBlock], ca[kBlock], se[kBlock], ce[kBlock];
  for (int32_t j0 = 0; j0 < C; j0 += kBlock) {
    const int32_t n = C - j0 < kBlock ? C - j0 : kBlock;
    for (int32_t k = 0; k < n; ++k) {
      const double a = (j0 + k) * kPi / (C * xf1), e = (j0 + k) * kPi / (C * yf2);
      sa[k] = std::sin(a);
      ca[k] = std::cos(a);
      se[k] = std::sin(e);
      ce[k] = std::cos(e);
    }
    for (int32_t i = 0; i < R; ++i) {
      const double b1 = time + i * kPi / (R * yf1);  // row term of t1 and t3
      const double b2 = time + i * kPi / (R * xf2);  // row term of t2
      const double sb1 = std::sin(b1), cb1 = std::cos(b1), sb2 = std::sin(b2), cb2 = std::cos(b2);
      const double base = double(i) / R;
      float* uv = grid.texcoords + (size_t(i) * C + j0) * 2;
      for (int32_t k = 0; k < n; ++k) {
        const double sin1 = sa[k] * cb1 + ca[k] * sb1;  // sin t1
        const double cos2 = ca[k] * cb2 - sa[k] * sb2;  // cos t2
        const double sin3 = se[k] * cb1 + ce[k] * sb1;  // sin t3
        uv[2 * k] = Finite(double(j0 + k) / C + hx * cos2 * SinSeries(sin1));
        uv[2 * k + 1] = Finite(base + hy * sin3 * CosSeries(sin1));
      }
    }
  }
}

void FillTwirl(FxFloatGrid& grid, const Twirl& p) {
  if (!HasNodes(grid)) return;
  const int32_t R = grid.rows, C = grid.columns;
  const double cx = C / 2.0, cy = R / 2.0;
  const double rmax = std::sqrt(cx * cx + cy * cy);
  const double offset = kPi + double(p.angfactor) + double(p.timefactor);
  const double twist = double(p.radfactor) * kPi / rmax;
  const double hx = 0.5 * p.xdist, hy = 0.5 * p.ydist;
  for (int32_t i = 0; i < R; ++i) {
    const double y = i - cy;
    float* uv = grid.texcoords + size_t(i) * C * 2;
    for (int32_t j = 0; j < C; ++j) {
      const double x = j - cx;
      const double r = std::sqrt(x * x + y * y);
      // cos and sin of atan2(y, x) are x / r and y / r (1 and 0 at the centre,
      // where atan2 gives 0); the rest of the angle is turned on by the sums
      // of angles formula.
      const double c0 = r > 0 ? x / r : 1.0, s0 = r > 0 ? y / r : 0.0;
      const double rest = offset + twist * r;
      double sr, cr;
      SinCos(rest, sr, cr);
      uv[2 * j] = Finite(double(j) / C + hx * (c0 * cr - s0 * sr));
      uv[2 * j + 1] = Finite(double(i) / R + hy * (s0 * cr + c0 * sr));
    }
  }
}

namespace {

formula::CompileOptions GridLoops() {
  formula::GridVariableTable& vars = formula::GridVariables();
  formula::CompileOptions options;
  options.loops = {{&vars.t, &vars.numcol, &vars.numrow}, {&vars.row}};
  return options;
}

}  // namespace

CustomFormulas::CustomFormulas()
    : u(formula::GridNameResolver, GridLoops()), v(formula::GridNameResolver, GridLoops()) {}

void FillCustom(FxFloatGrid& grid, CustomFormulas& formulas, const char* uText, const char* vText,
                float time) {
  formula::GridVariableTable& vars = formula::GridVariables();
  vars.t = time;
  vars.numcol = float(grid.columns);
  vars.numrow = float(grid.rows);
  if (!HasNodes(grid)) return;
  const int32_t R = grid.rows, C = grid.columns;
  formula::TextFormula& u = formulas.u;
  formula::TextFormula& v = formulas.v;
  u.followOrReport(uText);
  if (!v.follow(vText, nullptr)) {
    // The first node's u is evaluated before its v fails to parse.
    vars.row = float(0 - R / 2.0);
    vars.col = float(0 - C / 2.0);
    u.enter(0);
    u();
    v.followOrReport(vText);
  }
  u.enter(0);
  v.enter(0);
  for (int32_t i = 0; i < R; ++i) {
    vars.row = float(i - R / 2.0);
    u.enter(1);
    v.enter(1);
    float* uv = grid.texcoords + size_t(i) * C * 2;
    for (int32_t j = 0; j < C; ++j) {
      vars.col = float(j - C / 2.0);
      uv[2 * j] = Finite(u());
      uv[2 * j + 1] = Finite(v());
    }
  }
}

void FillRaycast(FxFloatGrid& grid, const Raycast& p) {
  if (!HasNodes(grid) || !grid.colours) return;
  const int32_t R = grid.rows, C = grid.columns;
  fx::Matrix4 m;
  fx::MatrixIdentity(m);
  fx::MatrixFromEuler(m, p.rotation.x, p.rotation.y, p.rotation.z);
  const double nx = p.normal.x, ny = p.normal.y, nz = p.normal.z;
  const double reach =
      -double(p.dfactor) - (nx * p.position.x + ny * p.position.y + nz * p.position.z);
  const double light = double(p.lightfactor) * p.dfactor;
  const double depth = (C + R) / 2.0;
  for (int32_t i = 0; i < R; ++i) {
    for (int32_t j = 0; j < C; ++j) {
      const fx::Vec3 ray{float(j - C / 2.0), float(i - R / 2.0), float(depth)};
      fx::Vec3 turned, d;
      fx::TransformPoint(turned, ray, m);
      fx::VecNormalize(d, turned);
      const double g = std::fabs(reach / (nx * d.x + ny * d.y + nz * d.z));
      const size_t n = size_t(i) * C + j;
      double u = p.position.x, v = p.position.z, s = 0;
      if (std::isfinite(g)) {
        u += 0.1 * g * d.x;
        v += 0.1 * g * d.z;
        double phi = light / g;
        if (phi > kPi / 2) phi = 1.5707964;
        if (!(phi >= 0)) phi = 0;
        s = 1 - std::cos(phi);
      }
      grid.texcoords[2 * n] = Finite(u);
      grid.texcoords[2 * n + 1] = Finite(v);
      const float shade = Finite(s);
      grid.colours[3 * n] = grid.colours[3 * n + 1] = grid.colours[3 * n + 2] = shade;
    }
  }
}

void Blend(FxFloatGrid& out, const FxFloatGrid& a, const FxFloatGrid& b, float blend) {
  if (!HasNodes(out) || !a.texcoords || !b.texcoords) return;
  const size_t nodes = size_t(out.rows) * out.columns;
  const double w = blend >= 1 ? 1.0 : blend > 0 ? double(blend) : 0.0;  // NaN fails both tests
  const double rest = 1 - w;
  for (size_t k = 0; k < 2 * nodes; ++k)
    out.texcoords[k] = float(w * a.texcoords[k] + rest * b.texcoords[k]);
  const bool colourA = (a.flags & FX_GRID_COLOURS) && a.colours;
  const bool colourB = (b.flags & FX_GRID_COLOURS) && b.colours;
  if (!out.colours || (!colourA && !colourB)) return;
  for (size_t k = 0; k < 3 * nodes; ++k) {
    double c;
    if (colourA && colourB)
      c = w * a.colours[k] + rest * b.colours[k];
    else if (colourA)
      c = w * a.colours[k] + rest * rest;
    else
      c = rest * b.colours[k] + w * w;
    out.colours[k] = float(c);
  }
}

void BuildMesh(int32_t rows, int32_t columns, float width, float height, float* vertices,
               uint32_t* indices) {
  const int32_t R = rows, C = columns;
  for (int32_t i = 0; i < R; ++i) {
    for (int32_t j = 0; j < C; ++j) {
      float* v = vertices + 3 * (size_t(i) * C + j);
      v[0] = float(j * double(width) / (C - 1) - width / 2.0);
      v[1] = float(i * double(height) / (R - 1) - height / 2.0);
      v[2] = 0;
    }
  }
  for (int32_t i = 0; i + 1 < R; ++i) {
    for (int32_t j = 0; j + 1 < C; ++j) {
      uint32_t* q = indices + 4 * (size_t(i) * (C - 1) + j);
      const uint32_t corner = uint32_t(i * C + j);
      q[0] = corner;
      q[1] = corner + 1;
      q[2] = corner + uint32_t(C) + 1;
      q[3] = corner + uint32_t(C);
    }
  }
}

}  // namespace mainfx::gridnodes
