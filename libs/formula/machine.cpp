// The machine that runs compiled formulas, and the operators' arithmetic
// (shared with the compiler, which folds constant operands with it).
#include <cstdio>
#include <vector>

#include "names.h"
#include "program.h"

namespace formula {

namespace {

// Evaluates a compiled formula by stepping through its instructions with an accumulator and a
// stack of floats. Run answers lone constants and variables directly; otherwise it picks a stack
// by the program's depth and hands it to Execute, which jumps from handler to handler until finish
// returns the accumulator. Execute and the folding entry points ApplyBinary and ApplyUnary share
// the same arithmetic, so a folded operator gives the value it would give when run. Evaluation can
// also draw random numbers, call the resolver, write text to stdout and store values through
// pointers.
inline float Truth(bool b) { return b ? 1.0f : 0.0f; }

// The remainder keeps the dividend's sign. A zero divisor gives 0, and so does
// -1, which also keeps -2147483648 % -1 from trapping (its true remainder is 0).
inline float Remainder(float a, float b) {
  int32_t x = IntegerView(a), y = IntegerView(b);
  if (y == 0 || y == -1) return 0.0f;
  return static_cast<float>(x % y);
}

inline float ShiftLeft(float a, float b) {
  // Shifting as unsigned keeps bits that reach or pass the sign position well defined. The count
  // is taken mod 32, so 1 << 33 gives 2.
  uint32_t x = static_cast<uint32_t>(IntegerView(a));
  return static_cast<float>(static_cast<int32_t>(x << (IntegerView(b) & 31)));
}

inline float ShiftRight(float a, float b) {
  return static_cast<float>(IntegerView(a) >> (IntegerView(b) & 31));
}

inline float Binary(BinaryOp op, float a, float b) {
  switch (op) {
    case BinaryOp::kAdd: return a + b;
    case BinaryOp::kSub: return a - b;
    case BinaryOp::kMul: return a * b;
    // A zero divisor follows IEEE rules and gives an infinity or NaN, unlike kMod, which gives 0.
    case BinaryOp::kDiv: return a / b;
    case BinaryOp::kMod: return Remainder(a, b);
    case BinaryOp::kShiftLeft: return ShiftLeft(a, b);
    case BinaryOp::kShiftRight: return ShiftRight(a, b);
    case BinaryOp::kLess: return Truth(a < b);
    case BinaryOp::kGreater: return Truth(a > b);
    case BinaryOp::kLessEqual: return Truth(a <= b);
    case BinaryOp::kGreaterEqual: return Truth(a >= b);
    case BinaryOp::kEqual: return Truth(a == b);
    case BinaryOp::kNotEqual: return Truth(a != b);
    // The 32-bit result is rounded to float, so large values can lose low bits: 16777216 | 1 is
    // 16777217, which becomes 16777216.
    case BinaryOp::kBitAnd: return static_cast<float>(IntegerView(a) & IntegerView(b));
    case BinaryOp::kBitXor: return static_cast<float>(IntegerView(a) ^ IntegerView(b));
    case BinaryOp::kBitOr: return static_cast<float>(IntegerView(a) | IntegerView(b));
    // Truth is judged on the integer view, so 0.5 counts as false. Both operands are already
    // computed here; && skips no part of the formula.
    case BinaryOp::kLogicalAnd: return Truth(IntegerView(a) != 0 && IntegerView(b) != 0);
    case BinaryOp::kLogicalOr: return Truth(IntegerView(a) != 0 || IntegerView(b) != 0);
  }
  return 0.0f;
}

// Small programs keep their stack on the C stack.
constexpr uint32_t kLocalStack = 64;

}  // namespace

float ApplyBinary(BinaryOp op, float a, float b) { return Binary(op, a, b); }

// Negation works on the float itself, while the other two go through the integer view: ~2.9 gives
// -3 and !0.5 gives 1.
float ApplyUnary(UnaryOp op, float a) {
  switch (op) {
    case UnaryOp::kNegate: return -a;
    case UnaryOp::kComplement: return static_cast<float>(~IntegerView(a));
    case UnaryOp::kNot: return Truth(IntegerView(a) == 0);
  }
  return 0.0f;
}

size_t Program::memoryBytes() const {
  // Counts reserved capacity, not used size. Strings short enough to live inside their own object
  // are counted twice, so this is an estimate.
  size_t n = sizeof(Program) + text.capacity() + code.capacity() * sizeof(Instruction) +
             strings.capacity() * sizeof(std::string) + functions1.capacity() * sizeof(Function1);
  for (const std::string& s : strings) n += s.capacity();
  return n;
}

namespace {

// The operators in BinaryOp order, with their arithmetic on floats a and b.
#define FORMULA_BINARY_OPS(X)                        \
  X(Add, a + b)                                      \
  X(Sub, a - b)                                      \
  X(Mul, a* b)                                       \
  X(Div, a / b)                                      \
  X(Mod, Remainder(a, b))                            \
  X(ShiftLeft, ShiftLeft(a, b))                      \
  X(ShiftRight, ShiftRight(a, b))                    \
  X(Less, Truth(a < b))                              \
  X(Greater, Truth(a > b))                           \
  X(LessEqual, Truth(a <= b))                        \
  X(GreaterEqual, Truth(a >= b))                     \
  X(Equal, Truth(a == b))                            \
  X(NotEqual, Truth(a != b))                         \
  X(BitAnd, Binary(BinaryOp::kBitAnd, a, b))         \
  X(BitXor, Binary(BinaryOp::kBitXor, a, b))         \
  X(BitOr, Binary(BinaryOp::kBitOr, a, b))           \
  X(LogicalAnd, Binary(BinaryOp::kLogicalAnd, a, b)) \
  X(LogicalOr, Binary(BinaryOp::kLogicalOr, a, b))

// Threaded dispatch: each instruction jumps straight to the next one's code.
float Execute(const Program& program, float* stack) {
#define FORMULA_LABEL_STACKED(name, expr) &&stacked##name,
#define FORMULA_LABEL_CONSTANT(name, expr) &&constant##name,
#define FORMULA_LABEL_VARIABLE(name, expr) &&variable##name,
  // Indexed by opcode, so the order must match the opcode numbering: two pushes, the stacked,
  // constant and variable operator groups, then the rest.
  static const void* const kLabels[] = {
      &&pushConst,
      &&pushVar,
      FORMULA_BINARY_OPS(FORMULA_LABEL_STACKED) FORMULA_BINARY_OPS(FORMULA_LABEL_CONSTANT)
              FORMULA_BINARY_OPS(FORMULA_LABEL_VARIABLE) &&
          negate,
      &&complement,
      &&logicalNot,
      &&conditional,
      &&call1,
      &&call1Var,
      &&call2,
      &&random,
      &&randomConst,
      &&discard,
      &&resolve,
      &&write,
      &&store,
      &&finish,
  };
  // Catches a missing or extra label, but not two labels swapped.
  static_assert(sizeof kLabels / sizeof kLabels[0] == kOpCount);
#undef FORMULA_LABEL_STACKED
#undef FORMULA_LABEL_CONSTANT
#undef FORMULA_LABEL_VARIABLE

  const Instruction* ins = program.code.data();
  float* sp = stack;  // next free slot; the top value lives in acc
  // The first push saves this placeholder in stack[0], so n live values take n slots. For 2 - 3
  // with both stacked, the slots hold 0 and 2, acc holds 3, and the result is -1.
  float acc = 0.0f;
// Advances before jumping, so a handler must read its operands first. No end check is made: the
// code must not be empty and must end in the finish instruction.
#define FORMULA_NEXT goto* kLabels[(++ins)->op]
  goto* kLabels[ins->op];

pushConst:
  *sp++ = acc;
  acc = ins->value;
  FORMULA_NEXT;
pushVar:
  *sp++ = acc;
  acc = *ins->var;
  FORMULA_NEXT;

  // Three forms of each binary operator: both operands stacked, a constant
  // right operand, a variable right operand.
#define FORMULA_CASES(name, expr) \
  stacked##name : {               \
    const float a = *--sp;        \
    const float b = acc;          \
    acc = (expr);                 \
    FORMULA_NEXT;                 \
  }                               \
  constant##name : {              \
    const float a = acc;          \
    const float b = ins->value;   \
    acc = (expr);                 \
    FORMULA_NEXT;                 \
  }                               \
  variable##name : {              \
    const float a = acc;          \
    const float b = *ins->var;    \
    acc = (expr);                 \
    FORMULA_NEXT;                 \
  }
  FORMULA_BINARY_OPS(FORMULA_CASES)
#undef FORMULA_CASES

negate:
  acc = -acc;
  FORMULA_NEXT;
complement:
  acc = ApplyUnary(UnaryOp::kComplement, acc);
  FORMULA_NEXT;
logicalNot:
  acc = ApplyUnary(UnaryOp::kNot, acc);
  FORMULA_NEXT;
conditional:
  // The condition is in sp[0], the yes part in sp[1] and the no part in acc. Both parts have
  // already run, including their draws and calls.
  sp -= 2;
  acc = IntegerView(sp[0]) != 0 ? sp[1] : acc;
  FORMULA_NEXT;
call1:
  acc = Call1(ins->fn1, acc);
  FORMULA_NEXT;
call1Var:
  *sp++ = acc;
  // The instruction holds the variable's address and an index, so the function comes from the
  // program's table.
  acc = Call1(program.functions1[ins->index], *ins->var);
  FORMULA_NEXT;
call2 : {
  // The first argument was pushed earlier, so it is on the stack and the second is in acc.
  const float a = *--sp;
  acc = Call2(ins->fn2, a, acc);
  FORMULA_NEXT;
}
random:
  acc = RandomValue(acc);
  FORMULA_NEXT;
randomConst:
  *sp++ = acc;
  acc = RandomValue(ins->value);
  FORMULA_NEXT;
discard:
  // Replaces count values with a single 0. With count 3, two are on the stack and one is in acc,
  // so sp drops by 2.
  sp -= ins->count - 1;
  acc = 0.0f;
  FORMULA_NEXT;
resolve : {
  const char* name = program.strings[ins->index].c_str();
  const int n = ins->count;
  if (n == 0) {
    *sp++ = acc;
    acc = program.resolver(name, 0, nullptr);
  } else {
    // Bounds the argument count at 3.
    float args[3];
    args[n - 1] = acc;
    // Fills from the last argument back: for n = 3, acc goes to args[2], then the pops give
    // args[1] and args[0].
    for (int i = n - 2; i >= 0; --i) args[i] = *--sp;
    acc = program.resolver(name, n, args);
  }
  FORMULA_NEXT;
}
write : {
  const std::string& s = program.strings[ins->index];
  // Writes by length, leaving acc and the stack untouched, so skipped text can sit between any two
  // steps of a calculation.
  std::fwrite(s.data(), 1, s.size(), stdout);
  FORMULA_NEXT;
}
store:
  *ins->out = acc;
  // The stored value is consumed, and the one beneath it becomes the top again.
  acc = *--sp;
  FORMULA_NEXT;
finish:
  return acc;
#undef FORMULA_NEXT
}

#undef FORMULA_BINARY_OPS

}  // namespace

namespace {

// Deep programs get the largest stack any program can need, on the C stack
// (40 KB): evaluation allocates nothing, so it cannot run out of memory.
[[gnu::noinline]] float RunDeep(const Program& program) {
  if (program.stackDepth > kParserStackLimit) {  // cannot happen; stay safe if it did
    std::vector<float> stack(program.stackDepth);
    return Execute(program, stack.data());
  }
  // Being in a separate noinline function keeps this large array out of Run's frame for shallow
  // programs.
  float stack[kParserStackLimit];
  return Execute(program, stack);
}

}  // namespace

float Run(const Program& program) {
  if (program.shape == Program::kConstant) return program.constantValue;
  // Read through the pointer on each call, so the variable's current value is returned.
  if (program.shape == Program::kVariable) return *program.variable;
  // A depth of exactly 64 still fits the local stack; 65 goes to RunDeep.
  if (program.stackDepth > kLocalStack) return RunDeep(program);
  float stack[kLocalStack];
  return Execute(program, stack);
}

}  // namespace formula
