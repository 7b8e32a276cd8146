#include "vertex_arrays.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "vintra/stream_buffer.h"

namespace mainfx {

namespace {

// Vertices of one array draw: far inside what a GLsizei counts.
constexpr int64_t kBatchVertices = int64_t(1) << 30;
// Primitives of one edge draw: their indices are built once and reused for every batch.
constexpr int64_t kEdgeBatchPrimitives = int64_t(1) << 16;

// The plug-in's buffers for the vertices and indices of a draw: the data is copied there before
// each draw, so that a threaded GL driver runs the draw on its own thread (stream_buffer.h).
fx::StreamBuffer& VertexBuffer() {
  static fx::StreamBuffer buffer(GL_ARRAY_BUFFER);
  return buffer;
}
fx::StreamBuffer& IndexBuffer() {
  static fx::StreamBuffer buffer(GL_ELEMENT_ARRAY_BUFFER);
  return buffer;
}

// The bytes an attribute takes for `count` vertices from vertex `first`.
struct Span {
  const char* begin;
  size_t bytes;
};
Span SpanOf(const VertexArrays::Attribute& at, int64_t first, int64_t count) {
  const size_t row = size_t(at.components) * sizeof(float);
  const size_t step = at.stride ? size_t(at.stride) : row;
  return {reinterpret_cast<const char*>(at.at(first)), size_t(count - 1) * step + row};
}

// Enables the arrays the attributes have and points them at vertex `first`, with the `count`
// vertices from there copied into the vertex buffer (attributes that share memory, as
// interleaved ones do, are copied once), or at the client memory when no buffer is made.
void PointArrays(const VertexArrays& a, int64_t first, int64_t count) {
  const VertexArrays::Attribute* attributes[4] = {&a.positions, &a.normals, &a.texcoords,
                                                  &a.colours};
  const char* where[4] = {};  // each attribute's address for its gl*Pointer call
  Span blocks[4];
  size_t blockOffsets[4], total = 0;
  int n = 0;
  for (const VertexArrays::Attribute* at : attributes)
    if (at->base) blocks[n++] = SpanOf(*at, first, count);
  for (int i = 1; i < n; ++i)  // by address: at most four
    for (int j = i; j > 0 && blocks[j].begin < blocks[j - 1].begin; --j)
      std::swap(blocks[j], blocks[j - 1]);
  int merged = 0;
  for (int i = 0; i < n; ++i) {
    if (merged > 0 && blocks[i].begin <= blocks[merged - 1].begin + blocks[merged - 1].bytes) {
      Span& last = blocks[merged - 1];
      last.bytes = std::max(last.bytes, size_t(blocks[i].begin + blocks[i].bytes - last.begin));
    } else {
      blocks[merged++] = blocks[i];
    }
  }
  for (int i = 0; i < merged; ++i) {
    blockOffsets[i] = total;
    total += (blocks[i].bytes + 15) / 16 * 16;
  }
  const bool buffered = VertexBuffer().start(total);
  for (int k = 0; k < 4; ++k) {
    if (!attributes[k]->base) continue;
    const char* address = reinterpret_cast<const char*>(attributes[k]->at(first));
    where[k] = address;
    if (!buffered) continue;
    for (int i = 0; i < merged; ++i)
      if (address >= blocks[i].begin && address < blocks[i].begin + blocks[i].bytes)
        where[k] = static_cast<const char*>(
            fx::StreamBuffer::At(blockOffsets[i] + size_t(address - blocks[i].begin)));
  }
  if (buffered)
    for (int i = 0; i < merged; ++i)
      VertexBuffer().put(blockOffsets[i], blocks[i].begin, blocks[i].bytes);

  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, a.positions.stride, where[0]);
  if (a.normals.base) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, a.normals.stride, where[1]);
  }
  if (a.texcoords.base) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, a.texcoords.stride, where[2]);
  }
  if (a.colours.base) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(a.colours.components, GL_FLOAT, a.colours.stride, where[3]);
  }
  // The pointers keep the buffer they were set with.
  if (buffered) VertexBuffer().unbind();
}

// Draws `count` indices of `type` over vertices 0 to `last` of the arrays pointed at, through the
// plug-in's index buffer (stream_buffer.h), and hands the draw to a threaded driver's thread.
void DrawIndices(GLenum mode, GLuint last, int64_t count, GLenum type, const void* indices) {
  fx::DrawRangeElements(IndexBuffer(), mode, last, size_t(count), type, indices);
  fx::StreamBuffer::HandOver();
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
    if (a.colours.components == 4)
      glColor4fv(a.colours.at(last));
    else
      glColor3fv(a.colours.at(last));
  }
}

}  // namespace

void DrawVertexArrays(GLenum mode, const VertexArrays& arrays, int64_t vertices, int corners) {
  if (vertices <= 0 || !arrays.positions.base || corners < 1) return;
  const int64_t batch = kBatchVertices / corners * corners;
  for (int64_t first = 0; first < vertices; first += batch) {
    const int64_t count = std::min(batch, vertices - first);
    PointArrays(arrays, first, count);
    glDrawArrays(mode, 0, GLsizei(count));
  }
  FinishArrays(arrays, vertices - 1);
}

bool operator==(const VertexArrays::Attribute& a, const VertexArrays::Attribute& b) {
  return a.base == b.base && a.components == b.components && a.stride == b.stride;
}

bool operator==(const VertexArrays& a, const VertexArrays& b) {
  return a.positions == b.positions && a.normals == b.normals && a.texcoords == b.texcoords &&
         a.colours == b.colours;
}

int SharedVertices::key(const VertexArrays& a, int64_t i, float* out) {
  int n = 0;
  for (const VertexArrays::Attribute* at : {&a.positions, &a.normals, &a.texcoords, &a.colours}) {
    if (!at->base) continue;
    std::memcpy(out + n, at->at(i), size_t(at->components) * sizeof(float));
    n += at->components;
  }
  return n;
}

SharedVertices::Fit SharedVertices::fit(const VertexArrays& a, int64_t vertices, bool backOff) {
  if (stillFits(a, vertices)) {
    misses_ = 0;
    return kKept;
  }
  ++misses_;
  if (backOff && misses_ > 2 && misses_ % 32 != 0) return kNone;
  if (workOut(a, vertices)) return kFound;
  keptVertices_ = -1;
  return kNone;
}

namespace {

// -> true when every pair's two vertices have the same bits in the attribute. A fixed size per
// call lets the compare inline: this runs over every repeated vertex at every draw.
template <int kFloats>
bool PairsMatch(const VertexArrays::Attribute& at,
                const std::vector<std::array<uint32_t, 2>>& pairs) {
  for (const std::array<uint32_t, 2>& p : pairs)
    if (std::memcmp(at.at(p[0]), at.at(p[1]), kFloats * sizeof(float)) != 0) return false;
  return true;
}

bool PairsMatch(const VertexArrays::Attribute& at,
                const std::vector<std::array<uint32_t, 2>>& pairs) {
  switch (at.components) {
    case 2: return PairsMatch<2>(at, pairs);
    case 3: return PairsMatch<3>(at, pairs);
    case 4: return PairsMatch<4>(at, pairs);
    default: return false;
  }
}

}  // namespace

bool SharedVertices::stillFits(const VertexArrays& a, int64_t vertices) const {
  if (vertices != keptVertices_ || !(a == keptArrays_)) return false;
  for (const VertexArrays::Attribute* at : {&a.positions, &a.normals, &a.texcoords, &a.colours})
    if (at->base && !PairsMatch(*at, repeats_)) return false;
  return true;
}

bool SharedVertices::workOut(const VertexArrays& a, int64_t vertices) {
  float k[DistinctVertices::kMaxKeyFloats];
  if (vertices <= 0 || !keys_.begin(vertices, key(a, 0, k))) return false;
  try {
    firsts_.resize(size_t(vertices));
    firstOfKey_.clear();
    firstOfKey_.reserve(size_t(vertices));
    for (int64_t i = 0; i < vertices; ++i) {
      key(a, i, k);
      const int64_t earlier = keys_.find(k);
      if (earlier < 0) firstOfKey_.push_back(uint32_t(i));
      firsts_[size_t(i)] = earlier < 0 ? uint32_t(i) : firstOfKey_[size_t(earlier)];
    }
    repeats_.clear();
    repeats_.reserve(size_t(vertices) - firstOfKey_.size());
    for (int64_t i = 0; i < vertices; ++i)
      if (firsts_[size_t(i)] != uint32_t(i)) repeats_.push_back({uint32_t(i), firsts_[size_t(i)]});
  } catch (const std::bad_alloc&) {
    return false;
  }
  keptArrays_ = a;
  keptVertices_ = vertices;
  distinct_ = int64_t(firstOfKey_.size());
  return true;
}

void SharedVertexDrawer::draw(GLenum mode, const VertexArrays& arrays, int64_t vertices,
                              int corners) {
  if (vertices <= 0 || !arrays.positions.base || corners < 1) return;
  const SharedVertices::Fit fit = shared_.fit(arrays, vertices, true);
  // Under a quarter of the vertices repeated: the indices would cost about what they save.
  if (fit == SharedVertices::kNone || shared_.distinct() * 4 > vertices * 3) {
    DrawVertexArrays(mode, arrays, vertices, corners);
    return;
  }
  const std::vector<uint32_t>& firsts = shared_.firsts();
  if (fit == SharedVertices::kFound) {
    maxIndex_ = *std::max_element(firsts.begin(), firsts.end());
    try {
      if (maxIndex_ <= 0xFFFF) {
        indices16_.assign(firsts.begin(), firsts.end());
        std::vector<uint32_t>().swap(indices32_);
      } else {
        indices32_ = firsts;
        std::vector<uint16_t>().swap(indices16_);
      }
    } catch (const std::bad_alloc&) {
      indices16_.clear(), indices32_.clear();
    }
  }
  const bool shortIndices = maxIndex_ <= 0xFFFF;
  if (size_t(vertices) != (shortIndices ? indices16_.size() : indices32_.size())) {
    DrawVertexArrays(mode, arrays, vertices, corners);  // the indices did not fit in memory
    return;
  }
  PointArrays(arrays, 0, int64_t(maxIndex_) + 1);
  if (shortIndices)
    DrawIndices(mode, maxIndex_, vertices, GL_UNSIGNED_SHORT, indices16_.data());
  else
    DrawIndices(mode, maxIndex_, vertices, GL_UNSIGNED_INT, indices32_.data());
  FinishArrays(arrays, vertices - 1);
}

void EdgeDrawer::draw(const VertexArrays& arrays, int64_t vertices, int corners, bool shareEdges) {
  const int64_t primitives = corners > 0 ? vertices / corners : 0;
  if (primitives <= 0 || !arrays.positions.base) return;
  if (!shareEdges) {
    drawEveryEdge(arrays, vertices, corners);
    return;
  }
  const SharedVertices::Fit fit = shared_.fit(arrays, vertices, false);
  if (fit == SharedVertices::kNone) {
    edgesKept_ = false;
    drawEveryEdge(arrays, vertices, corners);
    return;
  }
  if ((fit == SharedVertices::kFound || !edgesKept_ || corners != keptCorners_) &&
      !findEdges(vertices, corners)) {
    edgesKept_ = false;
    drawEveryEdge(arrays, vertices, corners);
    return;
  }
  PointArrays(arrays, 0, vertices);
  DrawIndices(GL_LINES, GLuint(vertices - 1), int64_t(edges_.size()), GL_UNSIGNED_INT,
              edges_.data());
  FinishArrays(arrays, edges_.back());
}

bool EdgeDrawer::findEdges(int64_t vertices, int corners) {
  const std::vector<uint32_t>& firsts = shared_.firsts();
  const int64_t sides = vertices / corners * corners;  // edges before sharing: one per side
  if (!edgeKeys_.begin(sides, 2)) return false;
  try {
    edges_.clear();
    for (int64_t first = 0; first + corners <= vertices; first += corners) {
      for (int c = 0; c < corners; ++c) {
        const uint32_t x = firsts[size_t(first + c)], y = firsts[size_t(first + (c + 1) % corners)];
        const uint32_t ends[2] = {x < y ? x : y, x < y ? y : x};
        float edgeKey[2];
        std::memcpy(edgeKey, ends, sizeof edgeKey);
        if (edgeKeys_.find(edgeKey) < 0) edges_.insert(edges_.end(), {x, y});
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  keptCorners_ = corners;
  edgesKept_ = true;
  return true;
}

void EdgeDrawer::drawEveryEdge(const VertexArrays& arrays, int64_t vertices, int corners) {
  const int64_t primitives = vertices / corners;
  const int64_t batch = std::min(primitives, kEdgeBatchPrimitives);
  const size_t needed = size_t(batch) * 2 * size_t(corners);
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
    PointArrays(arrays, first * corners, n * corners);
    DrawIndices(GL_LINES, GLuint(n * corners - 1), n * 2 * corners, GL_UNSIGNED_INT,
                pattern_.data());
  }
  // The last end sent is the first vertex of the last primitive, closing its outline.
  FinishArrays(arrays, (primitives - 1) * corners);
}

}  // namespace mainfx
