#include "font_match.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace fxp::fonts {

namespace {

// Whether any family name of `font` equals `face` without regard to case.
bool NamesFamily(FcPattern* font, const std::string& face) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(name), face.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

bool MatchFace(const std::string& face, FontMatch& match, std::string& error) {
  if (!FcInit()) {
    error = "fontconfig could not be initialised";
    return false;
  }
  // The name goes in as a family value, not through fontconfig's name syntax,
  // so characters such as ':' or '-' in it are just part of the name.
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) {
    error = "out of memory";
    return false;
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  bool found = false;
  for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcBool outline = FcFalse;
    FcChar8* file = nullptr;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcChar8* family = nullptr;
    FcPatternGetString(font, FC_FAMILY, 0, &family);
    match.file = reinterpret_cast<const char*>(file);
    match.index = index;
    match.family = family ? reinterpret_cast<const char*>(family) : "";
    match.exact = NamesFamily(font, face);
    found = true;
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  if (!found) error = "fontconfig knows no outline font";
  return found;
}

}  // namespace fxp::fonts
