// Random formulas for the tests that compare evaluators.
#ifndef TESTS_LIBS_FORMULA_FORMULA_GENERATOR_H
#define TESTS_LIBS_FORMULA_FORMULA_GENERATOR_H

#include <cstdint>
#include <random>
#include <string>

namespace formula_testing {

// Random formulas over every operator, the resolver's names (known, unknown,
// wrong argument counts), rand, comments and the number forms; with `grid`,
// the grid resolver's variables; with `skipped`, characters the scanner
// skips (and writes) here and there.
class FormulaGenerator {
 public:
  // The seed fixes the whole sequence of texts, but only for the same flags and the same order of
  // calls. With `skipped` set, every call of formula() draws once more, so one seed gives
  // different formulas with and without it.
  explicit FormulaGenerator(uint32_t seed, bool grid = false, bool skipped = false)
      : rng_(seed), grid_(grid), skipped_(skipped) {}

  // `depth` must be 0 or more, as the recursion stops on equality with 0. Each operand is built
  // with depth - 1, while the "$" prefix keeps the depth and ends by chance, with 1 call in 12
  // adding another.
  std::string formula(int depth) {
    if (skipped_ && pick(12) == 0) return "$" + formula(depth);
    if (depth == 0 || pick(5) == 0) return leaf();
    // Of the nine draws, three give a binary operator and two (7 and 8, through default) a call;
    // the other forms get one each.
    switch (pick(9)) {
      case 0:
      case 1:
      case 2: {
        // "{" and "}" compare as less and greater, but as a pair they can close into a comment: "1
        // { 2 } 3" leaves "1 3". A generated text is therefore not certain to be one expression.
        static const char* const kOps[] = {"+",  "-",  "*",  "/", "%", "<<", ">>", "<",  ">", "<=",
                                           ">=", "==", "!=", "&", "^", "|",  "**", "||", "{", "}"};
        // No parentheses are added, so precedence regroups the parts: "1 + 2" drawn as the left
        // side of "*" reads as 1 + (2 * 3). The 20 must match the length of kOps.
        return formula(depth - 1) + " " + kOps[pick(20)] + " " + formula(depth - 1);
      }
      case 3: {
        static const char* const kUnary[] = {"-", "+", "~", "!"};
        return std::string(kUnary[pick(4)]) + " " + formula(depth - 1);
      }
      case 4: return "( " + formula(depth - 1) + " )";
      case 5: return formula(depth - 1) + " ? " + formula(depth - 1) + " : " + formula(depth - 1);
      case 6: return formula(depth - 1) + " {comment} ";
      default: {
        static const char* const kNames[] = {"sin",  "COS",  "sqrt",   "abs",   "floor", "ceil",
                                             "exp",  "log",  "ln",     "log10", "atan",  "acos",
                                             "tanh", "sinh", "rand",   "atan2", "max",   "min",
                                             "pow",  "fmod", "nosuch", "t",     "pi"};
        std::string call = std::string(kNames[pick(23)]) + "(";
        // The count, 0 to 3, is drawn without regard to the name, which is how calls such as "sin(
        // 1, 2 )" arise.
        int args = static_cast<int>(pick(4));
        for (int i = 0; i < args; ++i) call += (i ? ", " : " ") + formula(depth - 1);
        return call + " )";
      }
    }
  }

 private:
  // Uniform over 0 to n - 1, both included. `n` must be at least 1: for 0 the upper bound would
  // wrap to the largest uint32_t.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  std::string leaf() {
    static const char* const kLeaves[] = {
        "0",        "1",  "2", "3", "7",  "0.5",     ".25",     "007", "1.75",  "100", "3000000000",
        "16777217", "t",  "a", "b", "c",  "d",       "u_x",     "u_y", "u_z",   "v_x", "v_y",
        "v_z",      "pi", "E", "T", "zz", "rand(3)", "rand(1)", "x()", "M_PI()"};
    // t, row and col stand twice to be drawn twice as often as the other leaves.
    static const char* const kGridLeaves[] = {
        "0",          "1",  "2", "7",   "0.5", ".25",     "1.75",  "100",
        "3000000000", "t",  "t", "row", "row", "col",     "col",   "numrow",
        "numcol",     "pi", "E", "T",   "zz",  "rand(3)", "M_PI()"};
    if (grid_) return kGridLeaves[pick(sizeof kGridLeaves / sizeof kGridLeaves[0])];
    return kLeaves[pick(sizeof kLeaves / sizeof kLeaves[0])];
  }

  std::mt19937 rng_;
  bool grid_;
  bool skipped_;
};

}  // namespace formula_testing

#endif  // TESTS_LIBS_FORMULA_FORMULA_GENERATOR_H
