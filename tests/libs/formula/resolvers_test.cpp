// The two resolvers' names, functions and argument counts, what an outside
// resolver receives, and the shared generator.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formula_testing.h"

namespace {

using formula_testing::EvalEffect;
using formula_testing::EvalGrid;
using formula_testing::SameFloat;

// Checks what names and calls evaluate to, and which numbers the generator draws. Most value
// checks are tables of texts run by CheckAll through EvalEffect or EvalGrid, which compare the
// backends with each other before the row is compared with its expected value. Other tests call
// the resolvers directly, or pass in a resolver that records its calls. The variable tables and
// the generator state are shared by the whole process, so a test sets those it depends on before
// it evaluates.
constexpr float kPi = 3.14159274f;
// Rows are compared bit for bit, so this literal has to be the very float the library gives for e.
constexpr float kE = 2.71828175f;

struct Case {
  std::string text;
  float value;
};

// Takes the evaluator as a plain function so that both resolvers can share the table form. A wrong
// row is reported with its text and the rest still run. The comparison tells -0 from 0, so the
// sign of a zero in a table matters.
void CheckAll(float (*eval)(const char*), const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_TRUE(SameFloat(eval(c.text.c_str()), c.value)) << "text: " << c.text;
}

TEST(EffectResolver, VariablesConstantsAndUnknownNames) {
  // Eleven different values, in the order t, a to d, u_x to u_z, v_x to v_z, so that a name bound
  // to the wrong field shows up as a wrong number.
  formula::EffectVariables() = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  CheckAll(EvalEffect, {
                           {"t", 1},       {"a", 2},      {"b", 3},
                           {"c", 4},       {"d", 5},      {"u_x", 6},
                           {"u_y", 7},     {"u_z", 8},    {"v_x", 9},
                           {"v_y", 10},    {"v_z", 11},   {"t()", 1},
                           {"a ( )", 2},  // empty parentheses: the bare name
                           {"T", 0},       {"A", 0},      {"U_x", 0},
                           {"ux", 0},      {"u_xx", 0},    // variables are case-exact
                           {"row", 0},     {"numcol", 0},  // the grid's names mean nothing here
                           {"pi", kPi},    {"PI", kPi},   {"Pi", kPi},
                           {"pi()", kPi},  {"M_PI", kPi}, {"m_Pi", kPi},
                           {"e", kE},      {"E", kE},     {"E()", kE},
                           {"pie", 0},     {"MPI", 0},    {"ee", 0},
                           {"nosuch", 0},  {"t(1)", 0},   {"pi(1)", 0},
                           {"e(1, 2)", 0},  // names are not functions
                       });
}

TEST(EffectResolver, FunctionsByArgumentCount) {
  formula::EffectVariables() = {};
  // Expected values are computed in double and rounded once to float, with no tolerance in the
  // comparison. The arguments in such rows are exact in both types, as 0.5 is; 0.1 would not do,
  // because the float 0.1 widened to double differs from the double 0.1.
  const auto f = [](double v) { return static_cast<float>(v); };
  CheckAll(EvalEffect, {
                           {"abs(-2.5)", 2.5f},
                           {"fabs(-2.5)", 2.5f},
                           {"ABS(-1)", 1},
                           {"acos(0.5)", f(std::acos(0.5))},
                           {"asin(0.5)", f(std::asin(0.5))},
                           {"atan(1)", f(std::atan2(1.0, 1.0))},
                           {"atan(-3)", f(std::atan2(-3.0, 1.0))},
                           {"ceil(1.25)", 2},
                           {"ceil(-1.25)", -1},
                           {"floor(1.75)", 1},
                           {"floor(-1.25)", -2},
                           {"ceil(-0.5)", -0.0f},
                           {"cos(1)", f(std::cos(1.0))},
                           {"Sin(1)", f(std::sin(1.0))},
                           {"tan(1)", f(std::tan(1.0))},
                           {"exp(1)", f(std::exp(1.0))},
                           {"log(10)", f(std::log(10.0))},
                           {"ln(10)", f(std::log(10.0))},
                           {"log10(1000)", 3},
                           {"sinh(1)", f(std::sinh(1.0))},
                           {"tanh(0.5)", f(std::tanh(0.5))},
                           {"sqrt(2)", f(std::sqrt(2.0))},
                           {"SQRT(16)", 4},
                           {"sqrt(-1) == sqrt(-1)", 0},  // NaN, silently
                           {"log(0)", -std::numeric_limits<float>::infinity()},
                           {"atan2(1, 2)", f(std::atan2(1.0, 2.0))},
                           {"ATAN2(-1, -1)", f(std::atan2(-1.0, -1.0))},
                           {"pow(2, 10)", 1024},
                           {"pow(2, 0.5)", f(std::pow(2.0, 0.5))},
                           {"fmod(7, 4)", 3},
                           {"fmod(-7, 4)", -3},
                           {"fmod(7.5, 2)", 1.5f},
                           {"max(1, 2)", 2},
                           {"max(2, 1)", 2},
                           {"min(1, 2)", 1},
                           {"min(2, 1)", 1},
                           // max: the first when the second is less, else the second; min: the
                           // second when it is less or equal, else the first
                           {"max(0/0, 1)", 1},
                           {"min(0/0, 1)", std::numeric_limits<float>::quiet_NaN()},
                           {"min(1, 0/0)", 1},
                           {"max(0, -0)", -0.0f},
                           {"min(0, -0)", -0.0f},
                           {"min(-0, 0)", 0.0f},
                           // the wrong number of arguments, or three, or functions not in the table
                           {"sin()", 0},
                           {"sin(1, 2)", 0},
                           {"atan2(1)", 0},
                           {"pow(2)", 0},
                           {"max(1, 2, 3)", 0},
                           {"rand(1, 2)", 0},
                           {"rand()", 0},
                           {"cosh(0)", 0},
                           {"log2(8)", 0},
                           {"atan2(1, 2, 3)", 0},
                       });
}

TEST(GridResolver, ItsOwnTableAndFewerFunctions) {
  formula::GridVariables() = {1, 2, 3, 4, 5};  // t, row, col, numrow, numcol
  // Every effect variable is 100, far from the grid's 1 to 5, so a grid name that read this table
  // by mistake would stand out.
  formula::EffectVariables() = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  CheckAll(EvalGrid, {
                         {"t", 1},
                         {"row", 2},
                         {"col", 3},
                         {"numrow", 4},
                         {"numcol", 5},
                         {"ROW", 0},
                         {"a", 0},
                         {"u_x", 0},
                         {"Col", 0},
                         {"pi", kPi},
                         {"M_PI", kPi},
                         {"e", kE},
                         {"sin(0)", 0},
                         {"sqrt(9)", 3},
                         {"abs(-1)", 1},
                         {"atan2(0, 1)", 0},
                         {"max(1, 2)", 2},
                         {"min(1, 2)", 1},
                         {"pow(2, 3)", 8},
                         {"fmod(7, 4)", 0},  // not known to the grid's resolver
                         {"col/numcol + 0.5", 3.0f / 5.0f + 0.5f},
                     });
  // The two t are distinct.
  EXPECT_TRUE(SameFloat(EvalEffect("t"), 100));
  // The same text gives 0 in the grid table above, so each evaluation must follow the resolver it
  // was given.
  EXPECT_TRUE(SameFloat(EvalEffect("fmod(7, 4)"), 3));
}

TEST(Resolvers, CalledDirectly) {
  // Sets one field only; the others keep whatever an earlier test left, so the checks here read
  // just `c` and `numrow`.
  formula::EffectVariables().c = 6;
  formula::GridVariables().numrow = 9;
  const float two[] = {7, 4};
  EXPECT_EQ(formula::EffectNameResolver("c", 0, nullptr), 6);
  EXPECT_EQ(formula::EffectNameResolver("fmod", 2, two), 3);
  EXPECT_EQ(formula::GridNameResolver("fmod", 2, two), 0);
  EXPECT_EQ(formula::GridNameResolver("numrow", 0, nullptr), 9);
  // The count claims three arguments while `two` holds two, so the resolver has to reject the
  // count before it reads a third.
  EXPECT_EQ(formula::EffectNameResolver("max", 3, two), 0);
  // Nonsense from a careless caller gives 0 rather than a crash.
  EXPECT_EQ(formula::EffectNameResolver(nullptr, 0, nullptr), 0);
  EXPECT_EQ(formula::EffectNameResolver("sin", 1, nullptr), 0);
  // A negative count must match no function, even with a valid array.
  EXPECT_EQ(formula::EffectNameResolver("sin", -1, two), 0);
}

// An outside resolver sees names exactly as written, counts from 0 to 3 and
// the arguments in order, with the calls in evaluation order.
struct Call {
  std::string name;
  int count;
  // A copy, so that the values can be examined once the evaluation is over.
  std::vector<float> args;
  // Kept apart from `args`, which is empty both for a null pointer and for a non-null one with
  // count 0.
  bool argsNull;
};
// Global because a resolver is a bare function with no room for context. It grows with every call,
// so a test clears it before evaluating.
std::vector<Call> calls;

// Returns the call's place in the sequence, counted from 1 since the record is added first. Each
// result thus identifies its call when it turns up as an argument or in the final value.
float RecordingResolver(const char* name, int count, const float* args) {
  calls.push_back({name, count,
                   args ? std::vector<float>(args, args + count) : std::vector<float>{},
                   args == nullptr});
  return static_cast<float>(calls.size());
}

TEST(OutsideResolver, ReceivesNamesCountsAndArgumentsInOrder) {
  calls.clear();
  // Goes to EvaluateExpression directly: EvalBoth evaluates a text four times, which would
  // multiply the records and, as the results depend on how many there are, change the values from
  // one run to the next.
  float v = formula::EvaluateExpression("f(g(1), Hx_2) + K(2, 3, 4) * q() - _z", RecordingResolver);
  // ASSERT and not EXPECT, since the lines below index `calls` up to 5.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].name, "g");
  EXPECT_EQ(calls[0].args, std::vector<float>{1});
  EXPECT_EQ(calls[1].name, "Hx_2");
  EXPECT_TRUE(calls[1].argsNull);
  EXPECT_EQ(calls[2].name, "f");
  EXPECT_EQ(calls[2].args, (std::vector<float>{1, 2}));  // g gave 1, Hx_2 gave 2
  EXPECT_EQ(calls[3].name, "K");
  EXPECT_EQ(calls[3].count, 3);
  EXPECT_EQ(calls[3].args, (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(calls[4].name, "q");
  EXPECT_EQ(calls[4].count, 0);
  EXPECT_TRUE(calls[4].argsNull);
  EXPECT_EQ(calls[5].name, "z");  // the underscore is skipped
  // By order of calls f gave 3, K 4, q 5 and z 6, so the value is 3 + 20 - 6 = 17.
  EXPECT_EQ(v, 3 + 4 * 5 - 6);
  // Each evaluation calls again, in the same order.
  calls.clear();
  formula::EvaluateExpression("f(g(1), Hx_2) + K(2, 3, 4) * q() - _z", RecordingResolver);
  EXPECT_EQ(calls.size(), 6u);
}

TEST(OutsideResolver, NullResolverGivesZeroForEveryName) {
  // Both t and sin(1) count as 0, which leaves the 2.
  EXPECT_EQ(formula::EvaluateExpression("t + sin(1) + 2", nullptr), 2);
}

// The generator: state from 1, state * 214013 + 2531011, (state >> 16) & 32767.
TEST(Generator, SequenceFromTheStartState) {
  formula::SetRandomState(1);
  // The draw comes from the state after the step: from 1 the state becomes 2745024, and 2745024 >>
  // 16 is 41.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int e : expected) EXPECT_EQ(formula::NextRandom(), e);
  formula::SetRandomState(1);
  formula::NextRandom();
  EXPECT_EQ(formula::RandomState(), 2745024u);  // 1 * 214013 + 2531011
  // The product wraps modulo 2^32: 0xffffffff * 214013 + 2531011 = 0x235ac6.
  formula::SetRandomState(0xffffffffu);
  // The high half of the new state, 0x235ac6 >> 16 = 0x23 = 35.
  EXPECT_EQ(formula::NextRandom(), 35);
  EXPECT_EQ(formula::RandomState(), 0x235ac6u);
}

TEST(Generator, RandScalesTheDrawAndAdvancesOncePerCall) {
  // The lines that follow use up one sequence in order: 41, 18467, 6334, 26500. EvalEffect runs
  // each text several times but starts every run from the same state and leaves the state of a
  // single one, so each line advances the generator by one draw.
  formula::SetRandomState(1);
  // r * x * 3.0518509e-05 with each product rounded to float.
  EXPECT_TRUE(SameFloat(EvalEffect("rand(32767)"), 41.0f));
  // The parentheses keep the order of rounding: draw times argument first, then the scale. Another
  // grouping could differ in the last bit.
  EXPECT_TRUE(SameFloat(EvalEffect("rand(2)"), (18467.0f * 2.0f) * 3.0518509e-05f));
  EXPECT_TRUE(SameFloat(EvalEffect("rand(-1)"), -6334.0f * 3.0518509e-05f));
  EXPECT_TRUE(SameFloat(EvalEffect("rand(0)"), 0.0f));  // draws 26500 all the same
  // The fifth number of the sequence, which shows that the four calls above, rand(0) among them,
  // took exactly one draw each.
  EXPECT_EQ(formula::NextRandom(), 19169);
  // The same text draws anew at every evaluation.
  formula::SetRandomState(1);
  EXPECT_TRUE(SameFloat(EvalEffect("rand(32767)"), 41.0f));
  // State is not reset here, so a result kept from the line above would show as 41 again.
  EXPECT_TRUE(SameFloat(EvalEffect("rand(32767)"), 18467.0f));
  // Under the grid's resolver too.
  formula::SetRandomState(1);
  EXPECT_TRUE(SameFloat(EvalGrid("rand(32767)"), 41.0f));
}

}  // namespace
