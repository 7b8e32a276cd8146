// Parses a formula with an explicit stack of pending constructs and emits its
// postfix program.
//
// Sections:
//   1. Pending constructs and how many parser stack entries each holds
//   2. Emitting code: names bound to what they mean
//   3. The parse loop
#include "compiler.h"

#include <cstdio>
#include <vector>

#include "code_builder.h"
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
  Compiler(const char* text, NameResolver resolver, bool fold, Program* program, Failure* failure,
           std::string* skipped)
      : scanner_(text), out_(*program, fold), failure_(*failure), skipped_(*skipped) {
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

  // A name with `count` arguments, whose code is already emitted.
  void emitName(const Token& name, int count) {
    const char* text = scanner_.text() + name.begin;
    const size_t length = name.end - name.begin;
    if (!builtin_) {
      out_.resolve(text, length, count);
      return;
    }
    const Binding b = none_ ? Binding{} : BindName(table_, text, length, count);
    switch (b.kind) {
      case Binding::kConstant: out_.constant(b.value); return;
      case Binding::kVariable: out_.variable(b.var); return;
      case Binding::kFunction1: out_.call1(b.fn1); return;
      case Binding::kFunction2: out_.call2(b.fn2); return;
      case Binding::kRandom: out_.random(); return;
      case Binding::kZero: out_.discard(count); return;  // unknown: 0, arguments evaluated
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
      out_.write(pending_.data(), pending_.size());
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
      std::snprintf(failure_.message, sizeof failure_.message, "parser stack overflow at byte %zu",
                    token_.begin);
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
        if (op != kUnaryPlus) out_.unary(static_cast<UnaryOp>(op));
      } else if (f.kind == Frame::kBinary && f.precedence >= precedence) {
        BinaryOp op = static_cast<BinaryOp>(f.op);
        frames_.pop_back();
        entries_ -= 2;
        out_.binary(op);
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
      out_.conditional();
    }
  }

  Scanner scanner_;
  CodeBuilder out_;
  Failure& failure_;
  std::string& skipped_;
  bool builtin_ = false;
  bool none_ = false;
  NameTable table_ = NameTable::kEffect;

  std::vector<Frame> frames_;
  Token token_{};
  std::string pending_;
  uint32_t entries_ = 1;  // the parser's start entry
};

bool Compiler::run() {
  bool expectOperand = true;
  read();
  for (;;) {
    if (expectOperand) {
      switch (token_.kind) {
        case Tok::kNumber:
          if (!shift()) return false;
          out_.constant(NumberValue(scanner_.text() + token_.begin, scanner_.text() + token_.end));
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
        default: return fail(Status::kParseError);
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
        out_.finish();
        return true;
      default: return fail(Status::kParseError);
    }
  }
}

}  // namespace

bool Compile(const char* text, NameResolver resolver, bool foldConstants, Program* program,
             Failure* failure, std::string* skipped) {
  Compiler compiler(text, resolver, foldConstants, program, failure, skipped);
  return compiler.run();
}

}  // namespace formula
