// The machine that runs compiled formulas, and the operators' arithmetic
// (shared with the compiler, which folds constant operands with it).
#include <cstdio>
#include <vector>

#include "names.h"
#include "program.h"

namespace formula {

namespace {

// Comparisons and logical operators yield exactly 1 or 0, so their results can feed further
// arithmetic.
inline float truth(bool b) { return b ? 1.0f : 0.0f; }

// The remainder keeps the dividend's sign. A zero divisor gives 0, and so does
// -1, which also keeps -2147483648 % -1 from trapping (its true remainder is 0).
inline float remainder(float a, float b) {
  // Works on the integer views of both operands: views of -7 and 3 give -1, and 7 and -3 give 1.
  int32_t x = integerView(a), y = integerView(b);
  if (y == 0 || y == -1) return 0.0f;
  return static_cast<float>(x % y);
}

inline float shiftLeft(float a, float b) {
  // Shifting as unsigned keeps bits that move into or past the sign bit well defined. The mask
  // keeps the count within 0 to 31, so a count of 33 shifts by 1 and -1 shifts by 31.
  uint32_t x = static_cast<uint32_t>(integerView(a));
  return static_cast<float>(static_cast<int32_t>(x << (integerView(b) & 31)));
}

inline float shiftRight(float a, float b) {
  // The shifted value stays signed, so the sign is copied in from the left: -8 shifted by 1 gives
  // -4.
  return static_cast<float>(integerView(a) >> (integerView(b) & 31));
}

// Reached through applyBinary, and from execute for the bitwise and logical operators. The other
// operators' arithmetic is repeated in FORMULA_BINARY_OPS, so a change to one must be made in
// both, or folded and executed results will differ.
inline float binary(BinaryOp op, float a, float b) {
  switch (op) {
    case BinaryOp::kAdd: return a + b;
    case BinaryOp::kSub: return a - b;
    case BinaryOp::kMul: return a * b;
    case BinaryOp::kDiv: return a / b;
    case BinaryOp::kMod: return remainder(a, b);
    case BinaryOp::kShiftLeft: return shiftLeft(a, b);
    case BinaryOp::kShiftRight: return shiftRight(a, b);
    case BinaryOp::kLess: return truth(a < b);
    case BinaryOp::kGreater: return truth(a > b);
    case BinaryOp::kLessEqual: return truth(a <= b);
    case BinaryOp::kGreaterEqual: return truth(a >= b);
    case BinaryOp::kEqual: return truth(a == b);
    case BinaryOp::kNotEqual: return truth(a != b);
    case BinaryOp::kBitAnd: return static_cast<float>(integerView(a) & integerView(b));
    case BinaryOp::kBitXor: return static_cast<float>(integerView(a) ^ integerView(b));
    case BinaryOp::kBitOr: return static_cast<float>(integerView(a) | integerView(b));
    // Both operands are already computed here, so nothing is short-circuited. Truth is tested on
    // the integer views, whereas the comparisons above use the floats themselves.
    case BinaryOp::kLogicalAnd: return truth(integerView(a) != 0 && integerView(b) != 0);
    case BinaryOp::kLogicalOr: return truth(integerView(a) != 0 || integerView(b) != 0);
  }
  return 0.0f;
}

// Small programs keep their stack on the C stack.
constexpr uint32_t kLocalStack = 64;

}  // namespace

float applyBinary(BinaryOp op, float a, float b) { return binary(op, a, b); }

float applyUnary(UnaryOp op, float a) {
  switch (op) {
    // Flips the float's sign without going through the integer view, so 0 becomes -0.
    case UnaryOp::kNegate: return -a;
    case UnaryOp::kComplement: return static_cast<float>(~integerView(a));
    case UnaryOp::kNot: return truth(integerView(a) == 0);
  }
  return 0.0f;
}

size_t Program::memoryBytes() const {
  // Counts reserved capacity rather than used size. The strings' character buffers are added
  // separately below, since sizeof covers just the string objects.
  size_t n = sizeof(Program) + text.capacity() + code.capacity() * sizeof(Instruction) +
             strings.capacity() * sizeof(std::string) + functions1.capacity() * sizeof(Function1);
  for (const std::string& s : strings) n += s.capacity();
  return n;
}

namespace {

// The operators in BinaryOp order, with their arithmetic on floats a and b.
#define FORMULA_BINARY_OPS(X)                                   \
  X(Add, a + b)                                                 \
  X(Sub, a - b)                                                 \
  X(Mul, a * b)                                                 \
  X(Div, a / b)                                                 \
  X(Mod, remainder(a, b))                                       \
  X(ShiftLeft, shiftLeft(a, b))                                 \
  X(ShiftRight, shiftRight(a, b))                               \
  X(Less, truth(a < b))                                         \
  X(Greater, truth(a > b))                                      \
  X(LessEqual, truth(a <= b))                                   \
  X(GreaterEqual, truth(a >= b))                                \
  X(Equal, truth(a == b))                                       \
  X(NotEqual, truth(a != b))                                    \
  X(BitAnd, binary(BinaryOp::kBitAnd, a, b))                    \
  X(BitXor, binary(BinaryOp::kBitXor, a, b))                    \
  X(BitOr, binary(BinaryOp::kBitOr, a, b))                      \
  X(LogicalAnd, binary(BinaryOp::kLogicalAnd, a, b))            \
  X(LogicalOr, binary(BinaryOp::kLogicalOr, a, b))

// Threaded dispatch: each instruction jumps straight to the next one's code.
float execute(const Program& program, float* stack) {
#define FORMULA_LABEL_STACKED(name, expr) &&stacked##name,
#define FORMULA_LABEL_CONSTANT(name, expr) &&constant##name,
#define FORMULA_LABEL_VARIABLE(name, expr) &&variable##name,
  // Indexed by an instruction's op, so the order must match the opcode numbering: two pushes, then
  // the 18 operators in three groups, then the rest. Add is therefore 2 with stacked operands, 20
  // with a constant and 38 with a variable, and negate is 56.
  static const void* const kLabels[] = {
      &&pushConst, &&pushVar,
      FORMULA_BINARY_OPS(FORMULA_LABEL_STACKED)
      FORMULA_BINARY_OPS(FORMULA_LABEL_CONSTANT)
      FORMULA_BINARY_OPS(FORMULA_LABEL_VARIABLE)
      &&negate, &&complement, &&logicalNot, &&conditional, &&call1, &&call1Var, &&call2,
      &&random, &&randomConst, &&discard, &&resolve, &&write, &&finish,
  };
  // Catches a missing or extra label, but not two labels that have swapped places.
  static_assert(sizeof kLabels / sizeof kLabels[0] == kOpCount);
#undef FORMULA_LABEL_STACKED
#undef FORMULA_LABEL_CONSTANT
#undef FORMULA_LABEL_VARIABLE

  const Instruction* ins = program.code.data();
  float* sp = stack;  // next free slot; the top value lives in acc
  // The first push spills this 0 into stack[0], so a program needs a slot for it. For 1 and 2
  // pushed and then added, the stack holds 0, 1 with 2 in acc; the add pops 1 and leaves 3 in acc.
  float acc = 0.0f;
// There is no bounds check on ins, so the code must end with the finish instruction, the one that
// does not jump on.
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
  acc = applyUnary(UnaryOp::kComplement, acc);
  FORMULA_NEXT;
logicalNot:
  acc = applyUnary(UnaryOp::kNot, acc);
  FORMULA_NEXT;
conditional:
  // The condition is in sp[0], the value for true in sp[1] and the value for false in acc. All
  // three are already evaluated, so this selects a value rather than branching.
  sp -= 2;
  acc = integerView(sp[0]) != 0 ? sp[1] : acc;
  FORMULA_NEXT;
call1:
  acc = call1(ins->fn1, acc);
  FORMULA_NEXT;
call1Var:
  *sp++ = acc;
  // The instruction carries the variable's pointer, so the function is found by index in the
  // program's table.
  acc = call1(program.functions1[ins->index], *ins->var);
  FORMULA_NEXT;
call2: {
  // The first argument was pushed earlier and is popped; the second is still in acc.
  const float a = *--sp;
  acc = call2(ins->fn2, a, acc);
  FORMULA_NEXT;
}
random:
  acc = randomValue(acc);
  FORMULA_NEXT;
randomConst:
  *sp++ = acc;
  acc = randomValue(ins->value);
  FORMULA_NEXT;
discard:
  // Replaces count values by a single 0. With count 3, two slots are popped and acc, the third
  // value, is overwritten.
  sp -= ins->count - 1;
  acc = 0.0f;
  FORMULA_NEXT;
resolve: {
  const char* name = program.strings[ins->index].c_str();
  const int n = ins->count;
  if (n == 0) {
    *sp++ = acc;
    // With no arguments the result is a new value, so the old top is saved first.
    acc = program.resolver(name, 0, nullptr);
  } else {
    // Room for three arguments, so count must not exceed 3.
    float args[3];
    args[n - 1] = acc;
    // The last argument is in acc and the others pop in reverse, so filling from the end restores
    // their order.
    for (int i = n - 2; i >= 0; --i) args[i] = *--sp;
    acc = program.resolver(name, n, args);
  }
  FORMULA_NEXT;
}
write: {
  // Writes text as a side effect and leaves acc and the stack unchanged.
  const std::string& s = program.strings[ins->index];
  std::fwrite(s.data(), 1, s.size(), stdout);
  FORMULA_NEXT;
}
finish:
  return acc;
#undef FORMULA_NEXT
}

#undef FORMULA_BINARY_OPS

}  // namespace

namespace {

// Deep programs get the largest stack any program can need, on the C stack
// (40 KB): evaluation allocates nothing, so it cannot run out of memory.
[[gnu::noinline]] float runDeep(const Program& program) {
  if (program.stackDepth > kParserStackLimit) {  // cannot happen; stay safe if it did
    std::vector<float> stack(program.stackDepth);
    return execute(program, stack.data());
  }
  float stack[kParserStackLimit];
  return execute(program, stack);
}

}  // namespace

float run(const Program& program) {
  // These two shapes skip the stack and dispatch entirely. A variable is read through its pointer
  // on each call, so it gives the current value.
  if (program.shape == Program::kConstant) return program.constantValue;
  if (program.shape == Program::kVariable) return *program.variable;
  // The deep case is kept out of line so that its large array does not enlarge this function's
  // frame for small programs.
  if (program.stackDepth > kLocalStack) return runDeep(program);
  float stack[kLocalStack];
  return execute(program, stack);
}

}  // namespace formula
