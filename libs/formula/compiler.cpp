// Parses a formula with an explicit stack of pending constructs and emits its
// postfix program.
//
// Sections:
//   1. Pending constructs and how many parser stack entries each holds
//   2. Emitting code, with constant folding
//   3. The parse loop
#include "compiler.h"

#include <cstdio>
#include <vector>

#include "names.h"
#include "scanner.h"

namespace formula {

namespace {

// ---------------------------------------------------------------------------
// 1. Pending constructs
// ---------------------------------------------------------------------------

// A construct whose right part is still being read. Each holds parser stack
// entries: a unary operator 1; a binary operator 2 (left operand and
// operator); "(" 1; "name (" 2 plus 2 per argument already followed by ",";
// "c ?" 2; "c ? x :" 4. An operand being read adds 1 more.
struct Frame {
  enum Kind : uint8_t { kUnary, kBinary, kParen, kCall, kQuestion, kColon };
  Kind kind;
  uint8_t op = 0;          // UnaryOp or BinaryOp
  uint8_t precedence = 0;  // kBinary
  uint8_t commas = 0;      // kCall: arguments followed by ","
  Token name{};            // kCall
};

// The unary frame of "+", which emits nothing.
constexpr uint8_t kUnaryPlus = 0xff;

struct BinaryInfo {
  BinaryOp op;
  uint8_t precedence;  // 1 (||) lowest to 10 (* / %) highest; all left-associative
};

bool FindBinaryInfo(Tok kind, BinaryInfo* info) {
  switch (kind) {
    case Tok::kLogicalOr: *info = {BinaryOp::kLogicalOr, 1}; return true;
    case Tok::kLogicalAnd: *info = {BinaryOp::kLogicalAnd, 2}; return true;
    case Tok::kBar: *info = {BinaryOp::kBitOr, 3}; return true;
    case Tok::kCaret: *info = {BinaryOp::kBitXor, 4}; return true;
    case Tok::kAmpersand: *info = {BinaryOp::kBitAnd, 5}; return true;
    case Tok::kEqual: *info = {BinaryOp::kEqual, 6}; return true;
    case Tok::kNotEqual: *info = {BinaryOp::kNotEqual, 6}; return true;
    case Tok::kLess: *info = {BinaryOp::kLess, 7}; return true;
    case Tok::kGreater: *info = {BinaryOp::kGreater, 7}; return true;
    case Tok::kLessEqual: *info = {BinaryOp::kLessEqual, 7}; return true;
    case Tok::kGreaterEqual: *info = {BinaryOp::kGreaterEqual, 7}; return true;
    case Tok::kShiftLeft: *info = {BinaryOp::kShiftLeft, 8}; return true;
    case Tok::kShiftRight: *info = {BinaryOp::kShiftRight, 8}; return true;
    case Tok::kPlus: *info = {BinaryOp::kAdd, 9}; return true;
    case Tok::kMinus: *info = {BinaryOp::kSub, 9}; return true;
    case Tok::kStar: *info = {BinaryOp::kMul, 10}; return true;
    case Tok::kSlash: *info = {BinaryOp::kDiv, 10}; return true;
    case Tok::kPercent: *info = {BinaryOp::kMod, 10}; return true;
    default: return false;
  }
}

class Compiler {
 public:
  Compiler(const char* text, NameResolver resolver, Program* program, Failure* failure,
           std::string* skipped)
      : scanner_(text), program_(*program), failure_(*failure),
        skipped_(*skipped) {
    if (resolver == EffectNameResolver) {
      builtin_ = true;
      table_ = NameTable::kEffect;
    } else if (resolver == GridNameResolver) {
      builtin_ = true;
      table_ = NameTable::kGrid;
    } else {
      builtin_ = resolver == nullptr;  // no resolver: every name is 0
      none_ = resolver == nullptr;
    }
  }

  bool run();

 private:
  // -------------------------------------------------------------------------
  // 2. Emitting code
  // -------------------------------------------------------------------------

  std::vector<Instruction>& code() { return program_.code; }

  // The instruction `back` places from the end (1 = the last), or null.
  Instruction* last(size_t back) {
    return code().size() >= back ? &code()[code().size() - back] : nullptr;
  }

  // True when the last `n` instructions push constants. An expression whose
  // code ends in a constant push is that constant (anything before it is a
  // write of skipped characters), so these are the values of the last `n`
  // operands.
  bool lastAreConstants(size_t n) {
    if (code().size() < n) return false;
    for (size_t i = 1; i <= n; ++i)
      if (last(i)->op != kPushConst) return false;
    return true;
  }

  void push(Instruction ins, int stackChange) {
    code().push_back(ins);
    values_ += stackChange;
    if (values_ > maxValues_) maxValues_ = values_;
  }

  static Instruction make(uint8_t op) {
    Instruction ins{};
    ins.op = op;
    return ins;
  }

  void emitConstant(float value) {
    Instruction ins = make(kPushConst);
    ins.value = value;
    push(ins, +1);
  }

  // Replaces the last `n` constant pushes by one.
  void foldInto(size_t n, float value) {
    code().resize(code().size() - n);
    values_ -= static_cast<int>(n);
    emitConstant(value);
  }

  void emitBinary(BinaryOp op) {
    const int k = static_cast<int>(op);
    if (lastAreConstants(2)) {
      foldInto(2, ApplyBinary(op, last(2)->value, last(1)->value));
      return;
    }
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

  void emitUnary(UnaryOp op) {
    if (lastAreConstants(1)) {
      foldInto(1, ApplyUnary(op, last(1)->value));
      return;
    }
    static constexpr uint8_t kOps[] = {kNegate, kComplement, kNot};
    push(make(kOps[static_cast<int>(op)]), 0);
  }

  void emitConditional() {
    if (lastAreConstants(3)) {
      float c = last(3)->value, x = last(2)->value, y = last(1)->value;
      foldInto(3, IntegerView(c) != 0 ? x : y);
      return;
    }
    push(make(kConditional), -2);
  }

  uint32_t addString(const char* begin, size_t length) {
    program_.strings.emplace_back(begin, length);
    return static_cast<uint32_t>(program_.strings.size() - 1);
  }

  // A name with `count` arguments, whose code is already emitted.
  void emitName(const Token& name, int count) {
    const char* text = scanner_.text() + name.begin;
    const size_t length = name.end - name.begin;
    if (!builtin_) {
      Instruction ins = make(kResolve);
      program_.callsOut = true;
      ins.count = static_cast<uint8_t>(count);
      ins.index = addString(text, length);
      push(ins, count == 0 ? +1 : 1 - count);
      return;
    }
    const Binding b = none_ ? Binding{} : BindName(table_, text, length, count);
    switch (b.kind) {
      case Binding::kConstant:
        emitConstant(b.value);
        return;
      case Binding::kVariable: {
        Instruction ins = make(kPushVar);
        ins.var = b.var;
        push(ins, +1);
        return;
      }
      case Binding::kFunction1: {
        if (lastAreConstants(1)) {
          foldInto(1, Call1(b.fn1, last(1)->value));
          return;
        }
        Instruction* arg = last(1);
        if (arg && arg->op == kPushVar) {  // f(variable): one instruction
          arg->op = kCall1Var;
          arg->index = static_cast<uint32_t>(program_.functions1.size());
          program_.functions1.push_back(b.fn1);
          return;
        }
        Instruction ins = make(kCall1);
        ins.fn1 = b.fn1;
        push(ins, 0);
        return;
      }
      case Binding::kFunction2: {
        if (lastAreConstants(2)) {
          foldInto(2, Call2(b.fn2, last(2)->value, last(1)->value));
          return;
        }
        Instruction ins = make(kCall2);
        ins.fn2 = b.fn2;
        push(ins, -1);
        return;
      }
      case Binding::kRandom: {
        Instruction* arg = last(1);
        if (arg && arg->op == kPushConst) {  // rand(constant): one instruction
          arg->op = kRandomConst;
          return;
        }
        push(make(kRandom), 0);
        return;
      }
      case Binding::kZero:
        // Unknown: 0, after its arguments were evaluated for their effects.
        if (count == 0 || lastAreConstants(static_cast<size_t>(count))) {
          if (count > 0) foldInto(static_cast<size_t>(count), 0.0f);
          else emitConstant(0.0f);
          return;
        }
        Instruction ins = make(kDiscard);
        ins.count = static_cast<uint8_t>(count);
        push(ins, 1 - count);
        return;
    }
  }

  // -------------------------------------------------------------------------
  // 3. Parsing
  // -------------------------------------------------------------------------

  // Reads the next token; skipped characters on the way are written at this
  // point of every evaluation.
  void read() {
    pending_.clear();
    token_ = scanner_.next(&pending_);
    if (!pending_.empty()) {
      skipped_ += pending_;
      Instruction ins = make(kWrite);
      ins.index = addString(pending_.data(), pending_.size());
      push(ins, 0);
    }
  }

  // The current token enters the parser's stack.
  bool shift() {
    if (++entries_ >= kParserStackLimit) return fail(Status::kStackOverflow);
    return true;
  }

  bool fail(Status status) {
    failure_.status = status;
    failure_.offset = token_.begin;
    if (status == Status::kStackOverflow) {
      std::snprintf(failure_.message, sizeof failure_.message,
                    "parser stack overflow at byte %zu", token_.begin);
    } else {
      if (token_.kind == Tok::kEnd) {
        std::snprintf(failure_.message, sizeof failure_.message,
                      "parse error at byte %zu: the text ends too soon", token_.begin);
      } else {
        std::snprintf(failure_.message, sizeof failure_.message,
                      "parse error at byte %zu: %s cannot stand here", token_.begin,
                      Describe(token_.kind));
      }
    }
    return false;
  }

  // Completes pending operators that bind at least as tightly as `precedence`
  // (every unary and binary operator for 0).
  void reduceOperators(uint8_t precedence) {
    while (!frames_.empty()) {
      const Frame& f = frames_.back();
      if (f.kind == Frame::kUnary) {
        const uint8_t op = f.op;
        frames_.pop_back();
        entries_ -= 1;
        if (op != kUnaryPlus) emitUnary(static_cast<UnaryOp>(op));
      } else if (f.kind == Frame::kBinary && f.precedence >= precedence) {
        BinaryOp op = static_cast<BinaryOp>(f.op);
        frames_.pop_back();
        entries_ -= 2;
        emitBinary(op);
      } else {
        break;
      }
    }
  }

  // Completes everything that a ",", ":", ")" or the end closes: operators and
  // conditionals whose last part is done.
  void reduceExpression() {
    for (;;) {
      reduceOperators(0);
      if (frames_.empty() || frames_.back().kind != Frame::kColon) return;
      frames_.pop_back();
      entries_ -= 4;
      emitConditional();
    }
  }

  Scanner scanner_;
  Program& program_;
  Failure& failure_;
  std::string& skipped_;
  bool builtin_ = false;
  bool none_ = false;
  NameTable table_ = NameTable::kEffect;

  std::vector<Frame> frames_;
  Token token_{};
  std::string pending_;
  uint32_t entries_ = 1;  // the parser's start entry
  int values_ = 0;
  int maxValues_ = 0;
};

bool Compiler::run() {
  bool expectOperand = true;
  read();
  for (;;) {
    if (expectOperand) {
      switch (token_.kind) {
        case Tok::kNumber:
          if (!shift()) return false;
          emitConstant(NumberValue(scanner_.text() + token_.begin, scanner_.text() + token_.end));
          expectOperand = false;
          read();
          break;
        case Tok::kName: {
          const Token name = token_;
          if (!shift()) return false;
          read();
          if (token_.kind != Tok::kLeftParen) {
            emitName(name, 0);  // a bare name, resolved once the next token is read
            expectOperand = false;
            break;
          }
          if (!shift()) return false;
          Frame call{Frame::kCall};
          call.name = name;
          frames_.push_back(call);
          read();
          if (token_.kind == Tok::kRightParen) {  // name()
            if (!shift()) return false;
            frames_.pop_back();
            entries_ -= 2;
            emitName(name, 0);
            expectOperand = false;
            read();
          }
          break;
        }
        case Tok::kLeftParen:
          if (!shift()) return false;
          frames_.push_back(Frame{Frame::kParen});
          read();
          break;
        case Tok::kMinus:
        case Tok::kPlus:
        case Tok::kTilde:
        case Tok::kBang: {
          if (!shift()) return false;
          if (token_.kind != Tok::kPlus) {
            Frame f{Frame::kUnary};
            f.op = static_cast<uint8_t>(token_.kind == Tok::kMinus   ? UnaryOp::kNegate
                                        : token_.kind == Tok::kTilde ? UnaryOp::kComplement
                                                                     : UnaryOp::kNot);
            frames_.push_back(f);
          } else {
            // Unary plus changes nothing but still holds a stack entry.
            Frame f{Frame::kUnary};
            f.op = kUnaryPlus;
            frames_.push_back(f);
          }
          read();
          break;
        }
        default:
          return fail(Status::kParseError);
      }
      continue;
    }

    BinaryInfo info;
    if (FindBinaryInfo(token_.kind, &info)) {
      reduceOperators(info.precedence);
      if (!shift()) return false;
      Frame f{Frame::kBinary};
      f.op = static_cast<uint8_t>(info.op);
      f.precedence = info.precedence;
      frames_.push_back(f);
      expectOperand = true;
      read();
      continue;
    }
    switch (token_.kind) {
      case Tok::kQuestion:
        reduceOperators(0);
        if (!shift()) return false;
        frames_.push_back(Frame{Frame::kQuestion});
        expectOperand = true;
        read();
        break;
      case Tok::kColon:
        reduceExpression();
        if (frames_.empty() || frames_.back().kind != Frame::kQuestion)
          return fail(Status::kParseError);
        if (!shift()) return false;
        frames_.back().kind = Frame::kColon;
        expectOperand = true;
        read();
        break;
      case Tok::kComma:
        reduceExpression();
        if (frames_.empty() || frames_.back().kind != Frame::kCall || frames_.back().commas >= 2)
          return fail(Status::kParseError);
        if (!shift()) return false;
        ++frames_.back().commas;
        expectOperand = true;
        read();
        break;
      case Tok::kRightParen: {
        reduceExpression();
        if (frames_.empty()) return fail(Status::kParseError);
        const Frame f = frames_.back();
        if (f.kind == Frame::kParen) {
          if (!shift()) return false;
          frames_.pop_back();
          entries_ -= 2;
        } else if (f.kind == Frame::kCall) {
          if (!shift()) return false;
          frames_.pop_back();
          entries_ -= 3 + 2u * f.commas;  // name ( e {, e} ) becomes one entry
          emitName(f.name, f.commas + 1);
        } else {
          return fail(Status::kParseError);
        }
        read();
        break;
      }
      case Tok::kEnd:
        reduceExpression();
        if (!frames_.empty()) return fail(Status::kParseError);
        push(make(kReturn), 0);
        program_.stackDepth = static_cast<uint32_t>(maxValues_);
        if (code().size() == 2 && code()[0].op == kPushConst) {
          program_.shape = Program::kConstant;
          program_.constantValue = code()[0].value;
        } else if (code().size() == 2 && code()[0].op == kPushVar) {
          program_.shape = Program::kVariable;
          program_.variable = code()[0].var;
        }
        return true;
      default:
        return fail(Status::kParseError);
    }
  }
}

}  // namespace

bool Compile(const char* text, NameResolver resolver, Program* program, Failure* failure,
             std::string* skipped) {
  Compiler compiler(text, resolver, program, failure, skipped);
  return compiler.run();
}

}  // namespace formula
