// outline_face.h - glyph outlines and metrics of one font file through FreeType.
//
// Outlines are read unhinted in font units and scaled to em units (divided by
// the font's units per em), then flattened and tessellated into a GlyphMesh.
#ifndef PLATFORM_FONTS_OUTLINE_FACE_H
#define PLATFORM_FONTS_OUTLINE_FACE_H

#include <cstdint>
#include <string>

#include "glyph_mesh.h"

namespace fxp::fonts {

class OutlineFace {
 public:
  OutlineFace() = default;
  ~OutlineFace();
  OutlineFace(const OutlineFace&) = delete;
  OutlineFace& operator=(const OutlineFace&) = delete;

  // Opens face `index` of the font file `path`. -> false with `error` saying
  // why when FreeType cannot read it or it has no outlines.
  bool open(const std::string& path, int index, std::string& error);

  // The font's descent divided by its line height (ascent + descent), as the
  // font's Windows metrics give them, else its horizontal header's.
  float descentRatio() const { return descentRatio_; }

  // The glyph of character code `code` (see char_codes.h): contours, triangles
  // and metrics. Control codes (0..31, 127) and the code page's undefined codes
  // are empty with no advance; a character the font lacks takes the font's
  // missing-glyph shape. -> false when the glyph cannot be read or filled;
  // `mesh` then keeps the metrics and has no triangles.
  bool glyph(uint8_t code, GlyphMesh& mesh) const;

 private:
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  double scale_ = 1;         // em units per font unit
  float descentRatio_ = 0;
  enum class Map { kUnicode, kSymbol, kRaw } map_ = Map::kRaw;
};

// Flattens a FreeType outline (an FT_Outline*) into contours in em units,
// `scale` em units per outline unit, each contour turned so that its filled
// side lies on its left. Zero-length chords are dropped; contours left with
// fewer than three points are dropped.
void FlattenOutline(const void* outline, double scale, GlyphMesh& mesh);

}  // namespace fxp::fonts
#endif  // PLATFORM_FONTS_OUTLINE_FACE_H
