// Formula evaluation: our EvaluateExpression against muParser on the same
// formulas, in the same run. muParser writes some operators differently
// ("&&" for our "**") and lacks others (%, <<, >>, &, |, ^ as xor, ~, !),
// which it is given as functions and prefix operators with our semantics;
// its values are doubles, ours floats.
//
// Repeated evaluation: the text is evaluated again and again (ours finds its
// compiled form by content; muParser evaluates its parsed expression).
// First evaluation: every iteration takes a text never seen before (ours
// compiles it; muParser parses it), 40 characters long.
//
// After the Google Benchmark table, a summary times both evaluators in
// alternating chunks and gives nanoseconds per evaluation for both and the
// ratio muParser / ours (above 1: ours faster).
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "libs/formula/formula.h"

namespace {

struct Formula {
  const char* name;
  const char* ours;
  const char* muparser;
};

const Formula kFormulas[] = {
    {"constant", "1.5", "1.5"},
    {"variable", "t", "t"},
    {"wobble", "sin(t)*0.5+a", "sin(t)*0.5+a"},
    {"mixed",
     "(a+b*c-d/2)%7 + (t*8<<2>>1) + (a<b)*(c>=d) + ((b|5)^(c&3)) + (a**b || c) + -b + ~d + !a"
     " + (t>1 ? a : b)",
     "mod(a+b*c-d/2,7) + shr(shl(t*8,2),1) + (a<b)*(c>=d) + bxor(bor(b,5),band(c,3))"
     " + (a&&b || c) + -b + ~d + !a + (t>1 ? a : b)"},
    {"calls",
     "sin(t)+cos(a)+sqrt(b*b+c*c)+max(a,b)+min(c,d)+atan2(a,b)+abs(c)+floor(t)+exp(d)+ln(b+2)",
     "sin(t)+cos(a)+sqrt(b*b+c*c)+max(a,b)+min(c,d)+atan2(a,b)+abs(c)+floor(t)+exp(d)+ln(b+2)"},
    {"rand", "rand(1)*a + rand(2)", "rand(1)*a + rand(2)"},
};

// --- muParser's side: the variables and our operators as callbacks --------

double mt = 1.25, ma = 0.5, mb = 2, mc = -3, md = 0.75;

int32_t Iv(double x) {
  float f = static_cast<float>(x);
  if (!(std::fabs(f) < 9223372036854775808.0f)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f))));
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
}

// --- Repeated evaluation ----------------------------------------------------

void Ours(benchmark::State& state, const Formula* f) {
  SetOurVariables();
  const std::string text = f->ours;
  for (auto _ : state)
    benchmark::DoNotOptimize(formula::EvaluateExpression(text.c_str(), formula::EffectNameResolver));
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

// --- Paired summary ---------------------------------------------------------

// On a shared machine the load changes from second to second, so the two
// evaluators are also timed in alternating chunks of the same length, and
// each keeps its fastest chunk (the least disturbed one). These figures make
// the summary; the Google Benchmark table above shows the same cases alone.
struct Pair {
  double ours;
  double muparser;
};

template <typename A, typename B>
Pair Paired(A&& runOurs, B&& runMuparser, int perChunk, int rounds) {
  using Clock = std::chrono::steady_clock;
  Pair best{1e30, 1e30};
  auto chunk = [&](auto&& body) {
    auto t0 = Clock::now();
    for (int i = 0; i < perChunk; ++i) body();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / perChunk;
  };
  for (int r = 0; r < rounds; ++r) {
    double o, m;
    if (r % 2 == 0) {
      o = chunk(runOurs);
      m = chunk(runMuparser);
    } else {
      m = chunk(runMuparser);
      o = chunk(runOurs);
    }
    best.ours = std::min(best.ours, o);
    best.muparser = std::min(best.muparser, m);
  }
  return best;
}

void PairedSummary() {
  std::printf("\nPaired: alternating chunks, fastest chunk of each, ns per evaluation\n");
  std::printf("%-22s %14s %16s %10s\n", "formula", "ours", "muParser", "ratio");
  auto line = [](const char* name, Pair p) {
    std::printf("%-22s %14.1f %16.1f %10.2f\n", name, p.ours, p.muparser, p.muparser / p.ours);
  };
  SetOurVariables();
  for (const Formula& f : kFormulas) {
    const std::string text = f.ours;
    mu::Parser p;
    SetUpParser(p, f.muparser);
    p.Eval();
    Pair r = Paired(
        [&] {
          benchmark::DoNotOptimize(
              formula::EvaluateExpression(text.c_str(), formula::EffectNameResolver));
        },
        [&] { benchmark::DoNotOptimize(p.Eval()); }, 20000, 60);
    line(f.name, r);
  }
  const std::vector<std::string>& oursTexts = FreshTexts(false);
  const std::vector<std::string>& muTexts = FreshTexts(true);
  mu::Parser p;
  SetUpParser(p, muTexts[0]);
  formula::ClearCache();
  size_t i = 0, j = 0;
  Pair first = Paired(
      [&] {
        if (i == oursTexts.size()) i = 0;  // long since flushed from the cache
        benchmark::DoNotOptimize(
            formula::EvaluateExpression(oursTexts[i++].c_str(), formula::EffectNameResolver));
      },
      [&] {
        p.SetExpr(muTexts[j++ % muTexts.size()]);
        benchmark::DoNotOptimize(p.Eval());
      },
      200, 40);
  line("first evaluation (40)", first);
  std::printf("ratio = muParser / ours; above 1 means ours is faster\n");
}

void PrintValues() {
  SetOurVariables();
  std::printf("%-10s %16s %16s\n", "formula", "ours", "muParser");
  for (const Formula& f : kFormulas) {
    formula::SetRandomState(1);
    float o = formula::EvaluateExpression(f.ours, formula::EffectNameResolver);
    formula::SetRandomState(1);
    mu::Parser p;
    SetUpParser(p, f.muparser);
    double m = p.Eval();
    std::printf("%-10s %16.9g %16.9g\n", f.name, o, m);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  PrintValues();
  for (const Formula& f : kFormulas) {
    benchmark::RegisterBenchmark((std::string("ours/") + f.name).c_str(), Ours, &f);
    benchmark::RegisterBenchmark((std::string("muparser/") + f.name).c_str(), Muparser, &f);
  }
  benchmark::RegisterBenchmark("ours/first_evaluation_40", OursFirst);
  benchmark::RegisterBenchmark("muparser/first_evaluation_40", MuparserFirst);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PairedSummary();
  return 0;
}
