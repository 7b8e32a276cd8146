// threshold_clip.h - keeps the parts of a triangle list where a scalar field
// lies above a threshold, apart from OpenGL.
//
// The field is a pixmap read through the vertex normals: each normal is turned
// by the field rotation, and its x and y (from -1 .. 1 to 0 .. 1) pick the
// pixel whose first byte, / 256, is the field value. A triangle with every
// vertex above the threshold is kept whole, one with none is dropped, and the
// others are cut along the line where the field crosses the threshold
// (linear along each edge), giving one or two triangles of the kept part.
#ifndef LIBS_CLIP_THRESHOLD_CLIP_H
#define LIBS_CLIP_THRESHOLD_CLIP_H

#include <cstdint>
#include <vector>

#include "vintra/math3d.h"

namespace clip {

// The field: width x height pixels of 4 bytes, top row first; only the first
// byte of a pixel counts.
struct FieldMap {
  int32_t width = 0, height = 0;
  const uint8_t* pixels = nullptr;
};

// One vertex of the kept triangles, laid out for
// glInterleavedArrays(GL_T2F_N3F_V3F).
struct ClipVertex {
  float u, v;
  float nx, ny, nz;
  float x, y, z;
};

// The field value of normal n: the rotation `field` applied to n as a point
// gives r; column = trunc(width (r.x + 1) / 2), row = trunc(height (r.y + 1) / 2),
// each brought inside the pixmap (below 0 to 0, past the end to the last;
// not a number to 0), and the result is the pixel's first byte / 256. An empty
// map (no pixels, or a side below 1) reads 0 everywhere.
float SampleField(const fx::Matrix4& field, const FieldMap& map, const float* n);

// The triangles to draw: `count` triangles of three vertices each, with 3
// position floats, 3 normal floats and 2 texture-coordinate floats per vertex
// (texcoords may be null: (0, 0) everywhere). A vertex is above when its
// field value is strictly greater than `threshold`. Where an edge is cut, the
// new vertex interpolates position, normal (not renormalised) and texture
// coordinate at f = (threshold - s_a) / (s_b - s_a). The kept part keeps the
// orientation of the triangle. `out` is overwritten; once it has grown it does
// not allocate again for lists of the same size. Null positions or normals, or
// a count below 1, give nothing.
void ClipTriangles(std::vector<ClipVertex>& out, int32_t count, const float* positions,
                   const float* normals, const float* texcoords, const fx::Matrix4& field,
                   const FieldMap& map, float threshold);

}  // namespace clip
#endif  // LIBS_CLIP_THRESHOLD_CLIP_H
