// grid_nodes.h - the node computations of the grid effects, apart from GL.
//
// Each function fills every node of `grid` (its own rows x columns) in place
// and allocates nothing. R = rows, C = columns, node (i, j) is row i, column j;
// arithmetic runs in double precision and is stored as float. A u, v or
// colour that comes out as NaN or an infinity is stored as 0, so nothing
// that is not a number reaches OpenGL.
#ifndef PLUGINS_MAINFX_COMMON_GRID_NODES_H
#define PLUGINS_MAINFX_COMMON_GRID_NODES_H

#include <cstdint>

#include "libs/formula/formula.h"
#include "vintra/records.h"

namespace mainfx::gridnodes {

// Sine interference. With a = j pi / (C xfactor1):
//   t1 = a + time + i pi / (R yfactor1),  t2 = a + time + i pi / (R xfactor2),
//   t3 = j pi / (C yfactor2) + time + i pi / (R yfactor1)
//   u = j / C + xdist/2 cos t2 sin(sin t1),  v = i / R + ydist/2 sin t3 cos(sin t1)
struct Classic {
  float xfactor1, xfactor2, yfactor1, yfactor2, xdist, ydist, time;
};
void FillClassic(FxFloatGrid& grid, const Classic& p);

// A swirl about the centre. With x = j - C/2, y = i - R/2, r = |(x, y)| and
// rmax = |(C/2, R/2)|: angle = atan2(y, x) + pi + angfactor
// + radfactor pi r / rmax + timefactor; u = j / C + xdist/2 cos angle,
// v = i / R + ydist/2 sin angle.
struct Twirl {
  float radfactor, angfactor, xdist, ydist, timefactor;
};
void FillTwirl(FxFloatGrid& grid, const Twirl& p);

// The two formulas of a custom grid, kept compiled between frames (compiled
// again when a text changes). The frame's variables t, numcol and numrow and
// the row's variable row are their loop levels 0 and 1: what depends only on
// them is computed once per frame or per row, not at every node.
struct CustomFormulas {
  CustomFormulas();
  formula::TextFormula u, v;
};

// Two formulas per node, with the grid variables t = time, numcol = C,
// numrow = R, row = i - R/2, col = j - C/2: u from `uText`, then v from
// `vText`, node by node, exactly as evaluating both texts at every node
// would (the same values, draws and writes). The results are stored as they
// come (no base coordinate added). A text that does not parse ends the
// process as EvaluateExpression does, at the node where it would first be
// evaluated; a grid without nodes evaluates nothing.
void FillCustom(FxFloatGrid& grid, CustomFormulas& formulas, const char* uText, const char* vText,
                float time);

// Rays from `position` through (j - C/2, i - R/2, (C + R)/2), turned by the
// Euler angles `rotation`, cast onto the plane normal . p = -dfactor.
// g = |(-dfactor - normal . position) / (normal . d)| for the unit direction
// d; u = position.x + g d.x / 10, v = position.z + g d.z / 10; shade
// s = 1 - cos(min(lightfactor dfactor / g, pi/2)), with values below 0 or not
// a number taken as 0; colour (s, s, s). A ray that does not meet the plane
// at a finite distance (parallel to it) gets u = position.x, v = position.z
// and shade 0.
struct Raycast {
  FxVector normal;
  float dfactor;
  FxVector position;
  FxVector rotation;
  float lightfactor;
};
void FillRaycast(FxFloatGrid& grid, const Raycast& p);

// Mixes `a` and `b` (same rows and columns as `out`) with the weight w of a
// (clamped to 0..1, NaN counts as 0): uv = w a + (1 - w) b. Colours, per
// channel: both carry colours: w a + (1 - w) b; only a: w a + (1 - w)^2;
// only b: (1 - w) b + w^2; neither: left alone.
void Blend(FxFloatGrid& out, const FxFloatGrid& a, const FxFloatGrid& b, float blend);

// The static part of a drawn mesh of R x C nodes (R, C >= 2): node (i, j) at
// (j width / (C - 1) - width/2, i height / (R - 1) - height/2, 0) into
// `vertices` (3 R C floats); quad i (C - 1) + j with corners i C + j,
// i C + j + 1, (i + 1) C + j + 1, (i + 1) C + j into `indices`
// (4 (R - 1)(C - 1) entries).
void BuildMesh(int32_t rows, int32_t columns, float width, float height, float* vertices,
               uint32_t* indices);

}  // namespace mainfx::gridnodes
#endif  // PLUGINS_MAINFX_COMMON_GRID_NODES_H
