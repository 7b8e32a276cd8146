// font_match.h - a face name, as a document writes it ("arial"), to a font file.
//
// fontconfig chooses: an installed family of that name, or its nearest match
// (its configuration maps the common face names onto metric-compatible
// families, "arial" onto Liberation Sans). Only scalable outline fonts are
// taken, in their regular (normal weight, upright) style.
#ifndef PLATFORM_FONTS_FONT_MATCH_H
#define PLATFORM_FONTS_FONT_MATCH_H

#include <string>

namespace fxp::fonts {

struct FontMatch {
  std::string file;    // path of the font file
  int index = 0;       // face index inside the file
  std::string family;  // the family chosen, as fontconfig names it
  bool exact = false;  // the family's name (any of its names) equals the face name, ignoring case
};

// Resolves `face`. -> true with `match` filled; false with `error` saying why
// when fontconfig offers no outline font at all.
bool MatchFace(const std::string& face, FontMatch& match, std::string& error);

}  // namespace fxp::fonts
#endif  // PLATFORM_FONTS_FONT_MATCH_H
