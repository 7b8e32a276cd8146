// compiler.h - turns a formula text into a Program.
//
// The parser keeps its own stack (no recursion, whatever the nesting) and
// counts the entries that a table-driven LR parser of the grammar would hold
// (one for the start, one per shifted token or reduced symbol), so that it
// fails with "parser stack overflow" at exactly the nesting where that parser
// reaches 10000 entries, and with "parse error" at exactly the first token
// that cannot continue an expression.
//
// Names of the two built-in resolvers are bound at compile time (variables to
// their table entries, constants and known functions to themselves, the rest
// to 0); any other resolver is called by name at run time. The code is
// emitted through a CodeBuilder, which folds operations on constants.
#ifndef LIBS_FORMULA_COMPILER_H
#define LIBS_FORMULA_COMPILER_H

#include <string>

#include "formula.h"
#include "program.h"

namespace formula {

// Compiles `text` (NUL-terminated) for `resolver` into *program, whose text
// and resolver the caller sets; `foldConstants` false leaves operations on
// constants for evaluation time. On failure returns false, fills *failure and
// puts into *skipped the characters the scanner passed before the failure
// point (to be written as evaluation writes them). Throws std::bad_alloc when
// memory runs out.
bool Compile(const char* text, NameResolver resolver, bool foldConstants, Program* program,
             Failure* failure, std::string* skipped);

}  // namespace formula

#endif  // LIBS_FORMULA_COMPILER_H
