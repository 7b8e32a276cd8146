// code_builder.h - appends operations to a Program in evaluation order,
// folding and fusing as it goes.
//
// Operations on constant operands are folded with the machine's own
// arithmetic, so values stay bit for bit what step-by-step evaluation gives;
// a constant or variable right operand is fused into its operator, and so is
// the argument of a one-argument function or of rand. Calls that draw from
// the generator or reach an outside resolver are never folded. The parser
// emits through it, and so does the loop-stage split, which rebuilds
// programs from the operations of one.
#ifndef LIBS_FORMULA_CODE_BUILDER_H
#define LIBS_FORMULA_CODE_BUILDER_H

#include <cstddef>
#include <string>

#include "program.h"

namespace formula {

class CodeBuilder {
 public:
  // Appends to `program`, which must outlive the builder. Without `fold`,
  // operations on constants are left for evaluation time.
  explicit CodeBuilder(Program& program, bool fold = true) : program_(program), fold_(fold) {}

  void constant(float value);
  void variable(const float* var);
  void binary(BinaryOp op);
  void unary(UnaryOp op);
  void conditional();  // condition, then-value, else-value
  void call1(Function1 fn);
  void call2(Function2 fn);
  void random();            // rand(top)
  void discard(int count);  // an unknown call: 0, its arguments evaluated
  void resolve(const char* name, size_t length, int count);  // the outside resolver
  void write(const char* text, size_t length);               // skipped characters
  void store(float* out);                                    // drops the top into *out

  // Ends the program with kReturn, records its stack depth and its shape
  // (one constant, one variable, or general).
  void finish();

 private:
  Instruction* last(size_t back);
  bool lastAreConstants(size_t n);
  void push(Instruction ins, int stackChange);
  static Instruction make(uint8_t op);
  void foldInto(size_t n, float value);
  uint32_t addString(const char* text, size_t length);

  Program& program_;
  const bool fold_;
  int values_ = 0;
  int maxValues_ = 0;
};

}  // namespace formula

#endif  // LIBS_FORMULA_CODE_BUILDER_H
