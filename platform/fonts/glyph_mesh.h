// glyph_mesh.h - one glyph of an outline font as triangles, in em units.
//
// Glyph outlines are flattened into closed contours (curves become chords
// that stay within kFlatness of the curve) and filled by the GLU tessellator
// with the non-zero winding rule, as TrueType and CFF outlines are meant to be
// filled. Coordinates are in em units: 1 is the font's em height, the origin
// is the glyph's origin on the baseline, y grows upwards. No GL context is
// needed to build a mesh.
#ifndef PLATFORM_FONTS_GLYPH_MESH_H
#define PLATFORM_FONTS_GLYPH_MESH_H

#include <vector>

namespace fxp::fonts {

// Largest distance, in em units, between a curve and the chords standing in for it.
inline constexpr double kFlatness = 1.0 / 400.0;

struct Point2 {
  float x, y;
};

// Per glyph, the values a line layout uses (in em units).
struct GlyphMetrics {
  float blackBoxX = 0, blackBoxY = 0;  // size of the smallest box holding the outline
  float originX = 0, originY = 0;      // upper left corner of that box
  float cellIncX = 0, cellIncY = 0;    // how far the pen moves after the glyph
};

struct GlyphMesh {
  // Closed contours, each with the filled side on its left (seen from +z);
  // the last point does not repeat the first.
  std::vector<std::vector<Point2>> contours;
  // The filled face: 3 points per triangle, counter-clockwise seen from +z.
  std::vector<Point2> triangles;
  GlyphMetrics metrics;
};

// Fills mesh.triangles from mesh.contours. -> false when the tessellator
// reports an error (triangles are then empty).
bool Tessellate(GlyphMesh& mesh);

}  // namespace fxp::fonts
#endif  // PLATFORM_FONTS_GLYPH_MESH_H
