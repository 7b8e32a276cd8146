// Fuzz target: the text effect's input. The bytes up to the first line feed are a font's face
// name, the rest the text. The text is decoded to the font's character codes as the effect does
// before drawing, and the name is resolved to a font file as the effect's font is, and the
// message that quotes it is made.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "libs/violib/printable.h"
#include "platform/fonts/char_codes.h"
#include "platform/fonts/font_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string name(input.substr(0, split == std::string_view::npos ? 0 : split));
  const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);

  std::vector<uint8_t> codes;
  fxp::fonts::TextToCodes(text, codes);
  if (codes.size() > text.size()) std::abort();  // at most one code per byte
  // Pure ASCII maps onto itself.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && std::string_view(reinterpret_cast<const char*>(codes.data()), codes.size()) != text)
    std::abort();

  // Names of any bytes and length resolve or fail with a reason; quoted, they stay one short line.
  fxp::fonts::FontMatch match;
  std::string error;
  if (!fxp::fonts::MatchFace(name, match, error) && error.empty()) std::abort();
  const std::string quoted = vio::Printable(name);
  for (char c : quoted)
    if (c == '\n' || c == '\r' || c == '\x1b') std::abort();
  if (quoted.size() > 4 * vio::kPrintableLimit + 3) std::abort();
  return 0;
}
