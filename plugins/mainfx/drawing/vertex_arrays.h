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

// Draws vertices [0, vertices) as `mode` primitives of `corners` vertices each (1 for strips and
// fans drawn whole), batched so that no batch splits a primitive or overflows a GLsizei.
// Nothing is drawn for vertices <= 0 or without positions.
void DrawVertexArrays(GLenum mode, const VertexArrays& arrays, int64_t vertices, int corners);

// The edges of primitives of `corners` vertices each (3 or 4) as one GL_LINES draw per batch:
// every edge from vertex k to k + 1 of its primitive and from the last back to the first, each
// end with its own vertex's attributes, primitive after primitive.
class EdgeDrawer {
 public:
  void draw(const VertexArrays& arrays, int64_t vertices, int corners);

 private:
  // Indices of the edges of the first primitives of a batch; every batch uses the same ones,
  // with the arrays pointed at its first vertex. Built when the batch shape changes.
  std::vector<uint32_t> indices_;
  int corners_ = 0;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_DRAWING_VERTEX_ARRAYS_H
