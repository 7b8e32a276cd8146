// vertex_arrays.h - drawing per-vertex data with one array draw instead of one call per vertex.
//
// An array draw hands OpenGL every vertex of a batch at once; on any implementation that is a
// fraction of the CPU time of a glVertex call per vertex. What reaches OpenGL is the same
// vertices with the same attributes in the same order, so the picture, and what feedback mode
// reports, are those of the same vertices sent one at a time.
//
// After a draw the client arrays it enabled are disabled again, and the current normal,
// texture coordinate and colour are those of the last vertex drawn (what sending the vertices
// one at a time leaves; OpenGL itself leaves them undefined after an array draw), so later
// drawing sees the state it saw before.
#ifndef PLUGINS_MAINFX_COMMON_VERTEX_ARRAYS_H
#define PLUGINS_MAINFX_COMMON_VERTEX_ARRAYS_H

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "distinct_vertices.h"

namespace mainfx {

// Where each attribute of vertex i lies: base + i x stride (in bytes); a null base leaves the
// attribute out. Positions are required.
struct VertexArrays {
  struct Attribute {
    const float* base = nullptr;
    int components = 0;  // floats per vertex
    int stride = 0;      // bytes from one vertex to the next; 0 = tightly packed
    const float* at(int64_t i) const {
      const int64_t step = stride ? stride : int64_t(components) * int64_t(sizeof(float));
      return reinterpret_cast<const float*>(reinterpret_cast<const char*>(base) + i * step);
    }
  };
  Attribute positions;  // 3 components
  Attribute normals;    // 3
  Attribute texcoords;  // 2
  Attribute colours;    // 3 or 4
};
bool operator==(const VertexArrays::Attribute& a, const VertexArrays::Attribute& b);
bool operator==(const VertexArrays& a, const VertexArrays& b);

// Draws vertices [0, vertices) as `mode` primitives of `corners` vertices each (1 for strips and
// fans drawn whole), batched so that no batch splits a primitive or overflows a GLsizei.
// Nothing is drawn for vertices <= 0 or without positions.
void DrawVertexArrays(GLenum mode, const VertexArrays& arrays, int64_t vertices, int corners);

// Which vertices of a list are the same vertex: the same bits in every attribute drawn. Worked
// out once and kept while the list keeps its arrays and size; each fit() only checks that the
// vertices found equal still are, and works it out again when one is not.
class SharedVertices {
 public:
  enum Fit {
    kNone,
    kKept,
    kFound
  };  // no work-out (too large, out of memory); the last one; a new one
  // With `backOff`, a list whose equal vertices change at every check (it pays a work-out each
  // time) is worked out again only at every 32nd check after the second miss in a row.
  Fit fit(const VertexArrays& arrays, int64_t vertices, bool backOff);
  // Per vertex: the first vertex equal to it (itself when none before it is).
  const std::vector<uint32_t>& firsts() const { return firsts_; }
  // Distinct vertices in the list worked out last.
  int64_t distinct() const { return distinct_; }

 private:
  // The key of vertex i: its attributes' floats, position first. -> the number of floats.
  static int key(const VertexArrays& a, int64_t i, float* out);
  bool stillFits(const VertexArrays& a, int64_t vertices) const;
  bool workOut(const VertexArrays& a, int64_t vertices);

  VertexArrays keptArrays_{};
  int64_t keptVertices_ = -1;
  int64_t distinct_ = 0;
  int misses_ = 0;
  std::vector<uint32_t> firsts_;
  std::vector<uint32_t> firstOfKey_;  // the first vertex of each key, by the key's number
  std::vector<std::array<uint32_t, 2>>
      repeats_;  // each vertex with an earlier equal one, and that one
  DistinctVertices keys_;
};

// Draws like DrawVertexArrays, as indices over the list's distinct vertices where the list
// repeats vertices (a closed mesh of triangles holds each corner about six times): the software
// renderer transforms each vertex of an indexed draw about once instead of once per corner. The
// primitives, their corners' attributes and their order are those of the plain draw, so are
// the picture and what feedback mode reports. Lists with little repetition, lists whose equal
// vertices change from frame to frame and lists beyond DistinctVertices::kMaxVertices draw as
// DrawVertexArrays does.
class SharedVertexDrawer {
 public:
  void draw(GLenum mode, const VertexArrays& arrays, int64_t vertices, int corners);

 private:
  SharedVertices shared_;
  std::vector<uint32_t> indices32_;
  std::vector<uint16_t> indices16_;  // in place of indices32_ when every index fits
  uint32_t maxIndex_ = 0;
};

// The edges of primitives of `corners` vertices each (3 or 4) as GL_LINES: the edges from
// vertex k to k + 1 of each primitive and from its last vertex back to the first, each end with
// its own vertex's attributes, primitive after primitive. With `shareEdges`, an edge that a later
// primitive shares (the same two ends, in either direction, with the same bits in every
// attribute drawn) is drawn once, where it first appears, with the indices of the first
// occurrences of its ends: a closed mesh has about half as many edges as its primitives have
// sides, and the software renderer's cost is per line and per distinct vertex. Callers pass
// false where drawing a line twice shows (blending that accumulates without a depth test).
// Lists beyond DistinctVertices::kMaxVertices (or when memory runs out) draw every edge of
// every primitive.
class EdgeDrawer {
 public:
  void draw(const VertexArrays& arrays, int64_t vertices, int corners, bool shareEdges);

 private:
  // Works the distinct edges out from the shared vertices. -> false when memory runs out.
  bool findEdges(int64_t vertices, int corners);
  void drawEveryEdge(const VertexArrays& a, int64_t vertices, int corners);

  SharedVertices shared_;
  int keptCorners_ = 0;
  bool edgesKept_ = false;
  std::vector<uint32_t> edges_;  // the ends of each distinct edge, in drawing order
  DistinctVertices edgeKeys_;

  // Every edge of a batch of primitives; each batch uses the same indices, with the arrays
  // pointed at its first vertex.
  std::vector<uint32_t> pattern_;
  int patternCorners_ = 0;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_VERTEX_ARRAYS_H
