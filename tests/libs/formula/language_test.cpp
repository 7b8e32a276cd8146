// The language from outside: texts and the values they give under the
// effects' resolver, covering the lexical rules, every precedence level and
// associativity, the integer view and single-precision arithmetic; then the
// characters the scanner skips and when they are written.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formula_testing.h"

namespace {

using formula_testing::EvalEffect;
using formula_testing::Printed;
using formula_testing::Repeat;
using formula_testing::SameFloat;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Case {
  std::string text;
  float value;
};

class Language : public testing::Test {
 protected:
  void SetUp() override {
    formula::EffectVariables() = {10.0f, 1.5f, 2.0f,  -3.0f, 0.25f, 1.0f,
                                  2.0f,  3.0f, 10.0f, 20.0f, 30.0f};
  }
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      float v = 0;
      // Skipped characters of some rows are written; keep them off the log.
      Printed([&] { v = EvalEffect(c.text.c_str()); });
      EXPECT_TRUE(SameFloat(v, c.value)) << "text: " << c.text;
    }
  }
};

TEST_F(Language, LexicalRules) {
  check({
      // blanks, tabs and line breaks separate tokens
      {" 1 +\t2 ", 3},
      {"1\n+\n2", 3},
      // comments: "{", at least one character other than { } | ", then "}"
      {"1 {note} + 2", 3},
      {"1 {two\nlines} + 2", 3},
      {"1{#$ 5 ; ]}+2", 3},  // nothing inside a comment is written or read
      {"a { b", 1},          // no closing brace: "{" is "<"
      {"b { a", 0},
      {"b } a", 1},      // "}" is ">"
      {"a{a{b}", 0},     // the first "{" meets "{": less than; then a comment
      {"1 {a|b} 2", 1},  // "|" closes no comment: 1 < a | b > 2 = (1<1.5) | (2>2)
      {"1{2", 1},
      {"2}1", 1},
      // numbers: digits, or digits "." digits; a leading point is fine
      {"007", 7},
      {".5+.5", 1},
      {"1.25", 1.25f},
      {"16777217", 16777216.0f},  // rounded to float
      {"123456789012", 123456789012.0f},
      {Repeat("9", 400), kInf},
      {"0." + Repeat("0", 400) + "1", 0.0f},
      // names: a letter, then letters, digits and underscores
      {"u_x+v_z", 31},
      {"log10(100)", 2},
      // two-character operators win over their one-character prefixes
      {"2**3", 1},
      {"1||0", 1},
      {"3>=3", 1},
      {"3<=2", 0},
      {"2==2", 1},
      {"2!=2", 0},
      {"1<<3", 8},
      {"-16>>2", -4},
      {"2*-3", -6},
  });
}

TEST_F(Language, PrecedenceOfEveryLevel) {
  // Each row tells a level from the one above it: the other grouping gives a
  // different value.
  check({
      {"0 || 1 ? 7 : 8", 7},  // ?: below ||
      {"1 || 0 ** 0", 1},     // || below **      ((1||0)**0 would be 0)
      {"0 ** 1 | 1", 0},      // ** below |       ((0**1)|1 would be 1)
      {"1 | 1 ^ 1", 1},       // | below ^        ((1|1)^1 would be 0)
      {"1 ^ 1 & 0", 1},       // ^ below &        ((1^1)&0 would be 0)
      {"2 & 2 == 2", 0},      // & below ==       ((2&2)==2 would be 1)
      {"2 == 2 < 3", 0},      // == below <       ((2==2)<3 would be 1)
      {"1 < 1 << 1", 1},      // < below <<       ((1<1)<<1 would be 0)
      {"1<<2+1", 8},          // << below +
      {"3-1<<1", 4},
      {"1+2*3", 7},  // + below *
      {"!0*5", 5},   // * below unary    (!(0*5) would be 1)
      {"~1+1", -1},  // (~(1+1) would be -3)
      {"-2*3", -6},
      {"(1+2)*3", 9},
  });
}

TEST_F(Language, Associativity) {
  check({
      {"1-2-3", -4},    {"8/4/2", 1},         {"2*3/4", 1.5f},
      {"7%4%2", 1},     {"1<<2<<3", 32},      {"64>>2>>1", 8},
      {"1<2<3", 1},  // (1<2)<3
      {"3>2>1", 0},  // (3>2)>1
      {"1<2==1", 1},    {"2==2==1", 1},       {"2-1-1", 0},
      {"0?2:1?5:6", 5},  // the conditional groups to the right
      {"1?0?7:8:9", 8},  // the middle part is a whole expression
      {"(1?2:3)", 2},   {"1 ? 2 : 3 + 4", 2}, {"0 ? 2 : 3 + 4", 7},
      {"--1", 1},       {"-+-1", 1},          {"!!5", 1},
      {"~~5", 5},       {"-~0", 1},           {"+-+-+2", 2},
  });
}

TEST_F(Language, Semantics) {
  check({
      {"7/2", 3.5f},
      {"-7%3", -1},
      {"7%-3", 1},
      {"5^1", 4},
      {"~0", -1},
      {"!0.5", 1},
      {"2**3", 1},
      {"0.5**1", 0},
      {"0.5||0", 0},
      {"1 ? 2 : 3", 2},
      {"0.9 ? 2 : 3", 3},  // true needs an integer view other than 0
      {"-1 ? 2 : 3", 2},
      {"16777216+1", 16777216.0f},  // single precision
      {"0.1+0.2", 0.1f + 0.2f},
      {"1/3", 1.0f / 3.0f},
      {"1/0", kInf},
      {"-1/0", -kInf},
      {"0/0", kNaN},
      {"-0", -0.0f},
      {"0*-1", -0.0f},
      {"(0/0)==(0/0)", 0},
      {"(0/0)!=(0/0)", 1},
      {"(0/0)<1", 0},
      {"1.5<1.75", 1},
      {"pi()", 3.14159274f},
  });
}

TEST_F(Language, IntegerView) {
  check({
      // truncation toward zero
      {"7.9%2.5", 1},
      {"-7.9%2.5", -1},
      {"0.99|0", 0},
      {"-0.99|0", 0},
      {"-1.5|0", -1},
      {"!-0.5", 1},
      // the low 32 bits of the 64-bit integer
      {"2147483647|0", -2147483648.0f},  // the float nearest 2^31 - 1 is 2^31
      {"2147483648|0", -2147483648.0f},
      {"3000000000|0", -1294967296.0f},
      {"-3000000000|0", 1294967296.0f},
      {"4294967296|0", 0},
      {"4294967808|0", 512},
      {"4611686018427387904|0", 0},  // 2^62
      // non-finite values and magnitudes of 2^63 or more give 0
      {"9223372036854775808|0", 0},
      {"-9223372036854775808|0", 0},
      {"(1/0)|0", 0},
      {"(-1/0)|1", 1},
      {"(0/0)|0", 0},
      {"!(1/0)", 1},
      {"(1/0)?5:6", 6},
      {"~(0/0)", -1},
      // shifts count mod 32 and lose the bits shifted out
      {"1<<31", -2147483648.0f},
      {"1<<32", 1},
      {"1<<33", 2},
      {"1<<-1", -2147483648.0f},
      {"3<<30", -1073741824.0f},
      {"-1>>31", -1},
      {"-16>>34", -4},
      {"-1>>1", -1},  // arithmetic: the sign fills
      // bitwise operators
      {"6&3", 2},
      {"6|3", 7},
      {"6^3", 5},
      {"~2147483648", 2147483648.0f},
      // a zero divisor, and the one quotient that overflows, give 0
      {"5%0", 0},
      {"5%0.5", 0},
      {"-2147483648%-1", 0},
      {"-2147483648%2", 0},
  });
}

TEST_F(Language, EveryOperandIsEvaluatedLeftToRightBeforeItsCall) {
  // Order is visible through the generator: rand(x) draws once per call.
  formula::SetRandomState(1);
  float first = EvalEffect("rand(32767) - rand(1)");
  // 41 and 18467 are the first two draws from state 1.
  EXPECT_TRUE(SameFloat(first, 41.0f - 18467.0f * 3.0518509e-05f));
  const uint32_t afterTwo = formula::RandomState();

  formula::SetRandomState(1);
  EXPECT_TRUE(SameFloat(EvalEffect("0 ? rand(1) : 2"), 2.0f));
  formula::SetRandomState(1);
  (void)formula::NextRandom();
  const uint32_t afterOne = formula::RandomState();
  formula::SetRandomState(1);
  EvalEffect("0 ? rand(1) : 2");
  EXPECT_EQ(formula::RandomState(), afterOne) << "the unused branch still draws once";

  // Neither logical operator skips its right operand, and an unknown call or a
  // known one with the wrong count still evaluates its arguments.
  for (const char* text :
       {"0 ** rand(1) ** rand(1)", "1 || rand(1) || rand(1)", "sin(rand(1), rand(1))",
        "nosuch(rand(1), rand(1))", "max(rand(1), rand(1), 0)", "rand(1) + 0*rand(1)"}) {
    formula::SetRandomState(1);
    EvalEffect(text);
    EXPECT_EQ(formula::RandomState(), afterTwo) << text;
  }
}

// ---------------------------------------------------------------------------
// Skipped characters
// ---------------------------------------------------------------------------

TEST_F(Language, SkippedCharactersAreWrittenAtEveryEvaluation) {
  struct Written {
    std::string text;
    float value;
    std::string out;
  };
  const std::vector<Written> cases = {
      {"_a", 1.5f, "_"},
      {"\"a\"", 1.5f, "\"\""},
      {"'a'", 1.5f, "''"},
      {"#1$", 1, "#$"},
      {"\r1\r\n", 1, "\r\r"},
      {"1 @ \\ ` + 2", 3, "@\\`"},
      {"\x01"
       "1\x7f",
       1, "\x01\x7f"},
      {"1\xc3\xa9", 1, "\xc3\xa9"},  // bytes 128 to 255, raw
      {"1 {#} + 2", 3, ""},          // inside a comment nothing is skipped
  };
  for (const Written& c : cases) {
    for (int round = 0; round < 2; ++round) {
      float v = 0;
      std::string out = Printed([&] { v = EvalEffect(c.text.c_str()); });
      EXPECT_EQ(out, c.out) << "text: " << c.text << ", evaluation " << round + 1;
      EXPECT_TRUE(SameFloat(v, c.value)) << c.text;
    }
  }
}

// A resolver that writes each call, to show where skipped characters fall
// between calls: a bare name is resolved once the token after it is read, a
// call as soon as its ")" is read.
float PrintingResolver(const char* name, int count, const float*) {
  std::printf("[%s%d]", name, count);
  return 1.0f;
}

TEST_F(Language, SkippedCharactersInterleaveWithResolverCalls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a$+b", "$[a0][b0]"},  {"a+$b", "[a0]$[b0]"},
      {"a+b$", "[a0]$[b0]"},  {"f(1)$", "[f1]$"},
      {"$f(1)", "$[f1]"},     {"f($)", "$[f0]"},
      {"f(x$)", "$[x0][f1]"}, {"f(x)$+g()#", "[x0][f1]$[g0]#"},
  };
  for (const auto& [text, expected] : cases) {
    const char* source =
        text.c_str();  // lambdas may not capture a structured binding before clang 16
    for (int round = 0; round < 2; ++round) {
      std::string out = Printed([&] { formula::EvaluateExpression(source, PrintingResolver); });
      EXPECT_EQ(out, expected) << "text: " << text;
    }
  }
}

}  // namespace
