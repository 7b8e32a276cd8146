/* outline_font.h - outline fonts as OpenGL display lists, one list per character code.
 *
 * A face name as a document writes it ("arial") is resolved through fontconfig to an installed
 * outline font (its nearest match when no family has that name; the choice is reported once per
 * name on standard output). Each of the 256 character codes (the Western code page, see
 * char_codes.h) gets a display list that draws the filled glyph as triangles in the plane z = 0,
 * facing +z with normal (0, 0, 1), and then translates by the glyph's advance, so that calling
 * the lists of a line one after another lays it out from left to right. Coordinates are in em
 * units: a line is one unit high.
 *
 * With a depth above 0 the glyphs are solid: the front face at z = 0, a back face at z = -depth
 * facing -z, and side walls along every contour, facing outwards.
 *
 * Fonts are cached: outlines once per face name for the process, display lists once per face
 * name and depth for each OpenGL context. Face names compare exactly (letter case counts). The
 * cache lives until the process ends. One thread, the one with the context current.
 */
#ifndef PLATFORM_FONTS_OUTLINE_FONT_H
#define PLATFORM_FONTS_OUTLINE_FONT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Per character code, in em units. */
typedef struct FxpGlyphMetrics {
  float blackBoxX, blackBoxY; /* size of the smallest box around the glyph */
  float originX, originY;     /* upper left corner of that box, from the glyph origin */
  float cellIncX, cellIncY;   /* how far the glyph's list moves the pen (cellIncY is 0) */
} FxpGlyphMetrics;

typedef struct FxpOutlineFont {
  uint32_t listBase;  /* first of 256 consecutive lists: listBase + c draws code c */
  float descentRatio; /* descent / (ascent + descent) of the font */
  float depth;        /* extrusion, as asked */
  FxpGlyphMetrics glyphs[256];
  const char* faceName; /* the name asked for */
  const char* family;   /* the family used; "" when no font could be read */
  const char* file;     /* its font file; "" when none */
} FxpOutlineFont;

/* The font `faceName` (null counts as "") with extrusion `depth` (below 0 or not a number counts
 * as 0) for the OpenGL context current on this thread, built on first use. The result stays valid
 * and unchanged until the process ends, except that listBase is renewed when the lists are asked
 * for again after their context was replaced.
 * When no outline font can be read at all, the entry has no glyphs: every list is empty, every
 * metric 0; the reason is reported on standard output once per name.
 * -> null only when no context is current (no lists can be made) or memory runs out. */
const FxpOutlineFont* fxp_outline_font(const char* faceName, float depth);

#ifdef __cplusplus
}
#endif
#endif /* PLATFORM_FONTS_OUTLINE_FONT_H */
