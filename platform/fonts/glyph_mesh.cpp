#include "glyph_mesh.h"

#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <deque>

namespace fxp::fonts {

namespace {

// What the tessellator's callbacks write into.
struct TessState {
  std::vector<Point2>* out;
  std::deque<std::array<double, 3>> added;  // vertices made where edges cross
  bool failed = false;
};

void GLAPIENTRY OnVertex(void* vertex, void* data) {
  auto* state = static_cast<TessState*>(data);
  const double* v = static_cast<const double*>(vertex);
  state->out->push_back({static_cast<float>(v[0]), static_cast<float>(v[1])});
}

// Having an edge-flag callback makes the tessellator hand out separate
// triangles only (no fans or strips), so one GL_TRIANGLES batch draws them all.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** result, void* data) {
  auto* state = static_cast<TessState*>(data);
  state->added.push_back({coords[0], coords[1], coords[2]});
  *result = state->added.back().data();
}

void GLAPIENTRY OnError(GLenum, void* data) { static_cast<TessState*>(data)->failed = true; }

}  // namespace

bool Tessellate(GlyphMesh& mesh) {
  mesh.triangles.clear();
  if (mesh.contours.empty()) return true;
  GLUtesselator* tess = gluNewTess();
  if (!tess) return false;
  TessState state{&mesh.triangles, {}, false};
  using Callback = void(GLAPIENTRY*)();
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(OnEdgeFlag));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(OnCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(OnError));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);  // output triangles counter-clockwise seen from +z

  // The tessellator keeps pointers to the input until the polygon ends.
  std::size_t total = 0;
  for (const auto& c : mesh.contours) total += c.size();
  std::vector<std::array<double, 3>> input;
  input.reserve(total);
  gluTessBeginPolygon(tess, &state);
  for (const auto& contour : mesh.contours) {
    gluTessBeginContour(tess);
    for (const Point2& p : contour) {
      input.push_back({p.x, p.y, 0.0});
      gluTessVertex(tess, input.back().data(), input.back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (state.failed || mesh.triangles.size() % 3 != 0) {
    mesh.triangles.clear();
    return false;
  }
  return true;
}

}  // namespace fxp::fonts
