// glyph_lists.h - the GL calls that draw one glyph mesh, as compiled into its
// display list.
#ifndef PLATFORM_FONTS_GLYPH_LISTS_H
#define PLATFORM_FONTS_GLYPH_LISTS_H

#include "glyph_mesh.h"

namespace fxp::fonts {

// Issues the glyph's triangles (front face at z = 0 with normal +z; with
// depth > 0 also the back face at z = -depth and the side walls) as one
// GL_TRIANGLES batch, then translates by the glyph's advance.
void EmitGlyph(const GlyphMesh& mesh, float depth);

}  // namespace fxp::fonts
#endif  // PLATFORM_FONTS_GLYPH_LISTS_H
