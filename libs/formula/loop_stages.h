// loop_stages.h - takes the parts of a formula that stay fixed in a loop out
// of the loop.
//
// A formula evaluated at every node of a grid reads some variables that
// change only once per frame (the time) or once per row. Every largest
// sub-expression that depends on nothing but the variables of one outer loop
// level, draws nothing and calls no outside resolver, and is more than a lone
// constant or variable, is computed by that level's stage program into a
// slot; the formula's own program reads the slot instead. Skipped characters
// stay in the formula's program at their place, so evaluation writes exactly
// what it wrote before, and values are bit for bit those of evaluating the
// whole formula each time (the same operations on the same operands).
#ifndef LIBS_FORMULA_LOOP_STAGES_H
#define LIBS_FORMULA_LOOP_STAGES_H

#include <memory>
#include <vector>

#include "formula.h"
#include "program.h"

namespace formula {

struct LoopStages {
  Program main;                 // what remains for every evaluation
  std::vector<Program> stages;  // one per level, outermost first; a stage with
                                // nothing to compute has empty code
  std::unique_ptr<float[]> slots;
  size_t slotCount = 0;
};

// Splits `program` for the loop levels `levels`. Returns false, leaving *out
// alone, when nothing would move (then `program` is best run as it is).
// Throws std::bad_alloc when memory runs out.
// `foldConstants` as for the program's compilation.
bool SplitLoopStages(const Program& program, const LoopLevels& levels, bool foldConstants,
                     LoopStages* out);

}  // namespace formula

#endif  // LIBS_FORMULA_LOOP_STAGES_H
