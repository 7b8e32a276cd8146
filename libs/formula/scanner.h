// scanner.h - splits a formula text into tokens.
//
// At each point the longest of these forms is taken; between forms of equal
// length the earlier one wins:
//   blanks and tabs | "{" comment "}" | line break   skipped
//   name | number
//   >> << ** || <= >= == !=
//   ; =                                  fit nowhere in the grammar
//   , : ( )
//   [ <: ] :> and a "." that begins no number      fit nowhere
//   & ! ~ - + * / % ^ | ?
//   < and "{" | > and "}"
//   any other single character          skipped, and reported to the caller
//                                        so that it can be written out
#ifndef LIBS_FORMULA_SCANNER_H
#define LIBS_FORMULA_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace formula {

enum class Tok : uint8_t {
  kEnd,
  kName,
  kNumber,
  // two-character operators
  kShiftRight,
  kShiftLeft,
  kLogicalAnd,
  kLogicalOr,
  kLessEqual,
  kGreaterEqual,
  kEqual,
  kNotEqual,
  // tokens the grammar accepts nowhere
  kSemicolon,
  kAssign,
  kLeftBracket,
  kRightBracket,
  kDot,
  // punctuation
  kComma,
  kColon,
  kLeftParen,
  kRightParen,
  // single-character operators
  kAmpersand,
  kBang,
  kTilde,
  kMinus,
  kPlus,
  kStar,
  kSlash,
  kPercent,
  kCaret,
  kBar,
  kQuestion,
  kLess,
  kGreater,
};

struct Token {
  Tok kind = Tok::kEnd;
  size_t begin = 0;  // byte offsets of the token's text
  size_t end = 0;
};

// A short description of a token kind for error messages ("';'", "a name").
const char* Describe(Tok kind);

class Scanner {
 public:
  explicit Scanner(const char* text) : text_(text) {}

  // The next token. Characters skipped as "any other character" on the way are
  // appended to *skipped in order.
  Token next(std::string* skipped);

  const char* text() const { return text_; }
  size_t position() const { return pos_; }

 private:
  size_t commentEnd(size_t open) const;  // past the "}", or 0 when no comment

  const char* text_;
  size_t pos_ = 0;
};

// The value of a number token: the decimal text converted to double, then
// rounded to float. Too large gives infinity, too small 0.
float NumberValue(const char* begin, const char* end);

}  // namespace formula

#endif  // LIBS_FORMULA_SCANNER_H
