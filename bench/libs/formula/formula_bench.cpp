// Formula evaluation: ours against muParser and against the same formulas
// written as C++, on the same formulas, in the same run. muParser writes some
// operators differently ("&&" for our "**") and lacks others (%, <<, >>, &,
// |, ^ as xor, ~, !), which it is given as functions and prefix operators
// with our semantics; its values are doubles, ours floats. The C++ forms
// (compiled_forms.cpp) spell our semantics out and read volatile inputs.
//
// Repeated evaluation: the formula is evaluated again and again. "ours" is a
// Formula compiled once (what the effects keep), on the default backend
// (machine code on x86-64); "ours, by text" is EvaluateExpression, which
// finds the text's compiled form by content at every call; muParser
// evaluates its parsed expression; C++ calls the compiled function.
// First evaluation: every iteration takes a text never seen before (ours
// compiles it; muParser parses it), 40 characters long.
//
// After the Google Benchmark table, a summary times all of them in
// alternating chunks and gives nanoseconds per evaluation and the ratios
// muParser / ours (above 1: ours faster) and ours / C++ (1: as fast as
// compiled code).
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "compiled_forms.h"
#include "libs/formula/formula.h"

namespace {

struct Formula {
  const char* name;
  const char* ours;
  const char* muparser;
  float (*compiled)();
};

const Formula kFormulas[] = {
    {"constant", "1.5", "1.5", compiled_forms::Constant},
    {"variable", "t", "t", compiled_forms::Variable},
    {"wobble", "sin(t)*0.5+a", "sin(t)*0.5+a", compiled_forms::Wobble},
    {"mixed",
     "(a+b*c-d/2)%7 + (t*8<<2>>1) + (a<b)*(c>=d) + ((b|5)^(c&3)) + (a**b || c) + -b + ~d + !a"
     " + (t>1 ? a : b)",
     "mod(a+b*c-d/2,7) + shr(shl(t*8,2),1) + (a<b)*(c>=d) + bxor(bor(b,5),band(c,3))"
     " + (a&&b || c) + -b + ~d + !a + (t>1 ? a : b)",
     compiled_forms::Mixed},
    {"calls",
     "sin(t)+cos(a)+sqrt(b*b+c*c)+max(a,b)+min(c,d)+atan2(a,b)+abs(c)+floor(t)+exp(d)+ln(b+2)",
     "sin(t)+cos(a)+sqrt(b*b+c*c)+max(a,b)+min(c,d)+atan2(a,b)+abs(c)+floor(t)+exp(d)+ln(b+2)",
     compiled_forms::Calls},
    {"rand", "rand(1)*a + rand(2)", "rand(1)*a + rand(2)", compiled_forms::Rand},
    {"nested ?:", "t<0.5 ? (a>b ? a-b : b-a) : (c<d ? (t>2 ? c*d : c+d) : d-c)",
     "t<0.5 ? (a>b ? a-b : b-a) : (c<d ? (t>2 ? c*d : c+d) : d-c)", compiled_forms::Nested},
    {"logic", "(t>1 ** a<b) || (c>d ** !(b==2)) || t!=1.7",
     "(t>1 && a<b) || (c>d && !(b==2)) || t!=1.7", compiled_forms::Logic},
    {"clamp", "t<0 ? 0 : (t>1 ? 1 : t)", "t<0 ? 0 : (t>1 ? 1 : t)", compiled_forms::Clamp},
    {"pick a call", "a<b ? sin(t) : cos(t)", "a<b ? sin(t) : cos(t)", compiled_forms::PickCall},
    {"tests", "(a<b)+(c>=d)*2+(t!=a)*4+!(b==c)*8", "(a<b)+(c>=d)*2+(t!=a)*4+!(b==c)*8",
     compiled_forms::Tests},
};

// --- muParser's side: the variables and our operators as callbacks --------

double mt = 1.25, ma = 0.5, mb = 2, mc = -3, md = 0.75;

int32_t Iv(double x) {
  float f = static_cast<float>(x);
  if (!(std::fabs(f) < 9223372036854775808.0f)) return 0;
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f))));
}
double MuMod(double a, double b) {
  int32_t y = Iv(b);
  return (y == 0 || y == -1) ? 0 : Iv(a) % y;
}
double MuShl(double a, double b) {
  return static_cast<int32_t>(static_cast<uint32_t>(Iv(a)) << (Iv(b) & 31));
}
double MuShr(double a, double b) { return Iv(a) >> (Iv(b) & 31); }
double MuAnd(double a, double b) { return Iv(a) & Iv(b); }
double MuOr(double a, double b) { return Iv(a) | Iv(b); }
double MuXor(double a, double b) { return Iv(a) ^ Iv(b); }
double MuNot(double a) { return ~Iv(a); }
double MuLogicalNot(double a) { return Iv(a) == 0 ? 1 : 0; }
double MuAtan2(double y, double x) { return std::atan2(y, x); }
double MuFloor(double x) { return std::floor(x); }
double MuRand(double x) { return formula::NextRandom() * x * 3.0518509e-05; }

void SetUpParser(mu::Parser& p, const std::string& text) {
  p.DefineVar("t", &mt);
  p.DefineVar("a", &ma);
  p.DefineVar("b", &mb);
  p.DefineVar("c", &mc);
  p.DefineVar("d", &md);
  p.DefineFun("mod", MuMod);
  p.DefineFun("shl", MuShl);
  p.DefineFun("shr", MuShr);
  p.DefineFun("band", MuAnd);
  p.DefineFun("bor", MuOr);
  p.DefineFun("bxor", MuXor);
  p.DefineFun("atan2", MuAtan2);
  p.DefineFun("floor", MuFloor);
  p.DefineFun("rand", MuRand, false);  // draws: never folded
  p.DefineInfixOprt("~", MuNot);
  p.DefineInfixOprt("!", MuLogicalNot);
  p.SetExpr(text);
}

void SetOurVariables() {
  formula::EffectVariableTable& v = formula::EffectVariables();
  v.t = 1.25f;
  v.a = 0.5f;
  v.b = 2;
  v.c = -3;
  v.d = 0.75f;
  compiled_forms::SetInputs(v.t, v.a, v.b, v.c, v.d);
}

formula::Formula Compiled(const char* text) {
  formula::Formula f;
  formula::Failure failure;
  if (!f.compile(text, formula::EffectNameResolver, {}, &failure)) {
    std::fprintf(stderr, "formula_bench: %s: %s\n", text, failure.message);
    std::exit(1);
  }
  return f;
}

// --- Repeated evaluation ----------------------------------------------------

void Ours(benchmark::State& state, const Formula* f) {
  SetOurVariables();
  const formula::Formula compiled = Compiled(f->ours);
  for (auto _ : state) benchmark::DoNotOptimize(compiled());
}

void OursByText(benchmark::State& state, const Formula* f) {
  SetOurVariables();
  const std::string text = f->ours;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        formula::EvaluateExpression(text.c_str(), formula::EffectNameResolver));
}

void CompiledCpp(benchmark::State& state, const Formula* f) {
  SetOurVariables();
  for (auto _ : state) benchmark::DoNotOptimize(f->compiled());
}

void Muparser(benchmark::State& state, const Formula* f) {
  mu::Parser p;
  SetUpParser(p, f->muparser);
  p.Eval();
  for (auto _ : state) benchmark::DoNotOptimize(p.Eval());
}

// --- First evaluation of 40-character texts ---------------------------------

constexpr int kFreshTexts = 100000;  // far more than the cache keeps

// "sin(t*1.5)+cos(a*2.25)*0.5-b/3+c%7+NNNNN": 40 characters, all distinct.
const std::vector<std::string>& FreshTexts(bool forMuparser) {
  static std::vector<std::string> ours, mu;
  std::vector<std::string>& list = forMuparser ? mu : ours;
  if (list.empty()) {
    char buf[64];
    for (int i = 0; i < kFreshTexts; ++i) {
      std::snprintf(buf, sizeof buf,
                    forMuparser ? "sin(t*1.5)+cos(a*2.25)*0.5-b/3+mod(c,7)+%05d"
                                : "sin(t*1.5)+cos(a*2.25)*0.5-b/3+c%%7+%05d",
                    i);
      list.emplace_back(buf);
    }
  }
  return list;
}

void OursFirst(benchmark::State& state) {
  SetOurVariables();
  const std::vector<std::string>& texts = FreshTexts(false);
  formula::ClearCache();
  size_t i = 0;
  for (auto _ : state) {
    if (i == texts.size()) {
      state.PauseTiming();
      formula::ClearCache();  // every text is new again
      i = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(
        formula::EvaluateExpression(texts[i++].c_str(), formula::EffectNameResolver));
  }
}

void MuparserFirst(benchmark::State& state) {
  const std::vector<std::string>& texts = FreshTexts(true);
  mu::Parser p;
  SetUpParser(p, texts[0]);
  size_t i = 0;
  for (auto _ : state) {
    p.SetExpr(texts[i++ % texts.size()]);
    benchmark::DoNotOptimize(p.Eval());
  }
}

// --- A custom grid's frame --------------------------------------------------

// The bundled demo's two gridcustom formulas over 64 x 64 nodes, as the
// effect evaluates them: ours compiled with the frame's variables (t, numcol,
// numrow) and the row's (row) as loop levels, so that what depends only on
// them is computed once per frame or row; by text, EvaluateExpression at
// every node (how the effect evaluated them before it kept compiled forms);
// muParser and C++ at every node.
constexpr int kGridSize = 64;
const char* const kRippleU = "col/numcol*1.5+0.12*sin(row*0.31+t*2.1)+0.05*cos(col*0.5-t*3)+t*0.05";
const char* const kRippleV =
    "row/numrow*1.2+0.12*cos(col*0.23-t*1.7)+0.04*sin(sqrt(col*col+row*row)*0.6-t*4)";

struct GridFrame {
  formula::Formula u, v;
  mu::Parser muU, muV;
  double mt = 0, mrow = 0, mcol = 0, mnumrow = kGridSize, mnumcol = kGridSize;
  float time = 0.75f;

  GridFrame() {
    formula::GridVariableTable& g = formula::GridVariables();
    formula::CompileOptions options;
    options.loops = {{&g.t, &g.numcol, &g.numrow}, {&g.row}};
    if (!u.compile(kRippleU, formula::GridNameResolver, options, nullptr) ||
        !v.compile(kRippleV, formula::GridNameResolver, options, nullptr))
      std::exit(1);
    for (mu::Parser* p : {&muU, &muV}) {
      p->DefineVar("t", &mt);
      p->DefineVar("row", &mrow);
      p->DefineVar("col", &mcol);
      p->DefineVar("numrow", &mnumrow);
      p->DefineVar("numcol", &mnumcol);
    }
    muU.SetExpr(kRippleU);
    muV.SetExpr(kRippleV);
  }

  // One frame each way; the sum of the values keeps the work from vanishing.
  float ours() {
    formula::GridVariableTable& g = formula::GridVariables();
    g.t = time;
    g.numcol = g.numrow = kGridSize;
    u.enter(0);
    v.enter(0);
    float sum = 0;
    for (int i = 0; i < kGridSize; ++i) {
      g.row = static_cast<float>(i - kGridSize / 2);
      u.enter(1);
      v.enter(1);
      for (int j = 0; j < kGridSize; ++j) {
        g.col = static_cast<float>(j - kGridSize / 2);
        sum += u();
        sum += v();
      }
    }
    return sum;
  }
  float byText() {
    formula::GridVariableTable& g = formula::GridVariables();
    g.t = time;
    g.numcol = g.numrow = kGridSize;
    float sum = 0;
    for (int i = 0; i < kGridSize; ++i) {
      g.row = static_cast<float>(i - kGridSize / 2);
      for (int j = 0; j < kGridSize; ++j) {
        g.col = static_cast<float>(j - kGridSize / 2);
        sum += formula::EvaluateExpression(kRippleU, formula::GridNameResolver);
        sum += formula::EvaluateExpression(kRippleV, formula::GridNameResolver);
      }
    }
    return sum;
  }
  float muparser() {
    mt = time;
    double sum = 0;
    for (int i = 0; i < kGridSize; ++i) {
      mrow = i - kGridSize / 2;
      for (int j = 0; j < kGridSize; ++j) {
        mcol = j - kGridSize / 2;
        sum += muU.Eval();
        sum += muV.Eval();
      }
    }
    return static_cast<float>(sum);
  }
  float cpp() {
    compiled_forms::SetGridFrame(time, kGridSize, kGridSize);
    float sum = 0;
    for (int i = 0; i < kGridSize; ++i) {
      for (int j = 0; j < kGridSize; ++j) {
        compiled_forms::SetGridNode(static_cast<float>(i - kGridSize / 2),
                                    static_cast<float>(j - kGridSize / 2));
        sum += compiled_forms::RippleU();
        sum += compiled_forms::RippleV();
      }
    }
    return sum;
  }
};

void GridOurs(benchmark::State& state) {
  GridFrame g;
  for (auto _ : state) benchmark::DoNotOptimize(g.ours());
}
void GridByText(benchmark::State& state) {
  GridFrame g;
  for (auto _ : state) benchmark::DoNotOptimize(g.byText());
}
void GridMuparser(benchmark::State& state) {
  GridFrame g;
  for (auto _ : state) benchmark::DoNotOptimize(g.muparser());
}
void GridCpp(benchmark::State& state) {
  GridFrame g;
  for (auto _ : state) benchmark::DoNotOptimize(g.cpp());
}

// --- Paired summary ---------------------------------------------------------

// On a shared machine the load changes from second to second, so the
// contenders are also timed in alternating chunks of the same length, and
// each keeps its fastest chunk (the least disturbed one). These figures make
// the summary; the Google Benchmark table above shows the same cases alone.
using Contender = std::function<void()>;

std::vector<double> Paired(const std::vector<Contender>& contenders, int perChunk, int rounds) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> best(contenders.size(), 1e30);
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < contenders.size(); ++k) {
      const size_t i = (k + static_cast<size_t>(r)) % contenders.size();  // each goes first in turn
      const Contender& body = contenders[i];
      const auto t0 = Clock::now();
      for (int n = 0; n < perChunk; ++n) body();
      const double ns =
          std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / perChunk;
      best[i] = std::min(best[i], ns);
    }
  }
  return best;
}

void PairedSummary() {
  std::printf("\nPaired: alternating chunks, fastest chunk of each, ns per evaluation\n");
  std::printf("%-22s %8s %10s %10s %8s %14s %10s\n", "formula", "ours", "by text", "muParser",
              "C++", "muParser/ours", "ours/C++");
  SetOurVariables();
  // The C++ forms are called through a pointer the compiler cannot see
  // through, as ours are.
  for (const Formula& f : kFormulas) {
    const std::string text = f.ours;
    const formula::Formula compiled = Compiled(f.ours);
    mu::Parser p;
    SetUpParser(p, f.muparser);
    p.Eval();
    float (*volatile cpp)() = f.compiled;
    const std::vector<double> t = Paired(
        {[&] { benchmark::DoNotOptimize(compiled()); },
         [&] {
           benchmark::DoNotOptimize(
               formula::EvaluateExpression(text.c_str(), formula::EffectNameResolver));
         },
         [&] { benchmark::DoNotOptimize(p.Eval()); }, [&] { benchmark::DoNotOptimize(cpp()); }},
        20000, 60);
    std::printf("%-22s %8.1f %10.1f %10.1f %8.1f %14.2f %10.2f\n", f.name, t[0], t[1], t[2], t[3],
                t[2] / t[0], t[0] / t[3]);
  }
  const std::vector<std::string>& oursTexts = FreshTexts(false);
  const std::vector<std::string>& muTexts = FreshTexts(true);
  mu::Parser p;
  SetUpParser(p, muTexts[0]);
  formula::ClearCache();
  size_t i = 0, j = 0;
  const std::vector<double> first =
      Paired({[&] {
                if (i == oursTexts.size()) i = 0;  // long since flushed from the cache
                benchmark::DoNotOptimize(formula::EvaluateExpression(oursTexts[i++].c_str(),
                                                                     formula::EffectNameResolver));
              },
              [&] {
                p.SetExpr(muTexts[j++ % muTexts.size()]);
                benchmark::DoNotOptimize(p.Eval());
              }},
             200, 40);
  std::printf("%-22s %8s %10.1f %10.1f %8s %14.2f %10s\n", "first evaluation (40)", "", first[0],
              first[1], "", first[1] / first[0], "");

  GridFrame grid;
  const std::vector<double> frame = Paired({[&] { benchmark::DoNotOptimize(grid.ours()); },
                                            [&] { benchmark::DoNotOptimize(grid.byText()); },
                                            [&] { benchmark::DoNotOptimize(grid.muparser()); },
                                            [&] { benchmark::DoNotOptimize(grid.cpp()); }},
                                           5, 30);
  const double evaluations = 2.0 * kGridSize * kGridSize;
  std::printf("%-22s %8.1f %10.1f %10.1f %8.1f %14.2f %10.2f\n", "grid frame (64x64 x 2)",
              frame[0] / evaluations, frame[1] / evaluations, frame[2] / evaluations,
              frame[3] / evaluations, frame[2] / frame[0], frame[0] / frame[3]);
  std::printf("grid frame, microseconds: ours %.1f, by text %.1f, muParser %.1f, C++ %.1f\n",
              frame[0] / 1000, frame[1] / 1000, frame[2] / 1000, frame[3] / 1000);
  std::printf(
      "ratios: muParser / ours (above 1: ours faster), ours / C++ (1: as fast as compiled C++)\n");
  std::printf("backend: %s\n", formula::DefaultBackend() == formula::Backend::kMachineCode &&
                                       formula::MachineCodeAvailable()
                                   ? "machine code"
                                   : "interpreter");
}

void PrintValues() {
  SetOurVariables();
  std::printf("%-10s %16s %16s %16s\n", "formula", "ours", "muParser", "C++");
  for (const Formula& f : kFormulas) {
    formula::SetRandomState(1);
    const float o = Compiled(f.ours)();
    formula::SetRandomState(1);
    mu::Parser p;
    SetUpParser(p, f.muparser);
    const double m = p.Eval();
    compiled_forms::SetRandomState(1);
    const float c = f.compiled();
    std::printf("%-10s %16.9g %16.9g %16.9g\n", f.name, o, m, c);
  }
  GridFrame grid;
  std::printf("%-10s %16.9g %16.9g %16.9g  (by text %.9g)\n", "grid", grid.ours(), grid.muparser(),
              grid.cpp(), grid.byText());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  PrintValues();
  for (const Formula& f : kFormulas) {
    benchmark::RegisterBenchmark((std::string("ours/") + f.name).c_str(), Ours, &f);
    benchmark::RegisterBenchmark((std::string("ours_by_text/") + f.name).c_str(), OursByText, &f);
    benchmark::RegisterBenchmark((std::string("muparser/") + f.name).c_str(), Muparser, &f);
    benchmark::RegisterBenchmark((std::string("cpp/") + f.name).c_str(), CompiledCpp, &f);
  }
  benchmark::RegisterBenchmark("ours/grid_frame", GridOurs);
  benchmark::RegisterBenchmark("ours_by_text/grid_frame", GridByText);
  benchmark::RegisterBenchmark("muparser/grid_frame", GridMuparser);
  benchmark::RegisterBenchmark("cpp/grid_frame", GridCpp);
  benchmark::RegisterBenchmark("ours/first_evaluation_40", OursFirst);
  benchmark::RegisterBenchmark("muparser/first_evaluation_40", MuparserFirst);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PairedSummary();
  return 0;
}
