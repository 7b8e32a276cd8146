// The font cache: outlines per face name, display lists per context, face
// name and depth.
#include "outline_font.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "font_match.h"
#include "glyph_lists.h"
#include "libs/violib/printable.h"
#include "outline_face.h"
#include "vintra/debug.h"

namespace {

using fxp::fonts::GlyphMesh;

// The outlines of one face name: built once, shared by every context.
struct FaceOutlines {
  // The returned font's family and file pointers refer to these strings, so they must not change
  // once an entry uses them.
  std::string family, file;
  float descentRatio = 0;
  GlyphMesh glyphs[256];
};

// One set of display lists, keyed by context, face name and depth. Holding the outlines here keeps
// them alive for recompiling and for the strings the font points to.
struct ListEntry {
  void* context;
  std::string faceName;
  std::shared_ptr<const FaceOutlines> outlines;
  FxpOutlineFont font{};
};

std::map<std::string, std::shared_ptr<const FaceOutlines>>& Outlines() {
  static std::map<std::string, std::shared_ptr<const FaceOutlines>> outlines;
  return outlines;
}

// Entries are held by pointer so that growing the vector moves no ListEntry; callers keep
// addresses inside them.
std::vector<std::unique_ptr<ListEntry>>& Entries() {
  static std::vector<std::unique_ptr<ListEntry>> entries;
  return entries;
}

std::shared_ptr<const FaceOutlines> LoadOutlines(const std::string& faceName) {
  auto& cache = Outlines();
  if (auto it = cache.find(faceName); it != cache.end()) return it->second;
  auto outlines = std::make_shared<FaceOutlines>();
  fxp::fonts::FontMatch match;
  fxp::fonts::OutlineFace face;
  std::string error;
  if (!fxp::fonts::MatchFace(faceName, match, error) ||
      !face.open(match.file, match.index, error)) {
    std::fprintf(stderr, "font '%s': %s; text in this font draws nothing\n",
                 vio::Printable(faceName).c_str(), error.c_str());
  } else {
    if (!match.exact) {
      // Text still draws: a note for the author, on the debug channel.
      fx::DebugPrint("font '%s': not installed, using the nearest match %s (%s)\n",
                     vio::Printable(faceName).c_str(), match.family.c_str(), match.file.c_str());
    }
    outlines->family = match.family;
    outlines->file = match.file;
    outlines->descentRatio = face.descentRatio();
    int unreadable = 0;
    for (int code = 0; code < 256; ++code)
      unreadable += !face.glyph(static_cast<uint8_t>(code), outlines->glyphs[code]);
    if (unreadable)
      std::fprintf(stderr, "font '%s': %d glyphs could not be read and stay empty\n",
                   vio::Printable(faceName).c_str(), unreadable);
  }
  // Failures are cached too, with 256 empty glyphs, so a bad name is searched and reported once.
  cache.emplace(faceName, outlines);
  return outlines;
}

// Makes the 256 lists of an entry in the current context.
void CompileLists(ListEntry& entry) {
  // A result of 0 means no lists could be made. It stays in listBase, and since glIsList(0) is
  // false, the next request for this font tries again.
  const GLuint base = glGenLists(256);
  entry.font.listBase = base;
  if (base == 0) return;
  for (int code = 0; code < 256; ++code) {
    glNewList(base + code, GL_COMPILE);
    fxp::fonts::EmitGlyph(entry.outlines->glyphs[code], entry.font.depth);
    glEndList();
  }
}

}  // namespace

extern "C" const FxpOutlineFont* fxp_outline_font(const char* faceName, float depth) {
  if (!glGetString(GL_VERSION)) return nullptr;  // no context current
  const std::string name = faceName ? faceName : "";
  // Done before the search so that -1, NaN and 0 share one entry. An unchanged NaN never equals
  // itself and would add a new entry on every call. The negated test catches NaN, and isfinite
  // catches infinity.
  if (!(depth > 0) || !std::isfinite(depth)) depth = 0;
  void* context = SDL_GL_GetCurrentContext();
  try {
    for (auto& entry : Entries()) {
      if (entry->context != context || entry->faceName != name || entry->font.depth != depth)
        continue;
      // A context made where a destroyed one was can have the same handle:
      // lists that are gone are made again.
      if (!glIsList(entry->font.listBase)) CompileLists(*entry);
      return &entry->font;
    }
    auto entry = std::make_unique<ListEntry>();
    entry->context = context;
    entry->faceName = name;
    entry->outlines = LoadOutlines(name);
    FxpOutlineFont& font = entry->font;
    // Must be set before CompileLists, which reads the depth from the entry.
    font.depth = depth;
    font.descentRatio = entry->outlines->descentRatio;
    for (int code = 0; code < 256; ++code) {
      const auto& m = entry->outlines->glyphs[code].metrics;
      font.glyphs[code] = {m.blackBoxX, m.blackBoxY, m.originX, m.originY, m.cellIncX, m.cellIncY};
    }
    // Points into the entry's own copy of the name, not the caller's string, which may not last.
    font.faceName = entry->faceName.c_str();
    font.family = entry->outlines->family.c_str();
    font.file = entry->outlines->file.c_str();
    CompileLists(*entry);
    Entries().push_back(std::move(entry));
    return &Entries().back()->font;
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes null here, so that this exception does not pass through the C
    // interface.
    return nullptr;
  }
}
