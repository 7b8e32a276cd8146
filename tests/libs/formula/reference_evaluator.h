// A plain evaluate-while-parsing interpreter of the formula language, written
// straight from the grammar as a recursive descent, used as an independent
// oracle for the compiler: same values bit for bit, same resolver calls in
// the same order. It shares only the scanner with the library (whose rules
// the language tests check on their own), and it is meant for texts of modest
// nesting.
#ifndef TESTS_LIBS_FORMULA_REFERENCE_EVALUATOR_H
#define TESTS_LIBS_FORMULA_REFERENCE_EVALUATOR_H

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/formula/formula.h"
#include "libs/formula/scanner.h"

namespace formula_testing {

// Computes a formula's value while reading it, building no tree. Each precedence level is a method
// that calls the next tighter one for its operands and combines them at once, so resolver calls
// happen in the order of the text. The levels share one token of lookahead, token_, which accept()
// consumes only when it matches. A syntax error sets failed_, which stays set and stops the loops
// on the way out; the number returned then means nothing. Resolver calls made before the error was
// met have still taken place.
class ReferenceEvaluator {
 public:
  // The value of `text`, or nothing when it is not one expression.
  static std::optional<float> evaluate(const std::string& text, formula::NameResolver resolver) {
    ReferenceEvaluator r(text, resolver);
    float v = r.conditional();
    // Input left over is an error as well: "1 2" parses the 1 and stops at the 2, which is not the
    // end.
    if (r.failed_ || r.token_.kind != formula::Tok::kEnd) return std::nullopt;
    return v;
  }

 private:
  using Tok = formula::Tok;

  ReferenceEvaluator(const std::string& text, formula::NameResolver resolver)
      : text_(text), scanner_(text_.c_str()), resolver_(resolver) {
    // Loads the first token; each parsing method expects token_ to hold the next unread one.
    advance();
  }

  // The integer view of a float: truncated toward zero, then cut to its low 32 bits, so 3000000000
  // becomes -1294967296. The range test must come before the cast, since converting NaN, an
  // infinity or a magnitude of 2^63 or more to int64_t is undefined.
  static int32_t iv(float x) {
    if (std::isnan(x) || std::isinf(x) || std::fabs(x) >= 9223372036854775808.0f) return 0;
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
  }
  static float b(bool v) { return v ? 1.0f : 0.0f; }

  // The skipped characters are dropped, so this evaluator writes nothing itself.
  void advance() {
    std::string skipped;
    token_ = scanner_.next(&skipped);
  }
  bool accept(Tok k) {
    if (token_.kind != k) return false;
    advance();
    return true;
  }
  float fail() {
    failed_ = true;
    return 0;
  }

  // Both branches are evaluated whatever the condition, with their resolver calls, and the choice
  // comes last. The recursion for the third part groups to the right: "0?2:1?5:6" is 0?2:(1?5:6)
  // and gives 5.
  float conditional() {
    float c = logicalOr();
    if (failed_ || !accept(Tok::kQuestion)) return c;
    float x = conditional();
    if (failed_ || !accept(Tok::kColon)) return fail();
    float y = conditional();
    return iv(c) != 0 ? x : y;
  }
  float logicalOr() {
    float a = logicalAnd();
    while (!failed_ && accept(Tok::kLogicalOr)) {
      // Read into a variable before the test: called inside the || below, the right operand would
      // be left unparsed whenever the left one is true.
      float c = logicalAnd();
      a = b(iv(a) != 0 || iv(c) != 0);
    }
    return a;
  }
  float logicalAnd() {
    float a = bitOr();
    while (!failed_ && accept(Tok::kLogicalAnd)) {
      float c = bitOr();
      a = b(iv(a) != 0 && iv(c) != 0);
    }
    return a;
  }
  float bitOr() {
    float a = bitXor();
    while (!failed_ && accept(Tok::kBar)) a = static_cast<float>(iv(a) | iv(bitXor()));
    return a;
  }
  float bitXor() {
    float a = bitAnd();
    while (!failed_ && accept(Tok::kCaret)) a = static_cast<float>(iv(a) ^ iv(bitAnd()));
    return a;
  }
  float bitAnd() {
    float a = equality();
    while (!failed_ && accept(Tok::kAmpersand)) a = static_cast<float>(iv(a) & iv(equality()));
    return a;
  }
  // Compares the floats themselves and not their integer views, so 1.5 and 1.75 differ and NaN
  // equals nothing, itself included.
  float equality() {
    float a = relational();
    for (;;) {
      if (!failed_ && accept(Tok::kEqual))
        a = b(a == relational());
      else if (!failed_ && accept(Tok::kNotEqual))
        a = b(a != relational());
      else
        return a;
    }
  }
  float relational() {
    float a = shift();
    for (;;) {
      if (failed_) return a;
      if (accept(Tok::kLess))
        a = b(a < shift());
      else if (accept(Tok::kGreater))
        a = b(a > shift());
      else if (accept(Tok::kLessEqual))
        a = b(a <= shift());
      else if (accept(Tok::kGreaterEqual))
        a = b(a >= shift());
      else
        return a;
    }
  }
  float shift() {
    float a = additive();
    for (;;) {
      if (failed_) return a;
      if (accept(Tok::kShiftLeft)) {
        // Masking makes any count valid: -1 & 31 is 31, so "1<<-1" gives -2147483648. The left
        // shift works on uint32_t so that bits can pass through the sign without signed overflow.
        int32_t n = iv(additive()) & 31;
        a = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(iv(a)) << n));
      } else if (accept(Tok::kShiftRight)) {
        int32_t n = iv(additive()) & 31;
        a = static_cast<float>(iv(a) >> n);
      } else {
        return a;
      }
    }
  }
  float additive() {
    float a = multiplicative();
    for (;;) {
      if (failed_) return a;
      if (accept(Tok::kPlus))
        a = a + multiplicative();
      else if (accept(Tok::kMinus))
        a = a - multiplicative();
      else
        return a;
    }
  }
  float multiplicative() {
    float a = unary();
    for (;;) {
      if (failed_) return a;
      if (accept(Tok::kStar)) {
        a = a * unary();
      } else if (accept(Tok::kSlash)) {
        a = a / unary();
      } else if (accept(Tok::kPercent)) {
        int32_t x = iv(a), y = iv(unary());
        // A divisor of -1 always leaves remainder 0 and is singled out because INT32_MIN % -1
        // overflows. The divisor is tested as an integer, so 0.5 counts as 0.
        a = (y == 0 || y == -1) ? 0.0f : static_cast<float>(x % y);
      } else {
        return a;
      }
    }
  }
  // Recursing into itself lets prefixes stack, as in "-+-1". The operand ends before any binary
  // operator, so "!0*5" is (!0)*5 = 5.
  float unary() {
    if (accept(Tok::kMinus)) return -unary();
    if (accept(Tok::kPlus)) return unary();
    if (accept(Tok::kTilde)) return static_cast<float>(~iv(unary()));
    if (accept(Tok::kBang)) return b(iv(unary()) == 0);
    return primary();
  }
  float primary() {
    if (token_.kind == Tok::kNumber) {
      float v = formula::NumberValue(text_.c_str() + token_.begin, text_.c_str() + token_.end);
      advance();
      return v;
    }
    if (accept(Tok::kLeftParen)) {
      float v = conditional();
      if (failed_ || !accept(Tok::kRightParen)) return fail();
      return v;
    }
    if (token_.kind != Tok::kName) return fail();
    // Copied before advance() replaces token_, and because the resolver takes a zero-terminated
    // name.
    std::string name = text_.substr(token_.begin, token_.end - token_.begin);
    advance();
    if (!accept(Tok::kLeftParen)) return resolver_(name.c_str(), 0, nullptr);
    std::vector<float> args;
    // Empty parentheses fall through with no arguments, so "t()" reaches the resolver just as "t"
    // does: count 0 and a null pointer.
    if (!accept(Tok::kRightParen)) {
      for (;;) {
        args.push_back(conditional());
        if (failed_) return 0;
        if (accept(Tok::kRightParen)) break;
        // After a third argument only ")" will do; the size is tested first, so a fourth argument
        // fails the parse.
        if (args.size() == 3 || !accept(Tok::kComma)) return fail();
      }
    }
    return resolver_(name.c_str(), static_cast<int>(args.size()),
                     args.empty() ? nullptr : args.data());
  }

  // Must stay declared before scanner_, which is initialised from this copy's buffer. Token
  // offsets index the same copy.
  std::string text_;
  formula::Scanner scanner_;
  formula::NameResolver resolver_;
  formula::Token token_{};
  bool failed_ = false;
};

}  // namespace formula_testing

#endif  // TESTS_LIBS_FORMULA_REFERENCE_EVALUATOR_H
