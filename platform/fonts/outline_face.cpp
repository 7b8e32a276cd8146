/*
 * Turns one character code of a font file into a filled mesh. Opening the font fixes the em scale,
 * the character map and the descent ratio, and glyph lookups then rely on all three members or on
 * the open face. For each glyph, FreeType walks the outline and calls back into a collector that
 * appends points to the mesh, splitting curves into chords. The contours are then closed, turned
 * and filtered before the tessellator fills them.
 */
#include "outline_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "char_codes.h"

namespace fxp::fonts {

namespace {

// Collects the flattened contours while FreeType walks an outline.
struct Flattener {
  double scale;
  GlyphMesh* mesh;
  // Last outline position in unscaled font units, because the curve callbacks receive only control
  // and end points, not the start.
  FT_Vector pen{};

  // Needs a contour already begun, which MoveTo provides. Repeats are tested after rounding to
  // float, so points that differ only in double precision also merge.
  void point(double x, double y) {
    auto& contour = mesh->contours.back();
    const Point2 p{static_cast<float>(x * scale), static_cast<float>(y * scale)};
    if (!contour.empty() && contour.back().x == p.x && contour.back().y == p.y) return;
    contour.push_back(p);
  }
};

Flattener& Of(void* user) { return *static_cast<Flattener*>(user); }

// Number of chords for a curve: a chord over 1/n of the parameter strays from
// the curve by at most |B''| / (8 n^2), and |B''| <= factor * bend, where bend
// is the largest second difference of the control points (outline units) and
// factor is 2 for a quadratic, 6 for a cubic curve.
int Chords(double bend, double factor, double scale) {
  // With 1000 units per em the limit is 2.5 units; a quadratic with bend 100 gives sqrt(200 / 20)
  // = 3.16, so 4 chords. A bend of 0 gives 0, which the clamp raises to 1 so that the end point is
  // still emitted.
  const double limit = kFlatness / scale;  // flatness in outline units
  const int n = static_cast<int>(std::ceil(std::sqrt(factor * bend / (8.0 * limit))));
  return std::clamp(n, 1, 64);
}

int MoveTo(const FT_Vector* to, void* user) {
  Flattener& f = Of(user);
  f.mesh->contours.emplace_back();
  f.point(to->x, to->y);
  f.pen = *to;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  Flattener& f = Of(user);
  f.point(to->x, to->y);
  f.pen = *to;
  return 0;
}

int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  Flattener& f = Of(user);
  const double x0 = f.pen.x, y0 = f.pen.y;
  const double bend = std::hypot(x0 - 2.0 * c->x + to->x, y0 - 2.0 * c->y + to->y);
  const int n = Chords(bend, 2.0, f.scale);
  // Starts at 1 because the curve's start is already in the contour; at i = n, u is 0 and the
  // point is exactly the end point.
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    f.point(u * u * x0 + 2 * u * t * c->x + t * t * to->x,
            u * u * y0 + 2 * u * t * c->y + t * t * to->y);
  }
  f.pen = *to;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  Flattener& f = Of(user);
  const double x0 = f.pen.x, y0 = f.pen.y;
  // A cubic's second derivative runs linearly between its two control-point differences, so the
  // larger one bounds the whole curve.
  const double bend =
      std::max(std::hypot(x0 - 2.0 * c1->x + c2->x, y0 - 2.0 * c1->y + c2->y),
               std::hypot(c1->x - 2.0 * c2->x + to->x, c1->y - 2.0 * c2->y + to->y));
  const int n = Chords(bend, 6.0, f.scale);
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    f.point(a * x0 + b * c1->x + d * c2->x + e * to->x, a * y0 + b * c1->y + d * c2->y + e * to->y);
  }
  f.pen = *to;
  return 0;
}

}  // namespace

void FlattenOutline(const void* outline, double scale, GlyphMesh& mesh) {
  const FT_Outline* o = static_cast<const FT_Outline*>(outline);
  mesh.contours.clear();
  const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  Flattener f{scale, &mesh};
  // The zero shift and delta in funcs leave coordinates in outline units; scaling happens in
  // point(). A callback returning nonzero would stop the walk.
  FT_Outline_Decompose(const_cast<FT_Outline*>(o), &funcs, &f);
  // TrueType fills to the right of its contours, CFF to the left.
  const bool fillRight =
      FT_Outline_Get_Orientation(const_cast<FT_Outline*>(o)) == FT_ORIENTATION_TRUETYPE;
  auto& contours = mesh.contours;
  for (auto& c : contours) {
    // FreeType closes a contour by drawing back to its start, which leaves the first point
    // repeated at the end.
    if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
    if (fillRight) std::reverse(c.begin(), c.end());
  }
  contours.erase(
      std::remove_if(contours.begin(), contours.end(), [](const auto& c) { return c.size() < 3; }),
      contours.end());
}

// The face goes first: releasing the library also releases its faces, so the other order would
// free the face twice.
OutlineFace::~OutlineFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool OutlineFace::open(const std::string& path, int index, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType could not be initialised";
    return false;
  }
  // Stored at once, as face_ is below, so that the destructor releases it when a later step fails.
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
    error = "FreeType cannot read '" + path + "'";
    return false;
  }
  face_ = face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    error = "'" + path + "' has no outlines";
    return false;
  }
  scale_ = 1.0 / face->units_per_EM;
  // Unicode is preferred; if neither map can be selected, map_ stays kRaw and codes are looked up
  // unchanged.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0)
    map_ = Map::kUnicode;
  else if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
    map_ = Map::kSymbol;

  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType gives the descender as negative below the baseline, hence the sign change. Ascent 800
  // and descent 200 give a ratio of 0.2. An OS/2 version of 0xFFFF marks an absent table.
  double ascent = face->ascender, descent = -double(face->descender);
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  descentRatio_ = ascent + descent > 0 ? static_cast<float>(descent / (ascent + descent)) : 0.0f;
  return true;
}

bool OutlineFace::glyph(uint8_t code, GlyphMesh& mesh) const {
  mesh = GlyphMesh{};
  FT_Face face = static_cast<FT_Face>(face_);
  if (!face) return false;
  const char32_t c = UnicodeOfCode(code);
  if (c < 32 || c == 127) return true;  // control codes and undefined codes: nothing
  FT_UInt index;
  switch (map_) {
    case Map::kUnicode: index = FT_Get_Char_Index(face, c); break;
    // Symbol fonts keep their characters from 0xF000 up, so code 65 is looked up as 0xF041.
    case Map::kSymbol: index = FT_Get_Char_Index(face, 0xF000 + code); break;
    default: index = FT_Get_Char_Index(face, code); break;
  }
  // Unscaled loading needs no size set on the face and gives font units, which scale_ expects.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Glyph_Metrics& m = slot->metrics;
  const float s = static_cast<float>(scale_);
  // Filled in before the steps that can fail, so a glyph that cannot be filled still advances the
  // pen.
  mesh.metrics = {m.width * s,        m.height * s,        m.horiBearingX * s,
                  m.horiBearingY * s, slot->advance.x * s, 0.0f};
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FlattenOutline(&slot->outline, scale_, mesh);
  return Tessellate(mesh);
}

}  // namespace fxp::fonts
