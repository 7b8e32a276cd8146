// Works on the program's operations in evaluation order: each value is the
// result of one operation and covers a contiguous run of operations (its
// operands' runs, then itself), so moving a value out means moving its run.
// Nothing here recurses, however deep the formula nests.
#include "loop_stages.h"

#include <algorithm>
#include <cstdint>

#include "code_builder.h"

namespace formula {

namespace {

// One operation with its embedded operand taken apart again: "a + 2" fused
// into one instruction becomes a constant push and an addition.
struct Item {
  Instruction ins{};
  int32_t start = 0;  // the first item of this value's run
  int32_t level = 0;  // the innermost loop level it depends on
  int32_t slot = -1;  // moved out into this slot
  bool value = true;  // false for a write of skipped characters
  bool pure = true;   // draws nothing and calls no outside resolver
};

Instruction Make(uint8_t op) {
  Instruction ins{};
  ins.op = op;
  return ins;
}

std::vector<Item> TakeApart(const Program& program) {
  std::vector<Item> items;
  items.reserve(program.code.size() * 2);
  auto add = [&](Instruction ins) { items.push_back(Item{ins}); };
  auto push = [&](const Instruction& fused, bool isVar) {
    Instruction leaf = Make(isVar ? kPushVar : kPushConst);
    if (isVar)
      leaf.var = fused.var;
    else
      leaf.value = fused.value;
    add(leaf);
  };
  for (const Instruction& ins : program.code) {
    const uint8_t op = ins.op;
    if (op >= kBinaryK && op < kBinaryK + kBinaryOpCount) {
      push(ins, false);
      add(Make(static_cast<uint8_t>(kBinary + (op - kBinaryK))));
    } else if (op >= kBinaryV && op < kBinaryV + kBinaryOpCount) {
      push(ins, true);
      add(Make(static_cast<uint8_t>(kBinary + (op - kBinaryV))));
    } else if (op == kCall1Var) {
      push(ins, true);
      Instruction call = Make(kCall1);
      call.fn1 = program.functions1[ins.index];
      add(call);
    } else if (op == kRandomConst) {
      push(ins, false);
      add(Make(kRandom));
    } else if (op == kReturn) {
      break;
    } else {
      add(ins);
    }
  }
  return items;
}

int Pops(const Instruction& ins) {
  const uint8_t op = ins.op;
  if (op >= kBinary && op < kBinary + kBinaryOpCount) return 2;
  switch (op) {
    case kNegate:
    case kComplement:
    case kNot:
    case kCall1:
    case kRandom: return 1;
    case kCall2: return 2;
    case kConditional: return 3;
    case kDiscard:
    case kResolve: return ins.count;
    default: return 0;  // constant and variable pushes
  }
}

class Splitter {
 public:
  Splitter(const Program& program, const LoopLevels& levels, bool fold)
      : program_(program),
        levels_(levels),
        items_(TakeApart(program)),
        inner_(static_cast<int32_t>(levels.size())),
        fold_(fold) {}

  bool run(LoopStages* out);

 private:
  int32_t levelOf(const float* var) const {
    for (size_t k = 0; k < levels_.size(); ++k)
      if (std::find(levels_[k].begin(), levels_[k].end(), var) != levels_[k].end())
        return static_cast<int32_t>(k);
    return inner_;
  }

  // Moves value `v` out when its consumer (of `level`, `pure`) depends on
  // more than it does: then `v` is a largest fixed sub-expression.
  void consider(int32_t v, int32_t level, bool pure) {
    Item& item = items_[v];
    if (!item.pure || item.level >= inner_) return;
    if (item.ins.op == kPushConst || item.ins.op == kPushVar) return;  // nothing to save
    if (pure && level <= item.level) return;  // the consumer moves out with it
    item.slot = static_cast<int32_t>(moved_.size());
    moved_.push_back(v);
  }

  void analyse();
  void emit(CodeBuilder& out, int32_t begin, int32_t end, int32_t nestedLimit, bool writes,
            const LoopStages& stages);
  void emitItem(CodeBuilder& out, const Item& item);
  int32_t movedRunAt(int32_t i, int32_t limit) const;

  const Program& program_;
  const LoopLevels& levels_;
  std::vector<Item> items_;
  const int32_t inner_;  // the level of a value that changes at every evaluation
  const bool fold_;
  std::vector<int32_t> moved_;  // moved values by slot
  std::vector<std::vector<int32_t>>
      movedByStart_;  // item index -> moved values whose run starts there
};

void Splitter::analyse() {
  std::vector<int32_t> stack;
  for (int32_t i = 0; i < static_cast<int32_t>(items_.size()); ++i) {
    Item& item = items_[i];
    if (item.ins.op == kWrite) {
      item.value = false;
      continue;
    }
    const int pops = Pops(item.ins);
    int32_t level = 0;
    bool pure = item.ins.op != kRandom && item.ins.op != kResolve;
    if (item.ins.op == kPushVar) level = levelOf(item.ins.var);
    const size_t base = stack.size() - static_cast<size_t>(pops);
    for (size_t k = base; k < stack.size(); ++k) {
      level = std::max(level, items_[stack[k]].level);
      pure = pure && items_[stack[k]].pure;
    }
    if (!pure) level = inner_;
    for (size_t k = base; k < stack.size(); ++k) consider(stack[k], level, pure);
    item.start = pops ? items_[stack[base]].start : i;
    item.level = level;
    item.pure = pure;
    stack.resize(base);
    stack.push_back(i);
  }
  if (!stack.empty()) consider(stack.back(), inner_ + 1, false);  // the formula's value
}

// The largest moved run that starts at item `i` and ends at or before `limit`,
// or -1.
int32_t Splitter::movedRunAt(int32_t i, int32_t limit) const {
  int32_t best = -1;
  for (int32_t v : movedByStart_[i])
    if (v <= limit && v > best) best = v;
  return best;
}

void Splitter::emitItem(CodeBuilder& out, const Item& item) {
  const Instruction& ins = item.ins;
  const uint8_t op = ins.op;
  if (op >= kBinary && op < kBinary + kBinaryOpCount) {
    out.binary(static_cast<BinaryOp>(op - kBinary));
    return;
  }
  switch (op) {
    case kPushConst: out.constant(ins.value); return;
    case kPushVar: out.variable(ins.var); return;
    case kNegate: out.unary(UnaryOp::kNegate); return;
    case kComplement: out.unary(UnaryOp::kComplement); return;
    case kNot: out.unary(UnaryOp::kNot); return;
    case kConditional: out.conditional(); return;
    case kCall1: out.call1(ins.fn1); return;
    case kCall2: out.call2(ins.fn2); return;
    case kRandom: out.random(); return;
    case kDiscard: out.discard(ins.count); return;
    case kResolve: {
      const std::string& name = program_.strings[ins.index];
      out.resolve(name.data(), name.size(), ins.count);
      return;
    }
    case kWrite: {
      const std::string& text = program_.strings[ins.index];
      out.write(text.data(), text.size());
      return;
    }
    default: return;
  }
}

// Emits items `begin` .. `end` (inclusive), reading the slot of every moved
// run that ends at or before `nestedLimit` instead of computing it; with
// `writes`, the skipped characters of such runs are written in their place.
void Splitter::emit(CodeBuilder& out, int32_t begin, int32_t end, int32_t nestedLimit, bool writes,
                    const LoopStages& stages) {
  for (int32_t i = begin; i <= end;) {
    const int32_t run = movedRunAt(i, nestedLimit);
    if (run >= 0) {
      if (writes)
        for (int32_t k = i; k <= run; ++k)
          if (!items_[k].value) emitItem(out, items_[k]);
      out.variable(&stages.slots[items_[run].slot]);
      i = run + 1;
      continue;
    }
    if (items_[i].value || writes) emitItem(out, items_[i]);
    ++i;
  }
}

bool Splitter::run(LoopStages* out) {
  analyse();
  if (moved_.empty()) return false;

  LoopStages result;
  result.slotCount = moved_.size();
  result.slots = std::make_unique<float[]>(moved_.size());
  movedByStart_.assign(items_.size(), {});
  for (int32_t v : moved_) movedByStart_[items_[v].start].push_back(v);

  const int32_t last = static_cast<int32_t>(items_.size()) - 1;
  {
    CodeBuilder main(result.main, fold_);
    emit(main, 0, last, last, true, result);
    main.finish();
  }
  result.stages.resize(levels_.size());
  for (size_t level = 0; level < levels_.size(); ++level) {
    Program& stage = result.stages[level];
    CodeBuilder builder(stage, fold_);
    bool any = false;
    for (int32_t v : moved_) {
      if (items_[v].level != static_cast<int32_t>(level)) continue;
      emit(builder, items_[v].start, v, v - 1, false, result);
      builder.store(&result.slots[items_[v].slot]);
      any = true;
    }
    if (any) builder.finish();
  }
  *out = std::move(result);
  return true;
}

}  // namespace

bool SplitLoopStages(const Program& program, const LoopLevels& levels, bool foldConstants,
                     LoopStages* out) {
  if (levels.empty() || program.callsOut) return false;  // nothing can move
  Splitter splitter(program, levels, foldConstants);
  return splitter.run(out);
}

}  // namespace formula
