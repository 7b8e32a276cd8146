/*
 * Sends vertex data to OpenGL through client arrays, as whole primitives or as their edges in
 * lines. Each draw points the arrays at a starting vertex, issues one or more batches counted from
 * there, and finally disables the arrays and sets the current attributes. EdgeDrawer keeps the
 * distinct edges of the last list it worked out and checks them before each reuse; when they
 * cannot be worked out it falls back to a repeating index pattern that draws each side of each
 * primitive.
 */
#include "vertex_arrays.h"

#include <algorithm>
#include <cstring>
#include <new>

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
  // Rounded down to whole primitives: for 3 corners, 1073741824 becomes 1073741823, so the next
  // batch starts on a new triangle.
  const int64_t batch = kBatchVertices / corners * corners;
  for (int64_t first = 0; first < vertices; first += batch) {
    PointArrays(arrays, first);
    // Starts at 0 because PointArrays has already moved the pointers to `first`.
    glDrawArrays(mode, 0, GLsizei(std::min(batch, vertices - first)));
  }
  FinishArrays(arrays, vertices - 1);
}

// Compares addresses and layout, not the floats behind them; edgesStillFit looks at the contents
// separately.
bool operator==(const VertexArrays::Attribute& a, const VertexArrays::Attribute& b) {
  return a.base == b.base && a.components == b.components && a.stride == b.stride;
}

bool operator==(const VertexArrays& a, const VertexArrays& b) {
  return a.positions == b.positions && a.normals == b.normals && a.texcoords == b.texcoords &&
         a.colours == b.colours;
}

void EdgeDrawer::draw(const VertexArrays& arrays, int64_t vertices, int corners, bool shareEdges) {
  const int64_t primitives = corners > 0 ? vertices / corners : 0;
  if (primitives <= 0 || !arrays.positions.base) return;
  if (!shareEdges) {
    drawEveryEdge(arrays, vertices, corners);
    return;
  }
  if (!edgesStillFit(arrays, vertices, corners) && !findEdges(arrays, vertices, corners)) {
    // findEdges may have stopped halfway, leaving firsts_ and edges_ partly rebuilt. No drawable
    // list has -1 vertices, so the next shared draw works them out again.
    keptVertices_ = -1;
    drawEveryEdge(arrays, vertices, corners);
    return;
  }
  PointArrays(arrays, 0);
  glDrawRangeElements(GL_LINES, 0, GLuint(vertices - 1), GLsizei(edges_.size()), GL_UNSIGNED_INT, edges_.data());
  // edges_ is not empty here: with at least one primitive, its first side is always new.
  FinishArrays(arrays, edges_.back());
}

// Packs the present attributes without gaps; all four with a 4-component colour take 3 + 3 + 2 + 4
// = 12 floats, which `out` must have room for.
int EdgeDrawer::key(const VertexArrays& a, int64_t i, float* out) const {
  int n = 0;
  for (const VertexArrays::Attribute* at : {&a.positions, &a.normals, &a.texcoords, &a.colours}) {
    if (!at->base) continue;
    std::memcpy(out + n, at->at(i), size_t(at->components) * sizeof(float));
    n += at->components;
  }
  return n;
}

bool EdgeDrawer::edgesStillFit(const VertexArrays& a, int64_t vertices, int corners) const {
  // Must come first: it also ensures that firsts_ has an entry for each vertex read below.
  if (vertices != keptVertices_ || corners != keptCorners_ || !(a == keptArrays_)) return false;
  float mine[DistinctVertices::kMaxKeyFloats], first[DistinctVertices::kMaxKeyFloats];
  for (int64_t i = 0; i < vertices; ++i) {
    const uint32_t f = firsts_[size_t(i)];
    if (f == uint32_t(i)) continue;
    const int n = key(a, i, mine);
    key(a, f, first);
    // Only vertices once found equal are compared. Others that have become equal since do not fail
    // the test; their shared edges are then merely drawn twice.
    if (std::memcmp(mine, first, size_t(n) * sizeof(float)) != 0) return false;
  }
  return true;
}

bool EdgeDrawer::findEdges(const VertexArrays& a, int64_t vertices, int corners) {
  float k[DistinctVertices::kMaxKeyFloats];
  const int keyFloats = key(a, 0, k);
  // Vertices left over after the last whole primitive have no sides: 7 vertices with 3 corners
  // give 6.
  const int64_t sides = vertices / corners * corners;  // edges before sharing: one per side
  if (!vertexKeys_.begin(vertices, keyFloats) || !edgeKeys_.begin(sides, 2)) return false;
  try {
    firsts_.resize(size_t(vertices));
    edges_.clear();
    std::vector<uint32_t> firstOfKey;  // the first vertex of each key, by the key's number
    firstOfKey.reserve(size_t(vertices));
    for (int64_t i = 0; i < vertices; ++i) {
      key(a, i, k);
      const int64_t earlier = vertexKeys_.find(k);
      if (earlier < 0) firstOfKey.push_back(uint32_t(i));
      // The lookup returns a key's number, not a vertex. For keys A B A C, vertex 2 finds number 0
      // and gets vertex 0, while vertex 3 is new, gets number 2 and is its own first.
      firsts_[size_t(i)] = earlier < 0 ? uint32_t(i) : firstOfKey[size_t(earlier)];
    }
    for (int64_t first = 0; first + corners <= vertices; first += corners) {
      for (int c = 0; c < corners; ++c) {
        const uint32_t from = uint32_t(first + c), to = uint32_t(first + (c + 1) % corners);
        const uint32_t x = firsts_[from], y = firsts_[to];
        // Ordering the ends makes both directions one edge. With triangles 0 1 2 and 3 4 5, where
        // 3 equals 2 and 4 equals 1, side 3-4 becomes {1, 2}, already met as side 1-2, so 5 edges
        // remain of 6 sides.
        const uint32_t ends[2] = {x < y ? x : y, x < y ? y : x};
        float edgeKey[2];
        // The lookup takes floats, so the indices' bits are copied instead of converted: a float
        // cannot hold every whole number above 2^24, and distinct edges could merge.
        std::memcpy(edgeKey, ends, sizeof edgeKey);
        if (edgeKeys_.find(edgeKey) < 0) edges_.insert(edges_.end(), {from, to});
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Recorded only once everything has succeeded, so these fields vouch for complete firsts_ and
  // edges_.
  keptArrays_ = a;
  keptVertices_ = vertices;
  keptCorners_ = corners;
  return true;
}

void EdgeDrawer::drawEveryEdge(const VertexArrays& arrays, int64_t vertices, int corners) {
  const int64_t primitives = vertices / corners;
  const int64_t batch = std::min(primitives, kEdgeBatchPrimitives);
  const size_t needed = size_t(batch) * 2 * size_t(corners);
  // For 2 triangles the pattern is 0 1 1 2 2 0 3 4 4 5 5 3. It depends only on the corner count,
  // so it is rebuilt just for another count or a larger batch.
  if (corners != patternCorners_ || pattern_.size() < needed) {
    // A smaller list later uses the front of the same pattern.
    pattern_.resize(needed);
    size_t n = 0;
    for (uint32_t p = 0; p < uint32_t(batch); ++p) {
      const uint32_t first = p * uint32_t(corners);
      for (uint32_t k = 0; k < uint32_t(corners); ++k) {
        pattern_[n++] = first + k;
        pattern_[n++] = first + (k + 1) % uint32_t(corners);
      }
    }
    patternCorners_ = corners;
  }
  for (int64_t first = 0; first < primitives; first += batch) {
    const int64_t n = std::min(batch, primitives - first);
    // Moving the pointers lets each batch reuse indices from 0; a shorter last batch uses only the
    // front of the pattern.
    PointArrays(arrays, first * corners);
    glDrawRangeElements(GL_LINES, 0, GLuint(n * corners - 1), GLsizei(n * 2 * corners), GL_UNSIGNED_INT,
                        pattern_.data());
  }
  // The last end sent is the first vertex of the last primitive, closing its outline.
  FinishArrays(arrays, (primitives - 1) * corners);
}

}  // namespace mainfx
