#include "char_codes.h"

namespace fxp::fonts {

namespace {

// Unicode of the codes 128..159.
constexpr char16_t kHighCodes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 128
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 136
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 144
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 152
};

// The length of the well-formed UTF-8 sequence at text[i] and its character,
// or 0 when the bytes there do not form one (overlong forms, surrogates and
// values past U+10FFFF are not well formed).
size_t Utf8Sequence(std::string_view text, size_t i, char32_t& c) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  size_t length;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF)
    length = 2, c = b0 & 0x1F, min = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF)
    length = 3, c = b0 & 0x0F, min = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4)
    length = 4, c = b0 & 0x07, min = 0x10000;
  else
    return 0;
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

char32_t UnicodeOfCode(uint8_t code) {
  if (code >= 128 && code < 160) return kHighCodes[code - 128];
  return code;
}

uint8_t CodeOfUnicode(char32_t c) {
  if (c < 128 || (c >= 160 && c < 256)) return static_cast<uint8_t>(c);
  for (int i = 0; i < 32; ++i)
    if (kHighCodes[i] != 0 && kHighCodes[i] == c) return static_cast<uint8_t>(128 + i);
  return kUnmappedCode;
}

void TextToCodes(std::string_view text, std::vector<uint8_t>& codes) {
  codes.clear();
  codes.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {  // the common case first
      codes.push_back(b);
      ++i;
      continue;
    }
    char32_t c;
    const size_t length = Utf8Sequence(text, i, c);
    if (length == 0) {
      codes.push_back(b);  // a byte of the code page itself
      ++i;
    } else {
      codes.push_back(CodeOfUnicode(c));
      i += length;
    }
  }
}

}  // namespace fxp::fonts
