/*
 * Builds a Program's postfix code one operation at a time. Each operator looks back at the
 * instructions just emitted and either replaces constant operands by their result, turns an
 * operand's push into a combined instruction, or appends an instruction of its own. Along the way
 * values_ follows the depth of the evaluation stack and maxValues_ its peak. Operands must
 * therefore be emitted before their operator, and finish() comes last.
 */
#include "code_builder.h"

#include "names.h"

namespace formula {

// Counts from the end: last(1) is the newest instruction, and `back` must be at least 1. Appending
// can move the vector's storage, so the pointer must not be used after a push.
Instruction* CodeBuilder::last(size_t back) {
  std::vector<Instruction>& code = program_.code;
  return code.size() >= back ? &code[code.size() - back] : nullptr;
}

// True when the last `n` instructions push constants. An operand whose code
// ends in a constant push is that constant (anything before it is a write of
// skipped characters), so these are the values of the last `n` operands.
bool CodeBuilder::lastAreConstants(size_t n) {
  if (!fold_ || program_.code.size() < n) return false;
  for (size_t i = 1; i <= n; ++i)
    if (last(i)->op != kPushConst) return false;
  return true;
}

void CodeBuilder::push(Instruction ins, int stackChange) {
  program_.code.push_back(ins);
  values_ += stackChange;
  if (values_ > maxValues_) maxValues_ = values_;
}

Instruction CodeBuilder::make(uint8_t op) {
  Instruction ins{};
  ins.op = op;
  return ins;
}

// Replaces the last `n` constant pushes by one.
void CodeBuilder::foldInto(size_t n, float value) {
  program_.code.resize(program_.code.size() - n);
  // maxValues_ stays as it was: folding 2+3 leaves one push but a recorded peak of 2, an upper
  // bound.
  values_ -= static_cast<int>(n);
  constant(value);
}

uint32_t CodeBuilder::addString(const char* text, size_t length) {
  program_.strings.emplace_back(text, length);
  return static_cast<uint32_t>(program_.strings.size() - 1);
}

void CodeBuilder::constant(float value) {
  Instruction ins = make(kPushConst);
  ins.value = value;
  push(ins, +1);
}

void CodeBuilder::variable(const float* var) {
  Instruction ins = make(kPushVar);
  ins.var = var;
  push(ins, +1);
}

void CodeBuilder::binary(BinaryOp op) {
  const int k = static_cast<int>(op);
  if (lastAreConstants(2)) {
    foldInto(2, ApplyBinary(op, last(2)->value, last(1)->value));
    return;
  }
  // The operand's push becomes the operator and keeps its value or var: x - 2 ends as push x,
  // subtract 2. No instruction is added, so values_ is lowered here. This happens without fold_
  // too.
  Instruction* right = last(1);
  if (right && right->op == kPushConst) {
    right->op = static_cast<uint8_t>(kBinaryK + k);
    --values_;
  } else if (right && right->op == kPushVar) {
    right->op = static_cast<uint8_t>(kBinaryV + k);
    --values_;
  } else {
    push(make(static_cast<uint8_t>(kBinary + k)), -1);
  }
}

void CodeBuilder::unary(UnaryOp op) {
  if (lastAreConstants(1)) {
    foldInto(1, ApplyUnary(op, last(1)->value));
    return;
  }
  // Indexed by UnaryOp, so the order must match its enumerators.
  static constexpr uint8_t kOps[] = {kNegate, kComplement, kNot};
  push(make(kOps[static_cast<int>(op)]), 0);
}

void CodeBuilder::conditional() {
  if (lastAreConstants(3)) {
    const float c = last(3)->value, x = last(2)->value, y = last(1)->value;
    foldInto(3, IntegerView(c) != 0 ? x : y);
    return;
  }
  // Both alternatives are already evaluated; three values become one.
  push(make(kConditional), -2);
}

void CodeBuilder::call1(Function1 fn) {
  if (lastAreConstants(1)) {
    foldInto(1, Call1(fn, last(1)->value));
    return;
  }
  Instruction* arg = last(1);
  if (arg && arg->op == kPushVar) {  // f(variable): one instruction
    arg->op = kCall1Var;
    // var still names the argument, so the function goes into functions1 and index finds it.
    arg->index = static_cast<uint32_t>(program_.functions1.size());
    program_.functions1.push_back(fn);
    return;
  }
  Instruction ins = make(kCall1);
  ins.fn1 = fn;
  push(ins, 0);
}

void CodeBuilder::call2(Function2 fn) {
  if (lastAreConstants(2)) {
    foldInto(2, Call2(fn, last(2)->value, last(1)->value));
    return;
  }
  Instruction ins = make(kCall2);
  ins.fn2 = fn;
  push(ins, -1);
}

void CodeBuilder::random() {
  Instruction* arg = last(1);
  if (arg && arg->op == kPushConst) {  // rand(constant): one instruction
    arg->op = kRandomConst;
    return;
  }
  push(make(kRandom), 0);
}

void CodeBuilder::discard(int count) {
  // The arguments were evaluated for their effects; constants have none.
  if (count == 0 || lastAreConstants(static_cast<size_t>(count))) {
    if (count > 0)
      foldInto(static_cast<size_t>(count), 0.0f);
    else
      constant(0.0f);
    return;
  }
  Instruction ins = make(kDiscard);
  ins.count = static_cast<uint8_t>(count);
  push(ins, 1 - count);
}

void CodeBuilder::resolve(const char* name, size_t length, int count) {
  Instruction ins = make(kResolve);
  program_.callsOut = true;
  ins.count = static_cast<uint8_t>(count);
  ins.index = addString(name, length);
  push(ins, count == 0 ? +1 : 1 - count);
}

void CodeBuilder::write(const char* text, size_t length) {
  // A write after a constant hides it from lastAreConstants, so folding cannot drop the output.
  Instruction ins = make(kWrite);
  ins.index = addString(text, length);
  push(ins, 0);
}

void CodeBuilder::store(float* out) {
  Instruction ins = make(kStore);
  ins.out = out;
  push(ins, -1);
}

void CodeBuilder::finish() {
  push(make(kReturn), 0);
  std::vector<Instruction>& code = program_.code;
  program_.stackDepth = static_cast<uint32_t>(maxValues_);
  // Two instructions mean one push and kReturn. A kWrite makes the code longer, so a text with
  // skipped characters is not marked as a plain constant or variable.
  if (code.size() == 2 && code[0].op == kPushConst) {
    program_.shape = Program::kConstant;
    program_.constantValue = code[0].value;
  } else if (code.size() == 2 && code[0].op == kPushVar) {
    program_.shape = Program::kVariable;
    program_.variable = code[0].var;
  }
}

}  // namespace formula
