// char_codes.h - the character codes 0..255 that outline fonts are built for,
// and how a text maps onto them.
//
// A font's 256 glyph lists follow the Western code page (Windows-1252): codes
// below 128 are ASCII, 160..255 are Latin-1, and 128..159 hold the page's
// extra letters and signs (the euro sign, quotes, dashes ...). Documents are
// UTF-8, so a text is decoded first: each well-formed UTF-8 sequence becomes
// the code of its character, and any byte that is not part of a well-formed
// sequence is taken as a code of its own, so texts written in the code page
// itself draw as written.
#ifndef PLATFORM_FONTS_CHAR_CODES_H
#define PLATFORM_FONTS_CHAR_CODES_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fxp::fonts {

// The code a character without a code in the page is drawn as.
inline constexpr uint8_t kUnmappedCode = '?';

// The Unicode character of code `code`, or 0 for the five codes the page
// leaves undefined (129, 141, 143, 144, 157).
char32_t UnicodeOfCode(uint8_t code);

// The code of a Unicode character, or kUnmappedCode when the page has none.
uint8_t CodeOfUnicode(char32_t c);

// Decodes `text` into `codes` (cleared first). The result has at most one
// code per byte of text.
void TextToCodes(std::string_view text, std::vector<uint8_t>& codes);

}  // namespace fxp::fonts
#endif  // PLATFORM_FONTS_CHAR_CODES_H
