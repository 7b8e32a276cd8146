/*
 * Cuts the text of a formula into tokens on demand, each call of next() moving pos_ past what it
 * has consumed. Blanks and comments vanish on the way, and characters that fit no token are
 * collected for the caller. The text must end in NUL, because every look ahead relies on stopping
 * there. Tokens carry start and end offsets rather than values; NumberValue converts a number's
 * characters separately.
 */
#include "scanner.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace formula {

namespace {

// Plain ASCII ranges, independent of the locale. Bytes of 128 and above are neither letters nor
// digits, so next() collects them as skipped characters.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Gives one spelling per kind even where next() accepts two: "<:" also yields kLeftBracket and "{"
// may yield kLess. The return after the switch serves values that are no enumerator.
const char* Describe(Tok kind) {
  switch (kind) {
    case Tok::kEnd: return "the end";
    case Tok::kName: return "a name";
    case Tok::kNumber: return "a number";
    case Tok::kShiftRight: return "'>>'";
    case Tok::kShiftLeft: return "'<<'";
    case Tok::kLogicalAnd: return "'**'";
    case Tok::kLogicalOr: return "'||'";
    case Tok::kLessEqual: return "'<='";
    case Tok::kGreaterEqual: return "'>='";
    case Tok::kEqual: return "'=='";
    case Tok::kNotEqual: return "'!='";
    case Tok::kSemicolon: return "';'";
    case Tok::kAssign: return "'='";
    case Tok::kLeftBracket: return "'['";
    case Tok::kRightBracket: return "']'";
    case Tok::kDot: return "'.'";
    case Tok::kComma: return "','";
    case Tok::kColon: return "':'";
    case Tok::kLeftParen: return "'('";
    case Tok::kRightParen: return "')'";
    case Tok::kAmpersand: return "'&'";
    case Tok::kBang: return "'!'";
    case Tok::kTilde: return "'~'";
    case Tok::kMinus: return "'-'";
    case Tok::kPlus: return "'+'";
    case Tok::kStar: return "'*'";
    case Tok::kSlash: return "'/'";
    case Tok::kPercent: return "'%'";
    case Tok::kCaret: return "'^'";
    case Tok::kBar: return "'|'";
    case Tok::kQuestion: return "'?'";
    case Tok::kLess: return "'<'";
    case Tok::kGreater: return "'>'";
  }
  return "a token";
}

// A comment is "{", at least one character that is none of { } | " (nor the
// terminating NUL), then "}". Line breaks may occur inside.
size_t Scanner::commentEnd(size_t open) const {
  size_t i = open + 1;
  for (;; ++i) {
    unsigned char c = static_cast<unsigned char>(text_[i]);
    // Returns the offset just past "}", or 0 for no comment, which no real end can equal. With
    // open at 0, "{a}" gives 3, while "{}" gives 0 and is then scanned as '<' and '>'.
    if (c == '}') return i > open + 1 ? i + 1 : 0;
    if (c == 0 || c == '{' || c == '|' || c == '"') return 0;
  }
}

// Appends to skipped without clearing it, so characters met before the token add to what the
// string already holds.
Token Scanner::next(std::string* skipped) {
  for (;;) {
    const size_t start = pos_;
    const unsigned char c = static_cast<unsigned char>(text_[start]);
    // The following character is read only when c is not the terminator, which keeps the look
    // ahead inside the text.
    const unsigned char c1 = c ? static_cast<unsigned char>(text_[start + 1]) : 0;
    auto token = [&](Tok kind, size_t length) {
      pos_ = start + length;
      return Token{kind, start, pos_};
    };
    switch (c) {
      // pos_ does not move here, so further calls keep returning kEnd.
      case 0: return Token{Tok::kEnd, start, start};
      // Only these three count as blanks; a carriage return ends up among the skipped characters.
      case ' ':
      case '\t':
      case '\n': ++pos_; continue;
      case '{': {
        if (size_t end = commentEnd(start)) {
          pos_ = end;
          continue;
        }
        // Only the brace is consumed, and the text after it is scanned normally: "{1" gives '<'
        // and then the number 1.
        return token(Tok::kLess, 1);
      }
      case '}': return token(Tok::kGreater, 1);
      case '>':
        // Two-character tokens are tried first, and none is longer, so ">>=" gives '>>' followed
        // by '='.
        if (c1 == '>') return token(Tok::kShiftRight, 2);
        if (c1 == '=') return token(Tok::kGreaterEqual, 2);
        return token(Tok::kGreater, 1);
      case '<':
        if (c1 == '<') return token(Tok::kShiftLeft, 2);
        if (c1 == '=') return token(Tok::kLessEqual, 2);
        if (c1 == ':') return token(Tok::kLeftBracket, 2);
        return token(Tok::kLess, 1);
      case '*': return c1 == '*' ? token(Tok::kLogicalAnd, 2) : token(Tok::kStar, 1);
      case '|': return c1 == '|' ? token(Tok::kLogicalOr, 2) : token(Tok::kBar, 1);
      case '=': return c1 == '=' ? token(Tok::kEqual, 2) : token(Tok::kAssign, 1);
      case '!': return c1 == '=' ? token(Tok::kNotEqual, 2) : token(Tok::kBang, 1);
      case ':': return c1 == '>' ? token(Tok::kRightBracket, 2) : token(Tok::kColon, 1);
      case ';': return token(Tok::kSemicolon, 1);
      case ',': return token(Tok::kComma, 1);
      case '(': return token(Tok::kLeftParen, 1);
      case ')': return token(Tok::kRightParen, 1);
      case '[': return token(Tok::kLeftBracket, 1);
      case ']': return token(Tok::kRightBracket, 1);
      case '&': return token(Tok::kAmpersand, 1);
      case '~': return token(Tok::kTilde, 1);
      case '-': return token(Tok::kMinus, 1);
      case '+': return token(Tok::kPlus, 1);
      case '/': return token(Tok::kSlash, 1);
      case '%': return token(Tok::kPercent, 1);
      case '^': return token(Tok::kCaret, 1);
      case '?': return token(Tok::kQuestion, 1);
      case '.':
        if (!IsDigit(c1)) return token(Tok::kDot, 1);
        break;  // a number such as ".5"
      default: break;
    }
    // A name must begin with a letter, though digits and underscores may follow. In "_a" the
    // underscore is skipped and the name is "a".
    if (IsLetter(c)) {
      size_t i = start + 1;
      for (;;) {
        unsigned char d = static_cast<unsigned char>(text_[i]);
        if (!IsLetter(d) && !IsDigit(d) && d != '_') break;
        ++i;
      }
      return token(Tok::kName, i - start);
    }
    if (IsDigit(c) || c == '.') {
      size_t i = start;
      while (IsDigit(static_cast<unsigned char>(text_[i]))) ++i;
      // A point belongs to the number only when a digit follows it.
      if (text_[i] == '.' && IsDigit(static_cast<unsigned char>(text_[i + 1]))) {
        // Steps over the point and the digit just checked. "1.5.2" therefore gives 1.5 and .2, and
        // "1." gives 1 and a separate '.'. Exponents are not part of a number: "1e5" is the number
        // 1 and the name e5.
        i += 2;
        while (IsDigit(static_cast<unsigned char>(text_[i]))) ++i;
      }
      return token(Tok::kNumber, i - start);
    }
    // Any other character: written out by the caller, then skipped.
    skipped->push_back(static_cast<char>(c));
    ++pos_;
  }
}

float NumberValue(const char* begin, const char* end) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(begin, end, v, std::chars_format::fixed);
  // from_chars leaves v unchanged for both overflow and underflow, so the digits must tell them
  // apart: 1 followed by 400 zeros gives infinity, while a point, 400 zeros and a 1 gives 0.
  if (ec == std::errc::result_out_of_range) {
    // Beyond double's range: huge when a digit before the point is not 0.
    for (const char* p = begin; p != end && *p != '.'; ++p)
      if (*p != '0') return std::numeric_limits<float>::infinity();
    return 0.0f;
  }
  return static_cast<float>(v);
}

}  // namespace formula
