#include "vertex_arrays.h"

#include <algorithm>

namespace mainfx {

namespace {

// Vertices of one array draw: far inside what a GLsizei counts.
constexpr int64_t kBatchVertices = int64_t(1) << 30;
// Primitives of one edge draw: their indices are built once and reused for every batch.
constexpr int64_t kEdgeBatchPrimitives = int64_t(1) << 16;

// Enables the arrays the attributes have and points them at vertex `first`.
void PointArrays(const VertexArrays& a, int64_t first) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, a.positions.stride, a.positions.at(first));
  if (a.normals.base) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, a.normals.stride, a.normals.at(first));
  }
  if (a.texcoords.base) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, a.texcoords.stride, a.texcoords.at(first));
  }
  if (a.colours.base) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(a.colours.components, GL_FLOAT, a.colours.stride, a.colours.at(first));
  }
}

// Disables the arrays again and leaves the attributes of vertex `last` current.
void FinishArrays(const VertexArrays& a, int64_t last) {
  if (a.colours.base) glDisableClientState(GL_COLOR_ARRAY);
  if (a.texcoords.base) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (a.normals.base) glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (a.normals.base) glNormal3fv(a.normals.at(last));
  if (a.texcoords.base) glTexCoord2fv(a.texcoords.at(last));
  if (a.colours.base) {
    if (a.colours.components == 4) glColor4fv(a.colours.at(last));
    else glColor3fv(a.colours.at(last));
  }
}

}  // namespace

void DrawVertexArrays(GLenum mode, const VertexArrays& arrays, int64_t vertices, int corners) {
  if (vertices <= 0 || !arrays.positions.base || corners < 1) return;
  const int64_t batch = kBatchVertices / corners * corners;
  for (int64_t first = 0; first < vertices; first += batch) {
    PointArrays(arrays, first);
    glDrawArrays(mode, 0, GLsizei(std::min(batch, vertices - first)));
  }
  FinishArrays(arrays, vertices - 1);
}

void EdgeDrawer::draw(const VertexArrays& arrays, int64_t vertices, int corners) {
  const int64_t primitives = corners > 0 ? vertices / corners : 0;
  if (primitives <= 0 || !arrays.positions.base) return;
  const int64_t batch = std::min(primitives, kEdgeBatchPrimitives);
  const size_t needed = size_t(batch) * 2 * size_t(corners);
  if (corners != corners_ || indices_.size() < needed) {
    // A smaller list later uses the front of the same pattern.
    indices_.resize(needed);
    size_t n = 0;
    for (uint32_t p = 0; p < uint32_t(batch); ++p) {
      const uint32_t first = p * uint32_t(corners);
      for (uint32_t k = 0; k < uint32_t(corners); ++k) {
        indices_[n++] = first + k;
        indices_[n++] = first + (k + 1) % uint32_t(corners);
      }
    }
    corners_ = corners;
  }
  for (int64_t first = 0; first < primitives; first += batch) {
    const int64_t n = std::min(batch, primitives - first);
    PointArrays(arrays, first * corners);
    glDrawRangeElements(GL_LINES, 0, GLuint(n * corners - 1), GLsizei(n * 2 * corners), GL_UNSIGNED_INT,
                        indices_.data());
  }
  // The last end sent is the first vertex of the last primitive, closing its outline.
  FinishArrays(arrays, (primitives - 1) * corners);
}

}  // namespace mainfx
