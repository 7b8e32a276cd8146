// The machine that runs compiled formulas, and the operators' arithmetic
// (shared with the compiler, which folds constant operands with it).
#include <cstdio>
#include <vector>

#include "names.h"
#include "program.h"

namespace formula {

namespace {

inline float truth(bool b) { return b ? 1.0f : 0.0f; }

// The remainder keeps the dividend's sign. A zero divisor gives 0, and so does
// -1, which also keeps -2147483648 % -1 from trapping (its true remainder is 0).
inline float remainder(float a, float b) {
  int32_t x = integerView(a), y = integerView(b);
  if (y == 0 || y == -1) return 0.0f;
  return static_cast<float>(x % y);
}

// Shifting as unsigned keeps bits that move into or past the sign position well defined: 1 shifted
// by 31 reads back as -2147483648. Only the low five bits of the count are used, so 33 shifts by 1
// and -1 by 31.
inline float shiftLeft(float a, float b) {
  uint32_t x = static_cast<uint32_t>(integerView(a));
  return static_cast<float>(static_cast<int32_t>(x << (integerView(b) & 31)));
}

inline float shiftRight(float a, float b) {
  return static_cast<float>(integerView(a) >> (integerView(b) & 31));
}

// Serves applyBinary, and run for the bitwise and logical operators. The other operators are
// spelled out again in run's FORMULA_BINARY list, so a change to one belongs in both places, or
// folded and run-time results would differ.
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
    // The integer result goes back to float, which drops low bits beyond 2^24: 16777217 becomes
    // 16777216.
    case BinaryOp::kBitAnd: return static_cast<float>(integerView(a) & integerView(b));
    case BinaryOp::kBitXor: return static_cast<float>(integerView(a) ^ integerView(b));
    case BinaryOp::kBitOr: return static_cast<float>(integerView(a) | integerView(b));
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
    case UnaryOp::kNegate: return -a;
    case UnaryOp::kComplement: return static_cast<float>(~integerView(a));
    case UnaryOp::kNot: return truth(integerView(a) == 0);
  }
  return 0.0f;
}

// Adds up reserved capacity rather than used size, for the string objects as well as their
// characters.
size_t Program::memoryBytes() const {
  size_t n = sizeof(Program) + text.capacity() + code.capacity() * sizeof(Instruction) +
             strings.capacity() * sizeof(std::string);
  for (const std::string& s : strings) n += s.capacity();
  return n;
}

// Executes the instructions in sequence, without jumps. For a program that pushes 2 and 3 and adds
// them, the first push saves the initial 0 in slot 0, the second saves 2 in slot 1, and kAdd pops
// the 2 and leaves 5 in acc. The slot taken by that 0 must be counted in stackDepth, since pushes
// are not checked against it.
float run(const Program& program) {
  if (program.constant) return program.constantValue;

  float local[kLocalStack];
  std::vector<float> heap;
  float* stack = local;
  if (program.stackDepth > kLocalStack) {
    // Sized once, before its address is taken; resizing later would leave stack and sp dangling.
    heap.resize(program.stackDepth);
    stack = heap.data();
  }
  float* sp = stack;  // next free slot; the top value lives in acc
  float acc = 0.0f;

// Three cases per binary operator: both operands stacked, a constant right
// operand, a variable right operand.
#define FORMULA_BINARY(name, expr)                                   \
  case kBinary + static_cast<int>(BinaryOp::name): {                 \
    const float a = *--sp, b = acc;                                  \
    acc = (expr);                                                    \
    break;                                                           \
  }                                                                  \
  case kBinaryK + static_cast<int>(BinaryOp::name): {                \
    const float a = acc, b = ins->value;                             \
    acc = (expr);                                                    \
    break;                                                           \
  }                                                                  \
  case kBinaryV + static_cast<int>(BinaryOp::name): {                \
    const float a = acc, b = *ins->var;                              \
    acc = (expr);                                                    \
    break;                                                           \
  }

  // The loop has no bound of its own, so the code must end in kReturn.
  for (const Instruction* ins = program.code.data();; ++ins) {
    switch (ins->op) {
      case kPushConst:
        *sp++ = acc;
        acc = ins->value;
        break;
      case kPushVar:
        *sp++ = acc;
        // Read through the pointer at each execution, so the result follows later changes to the
        // variable.
        acc = *ins->var;
        break;
      FORMULA_BINARY(kAdd, a + b)
      FORMULA_BINARY(kSub, a - b)
      FORMULA_BINARY(kMul, a * b)
      FORMULA_BINARY(kDiv, a / b)
      FORMULA_BINARY(kMod, remainder(a, b))
      FORMULA_BINARY(kShiftLeft, shiftLeft(a, b))
      FORMULA_BINARY(kShiftRight, shiftRight(a, b))
      FORMULA_BINARY(kLess, truth(a < b))
      FORMULA_BINARY(kGreater, truth(a > b))
      FORMULA_BINARY(kLessEqual, truth(a <= b))
      FORMULA_BINARY(kGreaterEqual, truth(a >= b))
      FORMULA_BINARY(kEqual, truth(a == b))
      FORMULA_BINARY(kNotEqual, truth(a != b))
      FORMULA_BINARY(kBitAnd, binary(BinaryOp::kBitAnd, a, b))
      FORMULA_BINARY(kBitXor, binary(BinaryOp::kBitXor, a, b))
      FORMULA_BINARY(kBitOr, binary(BinaryOp::kBitOr, a, b))
      FORMULA_BINARY(kLogicalAnd, binary(BinaryOp::kLogicalAnd, a, b))
      FORMULA_BINARY(kLogicalOr, binary(BinaryOp::kLogicalOr, a, b))
      case kNegate:
        acc = -acc;
        break;
      case kComplement:
        acc = applyUnary(UnaryOp::kComplement, acc);
        break;
      case kNot:
        acc = applyUnary(UnaryOp::kNot, acc);
        break;
      case kConditional:
        // Both alternatives are already evaluated, including any calls in them; this only selects.
        // For 1 ? 5 : 7 the stack holds 1 and 5 and acc holds 7, so after the pop sp[0] is 1 and
        // acc becomes sp[1], 5.
        sp -= 2;
        acc = integerView(sp[0]) != 0 ? sp[1] : acc;
        break;
      case kCall1:
        acc = ins->fn1(acc);
        break;
      case kCall2: {
        const float a = *--sp;
        acc = ins->fn2(a, acc);
        break;
      }
      case kRandom:
        acc = randomValue(acc);
        break;
      case kDiscard:
        // Turns count values, the last of them in acc, into a single 0: a count of 3 pops two
        // slots.
        sp -= ins->count - 1;
        acc = 0.0f;
        break;
      case kResolve: {
        const char* name = program.strings[ins->index].c_str();
        const int n = ins->count;
        // Without arguments the result is an additional value, so acc must be saved first;
        // otherwise it replaces the arguments.
        if (n == 0) {
          *sp++ = acc;
          acc = program.resolver(name, 0, nullptr);
        } else {
          float args[3];
          // The last argument is in acc and the earlier ones pop in reverse order. The array
          // limits count to 3.
          args[n - 1] = acc;
          for (int i = n - 2; i >= 0; --i) args[i] = *--sp;
          acc = program.resolver(name, n, args);
        }
        break;
      }
      case kWrite: {
        const std::string& s = program.strings[ins->index];
        // Leaves acc and the stack alone, so a write can stand between other instructions.
        std::fwrite(s.data(), 1, s.size(), stdout);
        break;
      }
      case kReturn:
        return acc;
    }
  }
#undef FORMULA_BINARY
}

}  // namespace formula
