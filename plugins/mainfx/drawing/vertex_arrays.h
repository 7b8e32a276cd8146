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
#ifndef PLUGINS_MAINFX_DRAWING_VERTEX_ARRAYS_H
#define PLUGINS_MAINFX_DRAWING_VERTEX_ARRAYS_H

#include <GL/gl.h>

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

// The edges of primitives of `corners` vertices each (3 or 4) as GL_LINES: the edges from
// vertex k to k + 1 of each primitive and from its last vertex back to the first, each end with
// its own vertex's attributes, primitive after primitive. With `shareEdges`, an edge that a later
// primitive shares (the same two ends, in either direction, with the same bits in every
// attribute drawn) is drawn once, where it first appears: a closed mesh has about half as many
// edges as its primitives have sides, and the software renderer's cost is per line. Callers
// pass false where drawing a line twice shows (blending that accumulates without a depth test).
//
// Which vertices are equal is worked out once and kept while the list keeps its arrays and
// size; each draw only checks that the vertices found equal still are, and works it out again
// when one is not. Lists beyond DistinctVertices::kMaxVertices (or when memory runs out) draw
// every edge of every primitive.
class EdgeDrawer {
 public:
  void draw(const VertexArrays& arrays, int64_t vertices, int corners, bool shareEdges);

 private:
  // The key of vertex i: its attributes' floats, position first. -> the number of floats.
  int key(const VertexArrays& a, int64_t i, float* out) const;
  // -> true when the kept edges still fit the list.
  bool edgesStillFit(const VertexArrays& a, int64_t vertices, int corners) const;
  // Works the distinct edges out. -> false when the list is too large or memory runs out.
  bool findEdges(const VertexArrays& a, int64_t vertices, int corners);
  void drawEveryEdge(const VertexArrays& a, int64_t vertices, int corners);

  // The list the edges were worked out for.
  VertexArrays keptArrays_{};
  int64_t keptVertices_ = -1;
  int keptCorners_ = 0;
  std::vector<uint32_t> firsts_;  // per vertex: the first vertex with the same key
  std::vector<uint32_t> edges_;   // the ends of each distinct edge, in drawing order
  DistinctVertices vertexKeys_, edgeKeys_;

  // Every edge of a batch of primitives; each batch uses the same indices, with the arrays
  // pointed at its first vertex.
  std::vector<uint32_t> pattern_;
  int patternCorners_ = 0;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_DRAWING_VERTEX_ARRAYS_H
