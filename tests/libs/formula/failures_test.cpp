// How bad texts fail: the library reports them and gives 0 (it never ends the
// process); a host that ends over them as the player does writes "parse error"
// or "parser stack overflow" (status 1) after the skipped characters (death
// tests with such a host); the same texts reported to the caller alone; the
// exact nesting limits; and running out of memory (status 2).
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formula_testing.h"

namespace {

using formula::Status;
using formula_testing::Repeat;
using formula_testing::StatusOf;

// Death-test statement: the process's standard output is joined to its
// standard error, where the death test looks for the message.
void EvaluateJoined(const std::string& text, formula::NameResolver resolver) {
  std::fflush(stdout);
  dup2(2, 1);
  formula::EvaluateExpression(text.c_str(), resolver);
  std::fflush(stdout);
  std::_Exit(0);  // not reached for a bad text
}

const std::vector<std::string> kNotExpressions = {
    "",      " ",     "\t\n",     "{note}",  ";",    "=",       "[",       "]",       ".",
    "<:",    ":>",    "1;",       "a=1",     "a[1]", "a<:1:>",  "1.",      "5.+1",    "1.5.5",
    "1.5e3", "1e3",   "2 3",      "2x",      "x 2",  "2(3)",    "1&&1",    "2* *3",   "2{3}4",
    "{}",    "1{}2",  "{\"} 1 }", "1{a{b}2", "(1",   "1)",      "()",      "(1,2)",   "f(1,2,3,4)",
    "f(,1)", "f(1,)", "f(1",      "1?2",     "1:2",  "1?2:3:4", "(1?2):3", "1?(2:3)", "-",
    "1+",    "*1",    "1+*2",     "!",       "~",    "1 2 +",   ",",       "1,2",
};

// The library reports and goes on: the report function gets the text, the
// failure and the brief text, and the evaluation gives 0.
TEST(ParseError, ReportedWithItsBriefAndTheValueIsZero) {
  struct Seen {
    std::string text, brief;
    Status status = Status::kOk;
    int count = 0;
  };
  static Seen seen;
  const formula::FaultReport previous = formula::SetFaultReport(
      [](const char* text, const formula::Failure& failure, const char* brief) {
        seen.text = text;
        seen.brief = brief;
        seen.status = failure.status;
        ++seen.count;
      });
  struct Case {
    std::string text;
    Status status;
    const char* brief;
  } cases[] = {
      {"2*(1+", Status::kParseError, "parse error"},
      {"", Status::kParseError, "parse error"},
      {Repeat("(", 9997) + "1" + Repeat(")", 9997), Status::kStackOverflow,
       "parser stack overflow"},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    EXPECT_EQ(formula::EvaluateExpression(c.text.c_str(), formula::EffectNameResolver), 0.0f);
    EXPECT_EQ(seen.count, 1) << c.text.substr(0, 20);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.status, c.status);
    EXPECT_EQ(seen.brief, c.brief);
  }
  // With no report function the bad text still gives 0 and the process goes on.
  formula::SetFaultReport(nullptr);
  EXPECT_EQ(formula::EvaluateExpression("1+", formula::EffectNameResolver), 0.0f);
  formula::SetFaultReport(previous);
}

TEST(ParseError, EveryNonExpressionEndsTheProcessWithStatus1) {
  formula_testing::EndingHost host;
  for (const std::string& text : kNotExpressions) {
    EXPECT_EXIT(EvaluateJoined(text, formula::EffectNameResolver), testing::ExitedWithCode(1),
                "^parse error\n$")
        << "text: '" << text << "'";
  }
}

TEST(ParseError, SkippedCharactersBeforeTheFailureAreWrittenFirst) {
  formula_testing::EndingHost host;
  // "$" lies after the offending "2" and is never reached.
  EXPECT_EXIT(EvaluateJoined("#1 @2$", formula::EffectNameResolver), testing::ExitedWithCode(1),
              "^#@parse error\n$");
  EXPECT_EXIT(EvaluateJoined("_a +", formula::GridNameResolver), testing::ExitedWithCode(1),
              "^_parse error\n$");
}

TEST(ParseError, NullTextIsTheEmptyText) {
  formula_testing::EndingHost host;
  EXPECT_EXIT(EvaluateJoined(std::string(), formula::EffectNameResolver),
              testing::ExitedWithCode(1), "^parse error\n$");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        formula::EvaluateExpression(nullptr, formula::EffectNameResolver);
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "^parse error\n$");
}

TEST(ParseError, ReportedWithItsPlaceWhenNotFatal) {
  struct Case {
    const char* text;
    size_t offset;
    const char* message;
  } cases[] = {
      {"1 ;", 2, "parse error at byte 2: ';' cannot stand here"},
      {"(1", 2, "parse error at byte 2: the text ends too soon"},
      {"f(1,2,3,4)", 7, "parse error at byte 7: ',' cannot stand here"},
      {"2x", 1, "parse error at byte 1: a name cannot stand here"},
      {"1 {} 2", 3, "parse error at byte 3: '>' cannot stand here"},
  };
  for (const Case& c : cases) {
    float value = 42;
    formula::Failure f;
    EXPECT_FALSE(formula::TryEvaluateExpression(c.text, formula::EffectNameResolver, &value, &f));
    EXPECT_EQ(f.status, Status::kParseError) << c.text;
    EXPECT_EQ(f.offset, c.offset) << c.text;
    EXPECT_STREQ(f.message, c.message);
    EXPECT_EQ(value, 42) << "the value is left alone";
  }
  for (const std::string& text : kNotExpressions)
    EXPECT_EQ(StatusOf(text), Status::kParseError) << "text: '" << text << "'";
}

TEST(ParseError, NoResolverCallForATextThatDoesNotCompile) {
  formula::SetRandomState(1);
  EXPECT_EQ(StatusOf("rand(1) + rand(1) 2"), Status::kParseError);
  EXPECT_EQ(formula::RandomState(), 1u);
}

// ---------------------------------------------------------------------------
// Nesting limits
// ---------------------------------------------------------------------------

struct Nesting {
  const char* what;
  std::string (*text)(int depth);
  int deepestAccepted;  // one more level overflows
};

std::string Parens(int n) { return Repeat("(", n) + "1" + Repeat(")", n); }
std::string Unaries(int n) { return Repeat("-", n) + "1"; }
std::string Calls(int n) { return Repeat("f(", n) + "1" + Repeat(")", n); }
std::string NotParens(int n) { return Repeat("!(", n) + "1" + Repeat(")", n); }
std::string Sums(int n) { return Repeat("1+(", n) + "1" + Repeat(")", n); }
std::string Conditionals(int n) { return Repeat("1?2:", n) + "3"; }
std::string Middles(int n) { return Repeat("1?", n) + "2" + Repeat(":3", n); }
std::string LastArguments(int n) { return Repeat("f(1,2,", n) + "3" + Repeat(")", n); }

// The parser holds one entry for its start and one per token or reduced
// symbol pending: 9997 open parentheses and an operand are 9999 entries, and
// the ")" after them would be the 10000th.
const Nesting kNestings[] = {
    {"parentheses", Parens, 9996},
    {"unary operators", Unaries, 9997},
    {"calls", Calls, 4998},
    {"! (", NotParens, 4998},
    {"1 + (", Sums, 3332},
    {"conditionals in the last part", Conditionals, 2499},
    {"conditionals in the middle part", Middles, 4997},
    {"third arguments", LastArguments, 1666},
};

TEST(StackOverflow, ExactLimitForEveryKindOfNesting) {
  for (const Nesting& n : kNestings) {
    EXPECT_EQ(StatusOf(n.text(n.deepestAccepted)), Status::kOk) << n.what;
    EXPECT_EQ(StatusOf(n.text(n.deepestAccepted + 1)), Status::kStackOverflow) << n.what;
    EXPECT_EQ(StatusOf(n.text(n.deepestAccepted + 50)), Status::kStackOverflow) << n.what;
  }
  // The deepest accepted texts give their values.
  float v = 0;
  ASSERT_TRUE(formula::TryEvaluateExpression(Parens(9996).c_str(), formula::EffectNameResolver, &v,
                                             nullptr));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(formula::TryEvaluateExpression(Unaries(9997).c_str(), formula::EffectNameResolver, &v,
                                             nullptr));
  EXPECT_EQ(v, -1);
  ASSERT_TRUE(
      formula::TryEvaluateExpression(Sums(3332).c_str(), formula::EffectNameResolver, &v, nullptr));
  EXPECT_EQ(v, 3333);
}

TEST(StackOverflow, CountsTheTokenThatWouldBeShifted) {
  // 9996 parentheses hold "1" (9998 entries) but not "1+1": the second "1"
  // is the 10000th.
  EXPECT_EQ(StatusOf(Repeat("(", 9996) + "1+1" + Repeat(")", 9996)), Status::kStackOverflow);
  EXPECT_EQ(StatusOf(Repeat("(", 9995) + "1+1" + Repeat(")", 9995)), Status::kOk);
  // 9997 open parentheses and an operand, then a token that cannot follow:
  // the syntax error comes first; one that can follow overflows.
  EXPECT_EQ(StatusOf(Repeat("(", 9997) + "1"), Status::kParseError);
  EXPECT_EQ(StatusOf(Repeat("(", 9997) + "1 2"), Status::kParseError);
  EXPECT_EQ(StatusOf(Repeat("(", 9997) + "1+"), Status::kStackOverflow);
  // A bare name at the limit overflows before the token after it is read.
  EXPECT_EQ(StatusOf(Repeat("-", 9998) + "x 2"), Status::kStackOverflow);
}

TEST(StackOverflow, EndsTheProcessWithStatus1) {
  formula_testing::EndingHost host;
  EXPECT_EXIT(EvaluateJoined(Parens(9997), formula::EffectNameResolver), testing::ExitedWithCode(1),
              "^parser stack overflow\n$");
  EXPECT_EXIT(EvaluateJoined("#" + Unaries(9998) + "$", formula::GridNameResolver),
              testing::ExitedWithCode(1), "^#parser stack overflow\n$");
  EXPECT_EXIT(EvaluateJoined(Parens(9996), formula::EffectNameResolver), testing::ExitedWithCode(0),
              "^$");
}

TEST(StackOverflow, FarDeeperNestingFailsCleanly) {
  // A million levels: no recursion in the parser, so no exhausted C stack.
  EXPECT_EQ(StatusOf(Parens(1000000)), Status::kStackOverflow);
  EXPECT_EQ(StatusOf(Repeat("(", 1000000)), Status::kStackOverflow);
  EXPECT_EQ(StatusOf(Repeat(")", 1000000)), Status::kParseError);
}

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Caps the address space a little above what the process uses now, then
// evaluates a text whose compiled form needs far more than the cap.
void EvaluateBeyondMemory(bool compileBefore) {
  if (compileBefore) formula::EvaluateExpression("1", formula::EffectNameResolver);
  std::string text = "a" + Repeat("+a", 4000000);  // 32 MiB of code once compiled
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{12} << 20);
  setrlimit(RLIMIT_AS, &limit);
  formula::EvaluateExpression(text.c_str(), formula::EffectNameResolver);
  std::_Exit(0);
}

TEST(OutOfMemory, BeforeAnyTextWasCompiled) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than any cap";
  // A fresh process, so that no text was compiled before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  formula_testing::EndingHost host;
  EXPECT_EXIT(EvaluateBeyondMemory(false), testing::ExitedWithCode(2),
              "^out of dynamic memory in yy_create_buffer\\(\\)\n$");
}

TEST(OutOfMemory, AfterTextsWereCompiled) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than any cap";
  formula_testing::EndingHost host;
  EXPECT_EXIT(EvaluateBeyondMemory(true), testing::ExitedWithCode(2),
              "^fatal error - scanner input buffer overflow\n$");
}

TEST(OutOfMemory, ReportedWhenNotFatal) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than any cap";
  EXPECT_EXIT(
      {
        std::string text = "a" + Repeat("+a", 4000000);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                         (rlim_t{12} << 20);
        setrlimit(RLIMIT_AS, &limit);
        float v = 0;
        formula::Failure f;
        bool ok = formula::TryEvaluateExpression(text.c_str(), formula::EffectNameResolver, &v, &f);
        std::fprintf(stderr, "%d %d %s", ok, static_cast<int>(f.status), f.message);
        std::_Exit(3);
      },
      testing::ExitedWithCode(3), "^0 3 out of memory$");
}

}  // namespace
