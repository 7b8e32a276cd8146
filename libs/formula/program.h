// program.h - the compiled form of a formula and the machine that runs it.
//
// A program is the formula in postfix order, which is exactly the order in
// which the text is evaluated: operands left to right, each operator after
// its operands, each call after its arguments, and each write of skipped
// characters where the scanner would pass them. The machine keeps the top of
// its value stack in a register; the rest lives in a stack whose greatest
// depth the compiler records.
#ifndef LIBS_FORMULA_PROGRAM_H
#define LIBS_FORMULA_PROGRAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formula.h"

namespace formula {

// The parser's stack holds fewer entries than this (reaching it is an
// overflow). Each value a program holds at once is an operand pending on that
// stack, so no program holds as many values.
constexpr uint32_t kParserStackLimit = 10000;

// Binary operators, in the order of the opcode groups below.
enum class BinaryOp : uint8_t {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kShiftLeft,
  kShiftRight,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kEqual,
  kNotEqual,
  kBitAnd,
  kBitXor,
  kBitOr,
  kLogicalAnd,
  kLogicalOr,
};
constexpr int kBinaryOpCount = 18;

enum class UnaryOp : uint8_t { kNegate, kComplement, kNot };

// The library functions take and give doubles; the float operands widen
// exactly and the result is rounded to float, as every result is.
using Function1 = double (*)(double);
using Function2 = double (*)(double, double);

inline float Call1(Function1 f, float x) { return static_cast<float>(f(double{x})); }
inline float Call2(Function2 f, float a, float b) {
  return static_cast<float>(f(double{a}, double{b}));
}

// Opcodes. Each binary operator has three forms: both operands on the stack,
// the right operand a constant (…K) and the right operand a variable (…V).
enum Op : uint8_t {
  kPushConst,                            // push value
  kPushVar,                              // push *var
  kBinary,                               // + BinaryOp: right = top, left = the one below
  kBinaryK = kBinary + kBinaryOpCount,   // left = top, right = value
  kBinaryV = kBinaryK + kBinaryOpCount,  // left = top, right = *var
  kNegate = kBinaryV + kBinaryOpCount,
  kComplement,
  kNot,
  kConditional,  // condition, then-value, else-value on the stack
  kCall1,        // top = fn1(top)
  kCall1Var,     // push functions1[index](*var)
  kCall2,        // fn2(below, top)
  kRandom,       // top = rand(top)
  kRandomConst,  // push rand(value)
  kDiscard,      // an unknown call: drops `count` arguments, pushes 0
  kResolve,      // resolver(names[index], count, the top `count` values)
  kWrite,        // writes texts[index] to the standard output
  kStore,        // *out = top, then drops it (a loop stage keeping a value)
  kReturn,       // the value of the formula is the top
  kOpCount
};

struct Instruction {
  uint8_t op;
  uint8_t count;   // kDiscard, kResolve: number of arguments
  uint32_t index;  // kResolve, kWrite: entry of Program::strings;
                   // kCall1Var: entry of Program::functions1
  union {
    float value;
    const float* var;
    float* out;  // kStore
    Function1 fn1;
    Function2 fn2;
  };
};
static_assert(sizeof(Instruction) == 8 + sizeof(void*));  // 16 with 64-bit pointers

struct Program {
  std::string text;  // the source, the cache's key
  NameResolver resolver = nullptr;
  std::vector<Instruction> code;      // ends with kReturn
  std::vector<std::string> strings;   // names for kResolve, skipped characters for kWrite
  std::vector<Function1> functions1;  // for kCall1Var
  uint32_t stackDepth = 0;            // most values held at once
  // Programs that are one constant or one variable need no run.
  enum Shape : uint8_t { kGeneral, kConstant, kVariable } shape = kGeneral;
  float constantValue = 0;
  const float* variable = nullptr;
  bool callsOut = false;  // calls an outside resolver (kResolve)

  size_t memoryBytes() const;
};

// Runs a program of any shape. Reentrant: a resolver may evaluate other
// formulas.
float Run(const Program& program);

// The integer view of a float: truncation toward zero to 64 bits, low 32 bits
// as signed; NaN, infinities and magnitudes of 2^63 or more give 0.
inline int32_t IntegerView(float x) {
  if (!(x < 9223372036854775808.0f && x > -9223372036854775808.0f)) return 0;
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}

float ApplyBinary(BinaryOp op, float a, float b);
float ApplyUnary(UnaryOp op, float a);

}  // namespace formula

#endif  // LIBS_FORMULA_PROGRAM_H
