// x86-64 code for programs, through the asmjit assembler.
//
// The generator walks the program in order and keeps a model of the
// machine's value stack: each entry is a constant or a variable not yet
// loaded (used straight from memory where an instruction allows), a value in
// an SSE register (xmm1 to xmm15), or a value spilled to its home slot in the
// stack frame. Before a call every register entry is spilled (the calling
// convention keeps no SSE register), so values live across calls in memory.
//
// Sections:
//   1. The runtime, constants and addresses
//   2. The stack model
//   3. Operations
//   4. The walk over the program
//   5. Entry points
//   6. The assembler library's diagnostic functions
//
// Equal results: arithmetic uses the scalar single-precision instructions the
// compiler gives the machine's "a + b"; the integer view is cvttss2si to 64
// bits, whose "indefinite" answer for NaN and magnitudes of 2^63 or more has
// 0 in its low 32 bits, exactly the view's 0; the library functions are
// called through the very pointers the machine calls, and those written out
// here (abs, sqrt, floor, ceil, max, min) give the call's result bit for bit.
#include <asmjit/x86.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "machine_code.h"
#include "names.h"
#include "vintra/debug.h"

namespace formula {

namespace {

using namespace asmjit;

// ---------------------------------------------------------------------------
// 1. Runtime, constants, addresses
// ---------------------------------------------------------------------------

// Deeper or larger programs stay with the machine: the frame would pass a
// guard page, and code this large is rare enough not to be worth the time.
constexpr uint32_t kMaxStackDepth = 1000;
constexpr size_t kMaxInstructions = 100000;

// Lives as long as the process, so that formulas destroyed at exit can still
// release their code. No page of code is ever writable and executable at once: the
// code's memory is mapped twice, once read-write (where the assembler copies the
// code) and once read-execute (where it runs), never read-write-execute.
JitRuntime& Runtime() {
  static JitRuntime* runtime = [] {
    JitAllocator::CreateParams params{};
    params.options = JitAllocatorOptions::kUseDualMapping;
    return new JitRuntime(&params);
  }();
  return *runtime;
}

void WriteSkipped(const char* text, size_t size) { std::fwrite(text, 1, size, stdout); }

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kAbsMask = 0x7fffffffu;
constexpr uint32_t kOne = 0x3f800000u;          // 1.0f
constexpr float kRandomScale = 3.0518509e-05f;  // see RandomValue

// cmpss predicates
constexpr int kCmpEq = 0, kCmpLt = 1, kCmpLe = 2, kCmpNeq = 4;
// roundss modes, with the inexact exception suppressed as floor() and ceil() do
constexpr int kRoundDown = 0x9, kRoundUp = 0xa;

class ErrorRecorder : public ErrorHandler {
 public:
  void handleError(Error err, const char*, BaseEmitter*) override {
    if (error == kErrorOk) error = err;
  }
  Error error = kErrorOk;
};

bool IsBinary(uint8_t op, uint8_t group) { return op >= group && op < group + kBinaryOpCount; }

// Whether code for this instruction calls out (and so needs an aligned frame).
bool CallsOut(const Instruction& ins, const Program& program, bool sse41) {
  switch (ins.op) {
    case kCall1:
    case kCall1Var: {
      const Function1 fn = ins.op == kCall1 ? ins.fn1 : program.functions1[ins.index];
      const KnownFunction known = Identify(fn);
      if (known == KnownFunction::kAbs || known == KnownFunction::kSqrt) return false;
      if ((known == KnownFunction::kFloor || known == KnownFunction::kCeil) && sse41) return false;
      return true;
    }
    case kCall2: return Identify(ins.fn2) == KnownFunction::kOther;
    case kResolve:
    case kWrite: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// 2. The stack model
// ---------------------------------------------------------------------------

// A comparison's result stays a mask (all ones for true, zeros for false) in its register while
// only conditions and logic read it: `?:` then selects between its parts by the mask, and `**`,
// `||` and `!` combine masks, with no trip through the integer view. Anything else reads it as
// the value 1 or 0, made from the mask when needed (materialize).
struct Entry {
  enum Kind : uint8_t { kConst, kVar, kReg, kSpilled, kMask } kind;
  int reg = 0;                // kReg, kMask: xmm number
  uint32_t position = 0;      // place in the stack: its home slot when spilled
  float value = 0;            // kConst
  const void* var = nullptr;  // kVar
};

class Generator {
 public:
  Generator(const Program& program, x86::Assembler& a, bool sse41)
      : program_(program), a_(a), sse41_(sse41) {}

  void run();

 private:
  // --- addresses and constants ---------------------------------------------
  void chooseBases();
  x86::Mem address(const void* p);
  x86::Mem constant(uint32_t bits);
  x86::Mem constantVector(uint32_t bits);

  // --- the stack -------------------------------------------------------------
  void pushConst(float value) {
    stack_.push_back(Entry{Entry::kConst, 0, depth(), value, nullptr});
  }
  void pushVar(const void* var) { stack_.push_back(Entry{Entry::kVar, 0, depth(), 0, var}); }
  void pushReg(int reg) { stack_.push_back(Entry{Entry::kReg, reg, depth(), 0, nullptr}); }
  void pushMask(int reg) { stack_.push_back(Entry{Entry::kMask, reg, depth(), 0, nullptr}); }
  uint32_t depth() const { return static_cast<uint32_t>(stack_.size()); }
  Entry pop() {
    Entry e = stack_.back();
    stack_.pop_back();
    return e;
  }
  static Entry ConstEntry(float value) { return Entry{Entry::kConst, 0, 0, value, nullptr}; }
  static Entry VarEntry(const void* var) { return Entry{Entry::kVar, 0, 0, 0, var}; }

  x86::Mem spillSlot(uint32_t position) {
    return x86::dword_ptr(x86::rsp, static_cast<int32_t>(spillBase_ + 4 * position));
  }
  x86::Xmm xmm(int n) { return x86::xmm(static_cast<uint32_t>(n)); }
  // The entry as a source operand: its register, or its place in memory.
  Operand source(const Entry& e);
  x86::Mem memory(const Entry& e);  // for an entry that is not in a register
  int allocate();
  int fresh();
  void release(const Entry& e) {
    if (e.kind == Entry::kReg || e.kind == Entry::kMask) free_ |= 1u << e.reg;
  }
  // A mask entry becomes the value it stands for, 1 or 0, in the same register.
  void materialize(Entry& e) {
    if (e.kind != Entry::kMask) return;
    a_.andps(xmm(e.reg), constantVector(kOne));
    e.kind = Entry::kReg;
  }
  // How many entries `ins` takes from the stack, and whether it reads masks as they are.
  static uint32_t Consumed(const Instruction& ins);
  bool readsMasks(const Instruction& ins) const;
  // A register holding the entry's value that the caller may overwrite: its
  // own when it has one, else a new one loaded with it.
  int own(const Entry& e);
  void spillAll();

  // --- operations ------------------------------------------------------------
  void integerView(const x86::Gp& to, const Entry& e);
  void pushInteger();  // pushes (float) eax
  void loadBits(const x86::Gp& to, const Entry& e);
  void binary(BinaryOp op, const Entry& right);
  void compare(const Entry& left, const Entry& right, int predicate, bool swap);
  void unary(uint8_t op);
  void conditional();
  void select(const Entry& mask, const Entry& yes, const Entry& no);
  void logic(BinaryOp op);
  void call1(Function1 fn, const Entry& arg);
  void call2(Function2 fn);
  void random(const Entry& arg);
  void resolve(const Instruction& ins);
  void write(const Instruction& ins);
  void store(float* out);
  void callAddress(const void* fn);
  void pushResult();

  const Program& program_;
  x86::Assembler& a_;
  const bool sse41_;
  std::vector<Entry> stack_;
  uint32_t free_ = 0xfffeu;  // bit n: xmm n is free (xmm0 is kept for calls)
  int32_t spillBase_ = 0;
  int32_t argsBase_ = 0;
  bool frame_ = false;

  struct Base {
    uintptr_t address;
    x86::Gp reg;
  };
  std::vector<Base> bases_;
  std::map<uint32_t, Label> constants_;
};

// Variables that are read often and lie close together (a variable table)
// are reached through a register holding their lowest address.
void Generator::chooseBases() {
  std::map<uintptr_t, int> uses;
  auto use = [&](const void* p) { ++uses[reinterpret_cast<uintptr_t>(p)]; };
  for (const Instruction& ins : program_.code) {
    if (ins.op == kPushVar || IsBinary(ins.op, kBinaryV) || ins.op == kCall1Var) use(ins.var);
    if (ins.op == kStore) use(ins.out);
    if (ins.op == kRandom || ins.op == kRandomConst) use(&randomState);
  }
  constexpr uintptr_t kReach = 0x7fff0000u;
  struct Cluster {
    uintptr_t low;
    int count;
  };
  std::vector<Cluster> clusters;
  for (const auto& [address, count] : uses) {
    if (!clusters.empty() && address - clusters.back().low < kReach)
      clusters.back().count += count;
    else
      clusters.push_back({address, count});
  }
  std::sort(clusters.begin(), clusters.end(),
            [](const Cluster& x, const Cluster& y) { return x.count > y.count; });
  // Without calls the caller's scratch registers serve; with calls they
  // would be lost, so the callee-saved ones are used (and saved).
  const x86::Gp regs[2] = {frame_ ? x86::rbx : x86::r8, frame_ ? x86::r12 : x86::r9};
  for (const Cluster& c : clusters) {
    if (c.count < 2 || bases_.size() == 2) break;
    bases_.push_back({c.low, regs[bases_.size()]});
  }
}

x86::Mem Generator::address(const void* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  for (const Base& b : bases_)
    if (at >= b.address && at - b.address < 0x7fff0000u)
      return x86::dword_ptr(b.reg, static_cast<int32_t>(at - b.address));
  a_.mov(x86::r11, static_cast<uint64_t>(at));
  return x86::dword_ptr(x86::r11);
}

// Constants live after the code, 16 bytes each (the value in every lane), so
// that the packed bitwise instructions may read them too.
x86::Mem Generator::constantVector(uint32_t bits) {
  auto it = constants_.find(bits);
  if (it == constants_.end()) it = constants_.emplace(bits, a_.newLabel()).first;
  return x86::xmmword_ptr(it->second);
}

x86::Mem Generator::constant(uint32_t bits) {
  x86::Mem m = constantVector(bits);
  m.setSize(4);
  return m;
}

x86::Mem Generator::memory(const Entry& e) {
  switch (e.kind) {
    case Entry::kConst: return constant(Bits(e.value));
    case Entry::kVar: return address(e.var);
    case Entry::kSpilled: return spillSlot(e.position);
    case Entry::kReg:
    case Entry::kMask: break;  // in a register, not in memory
  }
  return x86::Mem();
}

Operand Generator::source(const Entry& e) {
  if (e.kind == Entry::kReg) return xmm(e.reg);
  return memory(e);
}

int Generator::allocate() {
  if (free_ == 0) {
    // Spill the deepest register entry; an operation holds at most five
    // registers of its own, so with 15 there always is one.
    for (Entry& e : stack_) {
      if (e.kind != Entry::kReg && e.kind != Entry::kMask) continue;
      materialize(e);
      a_.movss(spillSlot(e.position), xmm(e.reg));
      free_ |= 1u << e.reg;
      e.kind = Entry::kSpilled;
      break;
    }
  }
  const int reg = __builtin_ctz(free_);
  free_ &= ~(1u << reg);
  return reg;
}

// A new register, cleared: for instructions that write only its low lane.
int Generator::fresh() {
  const int reg = allocate();
  a_.xorps(xmm(reg), xmm(reg));
  return reg;
}

int Generator::own(const Entry& e) {
  if (e.kind == Entry::kReg) return e.reg;
  const int reg = allocate();
  a_.movss(xmm(reg), memory(e));
  return reg;
}

void Generator::spillAll() {
  for (Entry& e : stack_) {
    if (e.kind != Entry::kReg && e.kind != Entry::kMask) continue;
    materialize(e);
    a_.movss(spillSlot(e.position), xmm(e.reg));
    free_ |= 1u << e.reg;
    e.kind = Entry::kSpilled;
  }
}

// ---------------------------------------------------------------------------
// 3. Operations
// ---------------------------------------------------------------------------

// The integer view into the low 32 bits of `to` (a 64-bit register).
void Generator::integerView(const x86::Gp& to, const Entry& e) {
  if (e.kind == Entry::kReg)
    a_.cvttss2si(to, xmm(e.reg));
  else
    a_.cvttss2si(to, memory(e));
}

void Generator::pushInteger() {
  const int reg = fresh();
  a_.cvtsi2ss(xmm(reg), x86::eax);
  pushReg(reg);
}

// The entry's 32 bits into a general register.
void Generator::loadBits(const x86::Gp& to, const Entry& e) {
  switch (e.kind) {
    case Entry::kReg: a_.movd(to, xmm(e.reg)); return;
    case Entry::kConst: a_.mov(to, Bits(e.value)); return;
    default: a_.mov(to, memory(e)); return;
  }
}

void Generator::compare(const Entry& left, const Entry& right, int predicate, bool swap) {
  // a > b is b < a and a >= b is b <= a, with NaN false either way.
  const Entry& first = swap ? right : left;
  const Entry& second = swap ? left : right;
  const int reg = own(first);
  if (second.kind == Entry::kReg)
    a_.cmpss(xmm(reg), xmm(second.reg), predicate);
  else
    a_.cmpss(xmm(reg), memory(second), predicate);
  release(second);
  pushMask(reg);
}

void Generator::binary(BinaryOp op, const Entry& right) {
  const Entry left = pop();
  switch (op) {
    case BinaryOp::kAdd:
    case BinaryOp::kSub:
    case BinaryOp::kMul:
    case BinaryOp::kDiv: {
      // Sum and product do not depend on the order of their operands.
      const bool commute = (op == BinaryOp::kAdd || op == BinaryOp::kMul) &&
                           left.kind != Entry::kReg && right.kind == Entry::kReg;
      const Entry& target = commute ? right : left;
      const Entry& other = commute ? left : right;
      const x86::Xmm d = xmm(own(target));
      const Operand s = source(other);
      switch (op) {
        case BinaryOp::kAdd: a_.emit(x86::Inst::kIdAddss, d, s); break;
        case BinaryOp::kSub: a_.emit(x86::Inst::kIdSubss, d, s); break;
        case BinaryOp::kMul: a_.emit(x86::Inst::kIdMulss, d, s); break;
        default: a_.emit(x86::Inst::kIdDivss, d, s); break;
      }
      release(other);
      pushReg(d.id());
      return;
    }
    case BinaryOp::kLess: compare(left, right, kCmpLt, false); return;
    case BinaryOp::kLessEqual: compare(left, right, kCmpLe, false); return;
    case BinaryOp::kGreater: compare(left, right, kCmpLt, true); return;
    case BinaryOp::kGreaterEqual: compare(left, right, kCmpLe, true); return;
    case BinaryOp::kEqual: compare(left, right, kCmpEq, false); return;
    case BinaryOp::kNotEqual: compare(left, right, kCmpNeq, false); return;
    default: break;
  }
  // The integer operators: I(left) in eax, I(right) in ecx.
  integerView(x86::rax, left);
  integerView(x86::rcx, right);
  release(left);
  release(right);
  switch (op) {
    case BinaryOp::kMod: {
      // A divisor of 0 or -1 gives 0 (see the machine's Remainder).
      Label zero = a_.newLabel(), done = a_.newLabel();
      a_.lea(x86::edx, x86::ptr(x86::rcx, 1));
      a_.cmp(x86::edx, 1);
      a_.jbe(zero);
      a_.cdq();
      a_.idiv(x86::ecx);
      a_.mov(x86::eax, x86::edx);
      a_.jmp(done);
      a_.bind(zero);
      a_.xor_(x86::eax, x86::eax);
      a_.bind(done);
      break;
    }
    case BinaryOp::kShiftLeft: a_.shl(x86::eax, x86::cl); break;  // the count is taken mod 32
    case BinaryOp::kShiftRight: a_.sar(x86::eax, x86::cl); break;
    case BinaryOp::kBitAnd: a_.and_(x86::eax, x86::ecx); break;
    case BinaryOp::kBitXor: a_.xor_(x86::eax, x86::ecx); break;
    case BinaryOp::kBitOr: a_.or_(x86::eax, x86::ecx); break;
    case BinaryOp::kLogicalAnd:
      a_.test(x86::eax, x86::eax);
      a_.setnz(x86::al);
      a_.test(x86::ecx, x86::ecx);
      a_.setnz(x86::cl);
      a_.and_(x86::al, x86::cl);
      a_.movzx(x86::eax, x86::al);
      break;
    case BinaryOp::kLogicalOr:
      a_.or_(x86::eax, x86::ecx);
      a_.setnz(x86::al);
      a_.movzx(x86::eax, x86::al);
      break;
    default: break;
  }
  pushInteger();
}

void Generator::unary(uint8_t op) {
  const Entry x = pop();
  if (op == kNot && x.kind == Entry::kMask) {  // !mask: the other mask
    a_.xorps(xmm(x.reg), constantVector(0xffffffffu));
    pushMask(x.reg);
    return;
  }
  if (op == kNegate) {
    const int reg = own(x);
    a_.xorps(xmm(reg), constantVector(kSignBit));
    pushReg(reg);
    return;
  }
  integerView(x86::rax, x);
  release(x);
  if (op == kComplement) {
    a_.not_(x86::eax);
  } else {  // kNot
    a_.test(x86::eax, x86::eax);
    a_.setz(x86::al);
    a_.movzx(x86::eax, x86::al);
  }
  pushInteger();
}

// All three parts are already computed; the condition picks one by its bits.
void Generator::conditional() {
  const Entry no = pop(), yes = pop(), condition = pop();
  if (condition.kind == Entry::kMask) {
    select(condition, yes, no);
    return;
  }
  integerView(x86::rax, condition);
  loadBits(x86::ecx, yes);
  loadBits(x86::edx, no);
  release(condition);
  release(yes);
  release(no);
  a_.test(x86::eax, x86::eax);
  a_.cmovz(x86::ecx, x86::edx);
  const int reg = allocate();
  a_.movd(xmm(reg), x86::ecx);
  pushReg(reg);
}

// The bits of `yes` where the mask is all ones, of `no` where it is zeros: the same value the
// integer view's test picks, with no conversion and no branch.
void Generator::select(const Entry& mask, const Entry& yes, const Entry& no) {
  const int y = own(yes), n = own(no), m = mask.reg;
  if (sse41_) {
    a_.movaps(x86::xmm0, xmm(m));
    a_.blendvps(xmm(n), xmm(y), x86::xmm0);
    free_ |= (1u << y) | (1u << m);
    pushReg(n);
    return;
  }
  a_.andps(xmm(y), xmm(m));
  a_.andnps(xmm(m), xmm(n));
  a_.orps(xmm(m), xmm(y));
  free_ |= (1u << y) | (1u << n);
  pushReg(m);
}

// `**` and `||` of two masks: their bitwise and / or, again a mask.
void Generator::logic(BinaryOp op) {
  const Entry right = pop(), left = pop();
  if (op == BinaryOp::kLogicalAnd)
    a_.andps(xmm(left.reg), xmm(right.reg));
  else
    a_.orps(xmm(left.reg), xmm(right.reg));
  release(right);
  pushMask(left.reg);
}

uint32_t Generator::Consumed(const Instruction& ins) {
  const uint8_t op = ins.op;
  if (IsBinary(op, kBinary) || op == kCall2) return 2;
  if (IsBinary(op, kBinaryK) || IsBinary(op, kBinaryV)) return 1;
  switch (op) {
    case kNegate:
    case kComplement:
    case kNot:
    case kCall1:
    case kRandom:
    case kStore:
    case kReturn: return 1;
    case kConditional: return 3;
    case kDiscard:
    case kResolve: return ins.count;
    default: return 0;
  }
}

bool Generator::readsMasks(const Instruction& ins) const {
  const size_t n = stack_.size();
  if (ins.op == kNot || ins.op == kConditional || ins.op == kDiscard) return true;
  if (ins.op == kBinary + static_cast<int>(BinaryOp::kLogicalAnd) ||
      ins.op == kBinary + static_cast<int>(BinaryOp::kLogicalOr))
    return n >= 2 && stack_[n - 1].kind == Entry::kMask && stack_[n - 2].kind == Entry::kMask;
  return false;
}

// A double result in xmm0, rounded to float, onto the stack. Converting in
// place keeps the conversion from waiting on an older value of another
// register (it writes only the low lane).
void Generator::pushResult() {
  a_.cvtsd2ss(x86::xmm0, x86::xmm0);
  const int reg = allocate();
  a_.movaps(xmm(reg), x86::xmm0);
  pushReg(reg);
}

void Generator::callAddress(const void* fn) {
  a_.mov(x86::rax, reinterpret_cast<uint64_t>(fn));
  a_.call(x86::rax);
}

void Generator::call1(Function1 fn, const Entry& arg) {
  const KnownFunction known = Identify(fn);
  if (known == KnownFunction::kAbs) {
    const int reg = own(arg);
    a_.andps(xmm(reg), constantVector(kAbsMask));
    pushReg(reg);
    return;
  }
  if (known == KnownFunction::kSqrt) {  // in double, as the call computes it
    const int reg = arg.kind == Entry::kReg ? arg.reg : fresh();
    a_.emit(x86::Inst::kIdCvtss2sd, xmm(reg), source(arg));
    a_.sqrtsd(xmm(reg), xmm(reg));
    a_.cvtsd2ss(xmm(reg), xmm(reg));
    pushReg(reg);
    return;
  }
  if ((known == KnownFunction::kFloor || known == KnownFunction::kCeil) && sse41_) {
    // The floor or ceiling of a float is a float: rounding in single
    // precision gives what the call in double gives.
    const int reg = arg.kind == Entry::kReg ? arg.reg : fresh();
    a_.emit(x86::Inst::kIdRoundss, xmm(reg), source(arg),
            Imm(known == KnownFunction::kFloor ? kRoundDown : kRoundUp));
    pushReg(reg);
    return;
  }
  spillAll();
  a_.xorps(x86::xmm0, x86::xmm0);
  a_.emit(x86::Inst::kIdCvtss2sd, x86::xmm0, source(arg));
  release(arg);
  callAddress(reinterpret_cast<const void*>(fn));
  pushResult();
}

void Generator::call2(Function2 fn) {
  const Entry second = pop(), first = pop();
  const KnownFunction known = Identify(fn);
  if (known == KnownFunction::kMax) {
    // max(a, b) = b < a ? a : b, which is maxss a, b: a when a > b, else b
    // (also for NaN and for zeros of either sign).
    const int reg = own(first);
    a_.emit(x86::Inst::kIdMaxss, xmm(reg), source(second));
    release(second);
    pushReg(reg);
    return;
  }
  if (known == KnownFunction::kMin) {
    // min(a, b) = b <= a ? b : a; minss differs for NaN, so select by mask.
    const int a = own(first), b = own(second), mask = allocate();
    a_.movaps(xmm(mask), xmm(b));
    a_.cmpss(xmm(mask), xmm(a), kCmpLe);
    a_.andps(xmm(b), xmm(mask));
    a_.andnps(xmm(mask), xmm(a));
    a_.orps(xmm(mask), xmm(b));
    free_ |= (1u << a) | (1u << b);
    pushReg(mask);
    return;
  }
  spillAll();
  // The first argument may sit in xmm1: read it before xmm1 is written. The
  // second may sit in xmm1 too, so xmm1 is cleared only when it does not.
  a_.xorps(x86::xmm0, x86::xmm0);
  a_.emit(x86::Inst::kIdCvtss2sd, x86::xmm0, source(first));
  if (!(second.kind == Entry::kReg && second.reg == 1)) a_.xorps(x86::xmm1, x86::xmm1);
  a_.emit(x86::Inst::kIdCvtss2sd, x86::xmm1, source(second));
  release(first);
  release(second);
  callAddress(reinterpret_cast<const void*>(fn));
  pushResult();
}

// rand(x): the next draw r of the shared generator, then r * x * 1/32767 in
// float, as RandomValue computes it.
void Generator::random(const Entry& arg) {
  const x86::Mem state = address(&randomState);
  a_.imul(x86::eax, state, 214013);
  a_.add(x86::eax, 2531011);
  a_.mov(state, x86::eax);
  a_.shr(x86::eax, 16);
  a_.and_(x86::eax, 32767);
  const int reg = fresh();
  a_.cvtsi2ss(xmm(reg), x86::eax);
  a_.emit(x86::Inst::kIdMulss, xmm(reg), source(arg));
  release(arg);
  a_.mulss(xmm(reg), constant(Bits(kRandomScale)));
  pushReg(reg);
}

// resolver(name, count, arguments), the arguments copied into the frame.
void Generator::resolve(const Instruction& ins) {
  spillAll();
  const int count = ins.count;
  for (int i = 0; i < count; ++i) {
    const Entry& e = stack_[stack_.size() - static_cast<size_t>(count) + static_cast<size_t>(i)];
    const x86::Mem slot = x86::dword_ptr(x86::rsp, argsBase_ + 4 * i);
    if (e.kind == Entry::kConst) {
      a_.mov(slot, Bits(e.value));
    } else {
      a_.movss(x86::xmm0, memory(e));
      a_.movss(slot, x86::xmm0);
    }
  }
  stack_.resize(stack_.size() - static_cast<size_t>(count));
  a_.mov(x86::rdi, reinterpret_cast<uint64_t>(program_.strings[ins.index].c_str()));
  a_.mov(x86::esi, count);
  if (count > 0)
    a_.lea(x86::rdx, x86::ptr(x86::rsp, argsBase_));
  else
    a_.xor_(x86::edx, x86::edx);
  callAddress(reinterpret_cast<const void*>(program_.resolver));
  const int reg = allocate();
  a_.movaps(xmm(reg), x86::xmm0);
  pushReg(reg);
}

void Generator::write(const Instruction& ins) {
  spillAll();
  const std::string& text = program_.strings[ins.index];
  a_.mov(x86::rdi, reinterpret_cast<uint64_t>(text.data()));
  a_.mov(x86::rsi, static_cast<uint64_t>(text.size()));
  callAddress(reinterpret_cast<const void*>(&WriteSkipped));
}

void Generator::store(float* out) {
  const Entry v = pop();
  if (v.kind == Entry::kConst) {
    a_.mov(address(out), Bits(v.value));
    return;
  }
  const int reg = own(v);
  a_.movss(address(out), xmm(reg));
  free_ |= 1u << reg;
}

// ---------------------------------------------------------------------------
// 4. The walk
// ---------------------------------------------------------------------------

void Generator::run() {
  for (const Instruction& ins : program_.code)
    if (CallsOut(ins, program_, sse41_)) frame_ = true;
  // Without calls, fifteen registers hold every value a shallow program has.
  if (program_.stackDepth > 10) frame_ = true;
  chooseBases();

  // Frame: pushed base registers, then the spill slots and four argument
  // slots, with rsp 16-byte aligned at every call.
  std::vector<x86::Gp> saved;
  if (frame_)
    for (const Base& b : bases_) saved.push_back(b.reg);
  int32_t frameBytes = 0;
  if (frame_) {
    spillBase_ = 0;
    argsBase_ = static_cast<int32_t>(4 * (program_.stackDepth + 1));
    frameBytes = argsBase_ + 16;
    const int32_t pushed = 8 + 8 * static_cast<int32_t>(saved.size());  // return address included
    frameBytes += (16 - (pushed + frameBytes) % 16) % 16;
  }
  for (const x86::Gp& r : saved) a_.push(r);
  if (frameBytes) a_.sub(x86::rsp, frameBytes);
  for (const Base& b : bases_) a_.mov(b.reg, static_cast<uint64_t>(b.address));

  for (const Instruction& ins : program_.code) {
    const uint8_t op = ins.op;
    // Masks become values for every reader but conditions and logic; a conditional's two
    // parts are values whatever its condition is.
    const uint32_t consumed = std::min<uint32_t>(Consumed(ins), depth());
    const bool masks = readsMasks(ins);
    for (uint32_t k = 1; k <= consumed; ++k)
      if (!masks || (op == kConditional && k < 3)) materialize(stack_[stack_.size() - k]);
    if (masks && (op == kBinary + static_cast<int>(BinaryOp::kLogicalAnd) ||
                  op == kBinary + static_cast<int>(BinaryOp::kLogicalOr))) {
      logic(static_cast<BinaryOp>(op - kBinary));
      continue;
    }
    if (IsBinary(op, kBinary)) {
      const Entry right = pop();
      binary(static_cast<BinaryOp>(op - kBinary), right);
      continue;
    }
    if (IsBinary(op, kBinaryK)) {
      binary(static_cast<BinaryOp>(op - kBinaryK), ConstEntry(ins.value));
      continue;
    }
    if (IsBinary(op, kBinaryV)) {
      binary(static_cast<BinaryOp>(op - kBinaryV), VarEntry(ins.var));
      continue;
    }
    switch (op) {
      case kPushConst: pushConst(ins.value); break;
      case kPushVar: pushVar(ins.var); break;
      case kNegate:
      case kComplement:
      case kNot: unary(op); break;
      case kConditional: conditional(); break;
      case kCall1: call1(ins.fn1, pop()); break;
      case kCall1Var: call1(program_.functions1[ins.index], VarEntry(ins.var)); break;
      case kCall2: call2(ins.fn2); break;
      case kRandom: random(pop()); break;
      case kRandomConst: random(ConstEntry(ins.value)); break;
      case kDiscard:
        for (int i = 0; i < ins.count; ++i) release(pop());
        pushConst(0.0f);
        break;
      case kResolve: resolve(ins); break;
      case kWrite: write(ins); break;
      case kStore: store(ins.out); break;
      case kReturn: {
        if (stack_.empty()) {
          a_.xorps(x86::xmm0, x86::xmm0);
        } else {
          const Entry v = pop();
          if (v.kind == Entry::kReg)
            a_.movaps(x86::xmm0, xmm(v.reg));
          else
            a_.movss(x86::xmm0, memory(v));
        }
        if (frameBytes) a_.add(x86::rsp, frameBytes);
        for (auto r = saved.rbegin(); r != saved.rend(); ++r) a_.pop(*r);
        a_.ret();
        break;
      }
      default: break;
    }
  }

  a_.align(AlignMode::kData, 16);
  for (const auto& [bits, label] : constants_) {
    a_.bind(label);
    a_.embedUInt32(bits, 4);
  }
}

bool Sse41() { return CpuInfo::host().features().x86().hasSSE4_1(); }

}  // namespace

// ---------------------------------------------------------------------------
// 5. Entry points
// ---------------------------------------------------------------------------

NativeCode GenerateMachineCode(const Program& program, size_t* bytes) {
  if (program.stackDepth > kMaxStackDepth || program.code.size() > kMaxInstructions) return nullptr;
  if (!MachineCodeAvailable()) return nullptr;
  JitRuntime& runtime = Runtime();
  CodeHolder code;
  ErrorRecorder errors;
  if (code.init(runtime.environment()) != kErrorOk) return nullptr;
  code.setErrorHandler(&errors);
  x86::Assembler assembler(&code);
  Generator generator(program, assembler, Sse41());
  generator.run();
  if (errors.error != kErrorOk) return nullptr;
  NativeCode fn = nullptr;
  if (runtime.add(&fn, &code) != kErrorOk) return nullptr;
  if (bytes) *bytes = code.codeSize();
  return fn;
}

void ReleaseMachineCode(NativeCode code) {
  if (code) Runtime().release(code);
}

// Generates and runs a function returning a constant, once.
bool MachineCodeAvailable() {
  static const bool available = [] {
    JitRuntime& runtime = Runtime();
    CodeHolder code;
    if (code.init(runtime.environment()) != kErrorOk) return false;
    x86::Assembler a(&code);
    a.mov(x86::eax, 0x3fc00000u);  // 1.5f
    a.movd(x86::xmm0, x86::eax);
    a.ret();
    NativeCode fn = nullptr;
    if (runtime.add(&fn, &code) != kErrorOk) {
      // The system refuses memory that is mapped executable (a hardened kernel, a sandbox
      // that forbids shared executable mappings): every formula stays with the interpreter.
      fx::DebugPrint(
          "formula: no executable memory for machine code, formulas run on the "
          "interpreter\n");
      return false;
    }
    const bool works = fn(nullptr) == 1.5f;
    runtime.release(fn);
    if (!works)
      fx::DebugPrint(
          "formula: generated code does not run here, formulas run on the "
          "interpreter\n");
    return works;
  }();
  return available;
}

}  // namespace formula

// ---------------------------------------------------------------------------
// 6. The assembler library's three diagnostic functions
// ---------------------------------------------------------------------------

// Debian's libasmjit.a is compiled without -fPIC. Its code links into a
// shared object (the main plug-in) all the same, as every symbol it refers
// to is its own and hidden, except in the one archive member that defines
// these three functions: it reads the C library's `stderr` directly, which a
// shared object cannot do. Defined here, in the member the generator always
// brings in, they keep the linker from taking that one from the archive.
// They behave as the library's own.
const char* asmjit::DebugUtils::errorAsString(asmjit::Error err) noexcept {
  return err == asmjit::kErrorOk ? "Ok" : "asmjit error";
}

void asmjit::DebugUtils::debugOutput(const char* str) noexcept {
  std::fputs(str, stderr);
  std::fflush(stderr);
}

void asmjit::DebugUtils::assertionFailed(const char* file, int line, const char* msg) noexcept {
  std::fprintf(stderr, "[asmjit] Assertion failed at %s (line %d):\n[asmjit] %s\n", file, line,
               msg);
  std::abort();
}
