// printable.h - outside text made safe to quote in a message (C++ only, header-only).
//
// Messages quote names, values and stray text taken from files and command lines. Quoted as
// they are, a file name could move the terminal's cursor or change its colours, and a stray
// megabyte of text would flood the screen. Printable() keeps at most kPrintableLimit characters
// and marks a cut with "...", and writes control characters, DEL and bytes that are not part of
// well-formed UTF-8 as \xNN. Well-formed UTF-8 stays as it is.
#ifndef LIBS_VIOLIB_PRINTABLE_H
#define LIBS_VIOLIB_PRINTABLE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vio {

inline constexpr size_t kPrintableLimit = 80;

// The length of the well-formed UTF-8 sequence at the start of s (2 to 4), or 0.
inline size_t Utf8SequenceLength(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(0);
  size_t n;
  if (c >= 0xc2 && c <= 0xdf)
    n = 2;
  else if (c >= 0xe0 && c <= 0xef)
    n = 3;
  else if (c >= 0xf0 && c <= 0xf4)
    n = 4;
  else
    return 0;
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((byte(i) & 0xc0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  if (c == 0xe0 && byte(1) < 0xa0) return 0;
  if (c == 0xed && byte(1) > 0x9f) return 0;
  if (c == 0xf0 && byte(1) < 0x90) return 0;
  if (c == 0xf4 && byte(1) > 0x8f) return 0;
  return n;
}

// The text as it may appear in a message (see above). Characters are counted as the reader
// sees them: an escaped byte or a UTF-8 sequence is one.
inline std::string Printable(std::string_view text, size_t limit = kPrintableLimit) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  size_t shown = 0, i = 0;
  while (i < text.size()) {
    if (shown == limit) return out + "...";
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++i;
    } else if (const size_t n = c >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
    ++shown;
  }
  return out;
}

}  // namespace vio
#endif
