// The two backends and the loop stages against each other: generated
// formulas, operands held deep enough to run out of registers, formulas too
// deep for machine code; then the Formula and TextFormula classes.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "formula_generator.h"
#include "formula_testing.h"

namespace {

using formula::Backend;
using formula_testing::Bits;
using formula_testing::Diverted;
using formula_testing::FormulaGenerator;
using formula_testing::Repeat;
using formula_testing::SameFloat;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

formula::LoopLevels GridLoops() {
  formula::GridVariableTable& g = formula::GridVariables();
  return {{&g.t, &g.numcol, &g.numrow}, {&g.row}};
}

// Compiles or fails the test; `ok` tells which.
formula::Formula Make(const std::string& text, formula::NameResolver resolver, Backend backend,
                      formula::LoopLevels loops = {}, bool* ok = nullptr) {
  formula::Formula f;
  formula::CompileOptions options;
  options.backend = backend;
  options.loops = std::move(loops);
  formula::Failure failure;
  const bool compiled = f.compile(text.c_str(), resolver, options, &failure);
  if (ok)
    *ok = compiled;
  else
    EXPECT_TRUE(compiled) << text << ": " << failure.message;
  return f;
}

// Values (as bits, NaN as one pattern), generator states and writes of a
// series of evaluations.
struct Trace {
  std::vector<uint32_t> values;
  std::vector<uint32_t> states;
  std::string written;

  void add(float v) {
    values.push_back(std::isnan(v) ? 0x7fc00000u : Bits(v));
    states.push_back(formula::RandomState());
  }
  bool operator==(const Trace& other) const {
    return values == other.values && states == other.states && written == other.written;
  }
};

// Variable settings that reach the integer view's edges, NaN, infinities and
// the zeros.
const formula::EffectVariableTable kEffectSettings[] = {
    {2.5f, -1.5f, 3.0f, 0.0f, 1e10f, 0.25f, -7.0f, 65536.0f, 0.5f, -0.0f, 12.0f},
    {-3.75f, 3e9f, -2147483648.0f, 9.3e18f, kNaN, kInf, -kInf, 1.0f, -1.0f, 0.999f, 7.5f},
};

Trace EffectTrace(const formula::Formula& f) {
  Trace trace;
  formula::SetRandomState(1);
  trace.written = Diverted([&] {
    for (const formula::EffectVariableTable& v : kEffectSettings) {
      formula::EffectVariables() = v;
      trace.add(f());
    }
  });
  return trace;
}

// Every generated text either fails on both backends or gives the same
// values, draws and writes on both, under both resolvers and through an
// outside resolver (which reaches the machine code's calls by name).
float ForwardToEffect(const char* name, int count, const float* args) {
  return formula::EffectNameResolver(name, count, args);
}

TEST(Backends, AgreeOnGeneratedFormulas) {
  struct Source {
    formula::NameResolver resolver;
    bool grid;
  } sources[] = {{formula::EffectNameResolver, false},
                 {ForwardToEffect, false},
                 {formula::GridNameResolver, true}};
  int compared = 0;
  for (const Source& source : sources) {
    FormulaGenerator generator(4711, source.grid, true);
    for (int i = 0; i < 1500; ++i) {
      const std::string text = generator.formula(1 + i % 7);
      bool okInterpreted = false, okCoded = false;
      const formula::Formula interpreted =
          Make(text, source.resolver, Backend::kInterpreter, {}, &okInterpreted);
      const formula::Formula coded =
          Make(text, source.resolver, Backend::kMachineCode, {}, &okCoded);
      ASSERT_EQ(okInterpreted, okCoded) << text;
      if (!okInterpreted) continue;
      formula::GridVariables() = {1.5f, -4.0f, 3.0f, 8.0f, 16.0f};
      ASSERT_TRUE(EffectTrace(interpreted) == EffectTrace(coded)) << text;
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000);
}

// Comparisons stay masks in the machine code while conditions and logic read them: selected
// parts, combined masks, masks read as values, kept across calls and moved to the frame when the
// registers run out all give the interpreter's values.
TEST(Backends, AgreeOnConditionsAndLogic) {
  std::string pending = "a";
  const char* const tests[] = {"a<b", "b>=c", "c==d", "d!=a", "t<=a"};
  for (int i = 0; i < 24; ++i) pending = "(" + std::string(tests[i % 5]) + ")+(" + pending + ")";
  const std::string texts[] = {
      "t<0.5 ? (a>b ? a-b : b-a) : (c<d ? (t>2 ? c*d : c+d) : d-c)",
      "(t>1 ** a<b) || (c>d ** !(b==2)) || t!=1.7",
      "a<b ? sin(a) : cos(b)",
      "(a<b) + sin(c)*(c>=d)",
      "(a<b) ? (c<d) : (t>a)",
      "!(a<b) ** (c==d || a!=a)",
      "!!(a<b) + !(c>d)*2",
      "(a<b) ** 2 + ((c>d) || 0.5)",
      "(a<b) | (c>d) ^ (d<=t)",
      "((a<b)<(c<d)) ? -(a>b) : ~(c<=d)",
      "a<b<c ? rand(1) : rand(2)",
      "(a>b) ? (a<b ? a : $b) : d",
      "min(a<b, c) + max(c>d, a) + abs(a<b) + floor(b>a)",
      pending,
      pending + " ? " + pending + " : (a<b)",
  };
  for (const std::string& text : texts) {
    const formula::Formula interpreted =
        Make(text, formula::EffectNameResolver, Backend::kInterpreter);
    const formula::Formula coded = Make(text, formula::EffectNameResolver, Backend::kMachineCode);
    if (formula::MachineCodeAvailable()) {
      EXPECT_EQ(coded.backend(), Backend::kMachineCode) << text;
    }
    EXPECT_TRUE(EffectTrace(interpreted) == EffectTrace(coded)) << text;
  }
}

// What the two backends agree on, exactly: a number bit for bit (the sign of zero too), and a
// NaN for a NaN whatever its sign and payload, which an operation on two NaNs may choose
// differently (the processor keeps one operand's NaN, and a sum may be taken in either order).
TEST(Backends, NumbersBitForBitAndANaNForANaN) {
  const float negativeNaN = -kNaN;
  const float values[] = {kNaN, negativeNaN, 0.0f, -0.0f, kInf, -kInf, 1.5f};
  const char* const texts[] = {"a+b",      "b+a",      "a*b",         "a-b",        "a/b",
                               "max(a,b)", "min(a,b)", "-a+b",        "abs(a)*b",   "a?b:c",
                               "(a<b)+c",  "a%b+c",    "sqrt(a)+b*c", "floor(a)-b", "a+b+c+d"};
  for (const char* text : texts) {
    const formula::Formula interpreted =
        Make(text, formula::EffectNameResolver, Backend::kInterpreter);
    const formula::Formula coded = Make(text, formula::EffectNameResolver, Backend::kMachineCode);
    for (float a : values)
      for (float b : values) {
        formula::EffectVariables() = {};
        formula::EffectVariables().a = a;
        formula::EffectVariables().b = b;
        formula::EffectVariables().c = -b;
        formula::EffectVariables().d = a;
        const float x = interpreted(), y = coded();
        if (std::isnan(x) || std::isnan(y))
          EXPECT_TRUE(std::isnan(x) && std::isnan(y)) << text << " a=" << a << " b=" << b;
        else
          EXPECT_EQ(Bits(x), Bits(y)) << text << " a=" << a << " b=" << b;
      }
  }
}

// Right-nested formulas keep every operand pending while the next one is
// computed: past fifteen computed values the registers run out and values
// move to the stack frame, and each call in between moves all of them.
std::string NestRight(int depth, size_t variant, bool calls) {
  static const char* const kTerms[] = {"a",         "sin(b)", "c",        "max(d, u_x)",
                                       "rand(2)",   "u_y",    "exp(v_z)", "$t",
                                       "min(a, c)", "7",      "sqrt(b)",  "-v_x"};
  static const char* const kComputed[] = {"-a",        "abs(b)",     "max(c, d)", "u_x*2",
                                          "sqrt(v_y)", "(a<b)",      "~c",        "min(d, a)",
                                          "u_z%3",     "floor(v_x)", "b/c",       "!d"};
  static const char* const kOps[] = {"+", "*", "-", "/", "%", "<", "&", "<<", "**", "^", "!=", "|"};
  const char* const* terms = calls ? kTerms : kComputed;
  std::string text;
  for (int i = 0; i < depth; ++i) {
    const size_t k = static_cast<size_t>(i) + variant;
    if (k % 9 == 4)
      text += std::string(terms[k % 12]) + " ? " + terms[(k + 5) % 12] + " : (";
    else
      text += std::string(terms[k % 12]) + " " + kOps[(k * 7) % 12] + " (";
  }
  return text + "b" + std::string(static_cast<size_t>(depth), ')');
}

TEST(Backends, AgreeWhenRegistersRunOut) {
  for (bool calls : {false, true}) {
    for (int depth : {3, 14, 15, 16, 17, 31, 64, 200}) {
      for (size_t variant = 0; variant < 12; ++variant) {
        const std::string text = NestRight(depth, variant, calls);
        const formula::Formula interpreted =
            Make(text, formula::EffectNameResolver, Backend::kInterpreter);
        const formula::Formula coded =
            Make(text, formula::EffectNameResolver, Backend::kMachineCode);
        if (formula::MachineCodeAvailable()) {
          EXPECT_EQ(coded.backend(), Backend::kMachineCode) << text;
        }
        ASSERT_TRUE(EffectTrace(interpreted) == EffectTrace(coded)) << text;
      }
    }
  }
}

TEST(Backends, MachineCodeWhereAvailableAndTheInterpreterBeyondItsReach) {
#if defined(__x86_64__)
  EXPECT_TRUE(formula::MachineCodeAvailable());
#endif
  const Backend coded =
      formula::MachineCodeAvailable() ? Backend::kMachineCode : Backend::kInterpreter;
  EXPECT_EQ(Make("a+sin(b)", formula::EffectNameResolver, Backend::kMachineCode).backend(), coded);
  EXPECT_EQ(Make("a+sin(b)", formula::EffectNameResolver, Backend::kInterpreter).backend(),
            Backend::kInterpreter);
  // Thousands of pending values: too deep for the code generator, so the
  // formula runs on the interpreter, with the same value.
  formula::EffectVariables().a = 0.5f;
  const std::string deep = Repeat("a+(", 3000) + "a" + std::string(3000, ')');
  const formula::Formula f = Make(deep, formula::EffectNameResolver, Backend::kMachineCode);
  EXPECT_EQ(f.backend(), Backend::kInterpreter);
  EXPECT_TRUE(SameFloat(f(), 1500.5f));
  // Thousands of operators on one pending value are fine for it.
  const std::string chain = Repeat("-", 4000) + "a" + Repeat("*a", 3000);
  const formula::Formula g = Make(chain, formula::EffectNameResolver, Backend::kMachineCode);
  EXPECT_EQ(g.backend(), coded);
  EXPECT_TRUE(
      SameFloat(g(), formula::EvaluateExpression(chain.c_str(), formula::EffectNameResolver)));
}

// Generated code is never in memory that is writable and executable at once: after thousands of
// formulas (more code than one block of the code's memory holds) the process has no mapping
// that is both, and the code still computes what the interpreter computes.
TEST(Backends, NoMemoryIsWritableAndExecutableAtOnce) {
  if (!formula::MachineCodeAvailable()) GTEST_SKIP() << "no machine code on this system";
  std::vector<formula::Formula> kept;
  FormulaGenerator generator(99, false, false);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = generator.formula(2 + i % 6);
    bool okCoded = false, okInterpreted = false;
    formula::Formula coded =
        Make(text, formula::EffectNameResolver, Backend::kMachineCode, {}, &okCoded);
    const formula::Formula interpreted =
        Make(text, formula::EffectNameResolver, Backend::kInterpreter, {}, &okInterpreted);
    ASSERT_EQ(okCoded, okInterpreted) << text;
    if (!okCoded) continue;
    if (i % 100 == 0) {
      ASSERT_TRUE(EffectTrace(interpreted) == EffectTrace(coded)) << text;
    }
    kept.push_back(std::move(coded));
  }
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int lines = 0;
  while (std::getline(maps, line)) {
    ++lines;
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    EXPECT_FALSE(permissions.size() >= 3 && permissions[1] == 'w' && permissions[2] == 'x') << line;
  }
  EXPECT_GT(lines, 0);
}

// ---------------------------------------------------------------------------
// Loop stages
// ---------------------------------------------------------------------------

// u and v over a 3 x 4 grid for two frames, as the custom grid evaluates
// them: with loop levels, enter(0) per frame and enter(1) per row.
Trace GridTrace(formula::Formula& u, formula::Formula& v, bool staged) {
  formula::GridVariableTable& g = formula::GridVariables();
  Trace trace;
  formula::SetRandomState(1);
  trace.written = Diverted([&] {
    for (float time : {0.5f, 1.75f}) {
      g.t = time;
      g.numcol = 4;
      g.numrow = 3;
      if (staged) u.enter(0), v.enter(0);
      for (int i = 0; i < 3; ++i) {
        g.row = static_cast<float>(i) - 1.5f;
        if (staged) u.enter(1), v.enter(1);
        for (int j = 0; j < 4; ++j) {
          g.col = static_cast<float>(j - 2);
          trace.add(u());
          trace.add(v());
        }
      }
    }
  });
  return trace;
}

void CheckStaged(const std::string& uText, const std::string& vText) {
  formula::Formula u = Make(uText, formula::GridNameResolver, Backend::kInterpreter);
  formula::Formula v = Make(vText, formula::GridNameResolver, Backend::kInterpreter);
  const Trace expected = GridTrace(u, v, false);
  for (Backend backend : {Backend::kInterpreter, Backend::kMachineCode}) {
    formula::Formula su = Make(uText, formula::GridNameResolver, backend, GridLoops());
    formula::Formula sv = Make(vText, formula::GridNameResolver, backend, GridLoops());
    EXPECT_TRUE(GridTrace(su, sv, true) == expected) << uText << " / " << vText;
  }
}

TEST(LoopStages, SameValuesDrawsAndWritesAsEvaluatingEveryNode) {
  const std::pair<std::string, std::string> cases[] = {
      {"col/numcol*1.5+0.12*sin(row*0.31+t*2.1)+0.05*cos(col*0.5-t*3)+t*0.05",
       "row/numrow*1.2+0.12*cos(col*0.23-t*1.7)+0.04*sin(sqrt(col*col+row*row)*0.6-t*4)"},
      {"$sin(t)*0.1 + col", "#cos(row*0.3+t) + rand(1)"},  // writes and draws stay per node
      {"sin(t)", "t*2"},                                   // wholly fixed per frame
      {"row*t", "sqrt(row)"},                              // wholly fixed per row
      {"rand(t)+sin(row) $", "row*row+t/numrow"},
      {"t", "1"},
      {"(t > 1 ? sin(row) : cos(row)) + col % 3", "max(t, row) - min(col, numcol)"},
  };
  for (const auto& [u, v] : cases) CheckStaged(u, v);

  FormulaGenerator generator(2024, true, true);
  for (int i = 0; i < 400; ++i) {
    const std::string u = generator.formula(1 + i % 6), v = generator.formula(1 + (i + 3) % 6);
    bool compiles = true;
    Diverted([&] {  // the check evaluates, and writes
      compiles = formula_testing::StatusOf(u, formula::GridNameResolver) == formula::Status::kOk &&
                 formula_testing::StatusOf(v, formula::GridNameResolver) == formula::Status::kOk;
    });
    if (!compiles) continue;
    CheckStaged(u, v);
    if (HasFailure()) break;
  }
}

// What depends only on a level's variables is computed by enter(): changed
// without it, such a variable is not seen yet, while a variable read alone
// and everything at the innermost level are read at every evaluation.
TEST(LoopStages, FixedValuesAreComputedByEnter) {
  formula::GridVariableTable& g = formula::GridVariables();
  for (Backend backend : {Backend::kInterpreter, Backend::kMachineCode}) {
    g = {0, 0, 1, 0, 0};  // t, row, col, numrow, numcol
    formula::Formula perFrame =
        Make("sin(t) + col", formula::GridNameResolver, backend, GridLoops());
    formula::Formula perRow = Make("row*t + col", formula::GridNameResolver, backend, GridLoops());
    formula::Formula alone = Make("t + col", formula::GridNameResolver, backend, GridLoops());
    EXPECT_EQ(perFrame(), 1);  // compile computed the fixed values
    g.t = 1;
    g.row = 2;
    EXPECT_EQ(perFrame(), 1);
    EXPECT_EQ(perRow(), 1);
    EXPECT_EQ(alone(), 2);
    perRow.enter(1);
    EXPECT_EQ(perRow(), 3);
    perFrame.enter(1);  // a deeper level leaves the frame's values alone
    EXPECT_EQ(perFrame(), 1);
    perFrame.enter(0);
    EXPECT_TRUE(SameFloat(perFrame(), static_cast<float>(std::sin(1.0)) + 1));
    g.col = 5;
    EXPECT_TRUE(SameFloat(perFrame(), static_cast<float>(std::sin(1.0)) + 5));
    perFrame.enter(7);  // no such level: nothing happens
  }
}

// ---------------------------------------------------------------------------
// Formula and TextFormula
// ---------------------------------------------------------------------------

TEST(Formula, CompilesReportsAndKeepsItsLastGoodForm) {
  formula::Formula f;
  EXPECT_FALSE(f.compiled());
  EXPECT_EQ(f(), 0);
  EXPECT_EQ(f.text(), "");
  ASSERT_TRUE(f.compile("1+1", formula::EffectNameResolver, {}, nullptr));
  EXPECT_EQ(f(), 2);
  formula::Failure failure;
  std::string out = formula_testing::Printed(
      [&] { EXPECT_FALSE(f.compile("#1 +", formula::EffectNameResolver, {}, &failure)); });
  EXPECT_EQ(out, "") << "compiling writes nothing";
  EXPECT_EQ(failure.status, formula::Status::kParseError);
  EXPECT_STREQ(failure.message, "parse error at byte 4: the text ends too soon");
  EXPECT_EQ(f(), 2);
  EXPECT_EQ(f.text(), "1+1");
  EXPECT_FALSE(f.compile(nullptr, formula::EffectNameResolver, {}, nullptr));  // the empty text

  formula::Formula moved = std::move(f);
  EXPECT_EQ(moved(), 2);
  EXPECT_EQ(f(), 0);  // NOLINT: a moved-from formula evaluates to 0
  // An outside resolver sees its names at every evaluation.
  ASSERT_TRUE(f.compile(
      "f(2) * 3", [](const char*, int n, const float* args) { return n ? args[0] : 0; }, {},
      nullptr));
  EXPECT_EQ(f(), 6);
}

TEST(TextFormula, FollowsItsTextAndKeepsTheLastGoodOne) {
  formula::EffectVariables().a = 4;
  formula::TextFormula f(formula::EffectNameResolver);
  char text[16] = "a*2";
  ASSERT_TRUE(f.follow(text, nullptr));
  EXPECT_EQ(f(), 8);
  std::strcpy(text, "a*3");  // changed in place, same address
  ASSERT_TRUE(f.follow(text, nullptr));
  EXPECT_EQ(f(), 12);
  formula::Failure failure;
  EXPECT_FALSE(f.follow("a*", &failure));
  EXPECT_EQ(failure.status, formula::Status::kParseError);
  EXPECT_EQ(f(), 12);
  ASSERT_TRUE(f.follow(text, nullptr));  // the good text again
  EXPECT_EQ(f(), 12);
  f.followOrReport("a+1");
  EXPECT_EQ(f(), 5);
}

// A host that names the text, then ends as the player does.
void NoteThenEnd(const char* text, const formula::Failure& failure, const char* brief) {
  std::printf("[%s]", text);
  formula::EndProcessOverFault(text, failure, brief);
}

// A host that survives its documents' typos hears of the failure and goes on.
void NoteAndGoOn(const char* text, const formula::Failure& failure, const char*) {
  std::printf("{%s: %s}", text, failure.message);
}

TEST(TextFormula, FollowOrReportReportsLikeEvaluateExpression) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        formula::SetFaultReport(NoteThenEnd);
        formula::TextFormula f(formula::GridNameResolver);
        f.followOrReport("_row +");
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "^_\\[_row \\+\\]parse error\n$");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        formula::SetFaultReport(formula::EndProcessOverFault);
        formula::TextFormula f(formula::EffectNameResolver);
        f.followOrReport((Repeat("(", 9997) + "1" + Repeat(")", 9997)).c_str());
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "^parser stack overflow\n$");
}

TEST(TextFormula, AReportedFailureCountsAsZeroUntilTheTextChanges) {
  const formula::FaultReport previous = formula::SetFaultReport(NoteAndGoOn);
  formula::TextFormula f(formula::GridNameResolver);
  testing::internal::CaptureStdout();
  f.followOrReport("_row +");
  f.followOrReport("_row +");  // the same text: reported once
  const std::string out = testing::internal::GetCapturedStdout();
  formula::SetFaultReport(previous);
  EXPECT_EQ(f(), 0);
  EXPECT_EQ(out.find("{_row +: "), 1u) << out;  // after the skipped "_"
  EXPECT_EQ(out.find('{', 2), std::string::npos) << out;
  f.followOrReport("2+3");
  EXPECT_EQ(f(), 5);
}

}  // namespace

namespace {
float NoNames(const char*, int, const float*) { return 0; }
}  // namespace

TEST(Formula, KnowsWhetherItDrawsFromTheGenerator) {
  const struct {
    const char* text;
    formula::NameResolver resolver;
    bool draws;
  } cases[] = {
      {"rand(3)", formula::EffectNameResolver, true},
      {"t * RAND(t) + 1", formula::EffectNameResolver, true},
      {"0 ? rand(1) : 2", formula::EffectNameResolver, true},  // nothing short-circuits
      {"rand(col) + row", formula::GridNameResolver, true},
      {"rand(2)", NoNames, true},  // left to the resolver: it may draw
      {"rand()", formula::EffectNameResolver, false},
      {"rand(1, 2)", formula::EffectNameResolver, false},
      {"random(2) + sin(t)", formula::EffectNameResolver, false},
      {"{rand(1)} t", formula::EffectNameResolver, false},  // a comment
      {"sin(t) * 2", formula::EffectNameResolver, false},
  };
  for (const auto& c : cases) {
    formula::Formula f;
    EXPECT_FALSE(f.drawsRandom());
    ASSERT_TRUE(f.compile(c.text, c.resolver, {}, nullptr)) << c.text;
    EXPECT_EQ(f.drawsRandom(), c.draws) << c.text;
  }
}
