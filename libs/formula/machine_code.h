// machine_code.h - programs translated to the processor's own code.
//
// On x86-64 a program becomes a function that computes exactly what the
// machine (Run) computes: the same operations in the same order on the same
// operands, the same library functions called, the same generator draws,
// resolver calls and writes. Values are bit for bit the machine's, except
// that a NaN result may carry another sign and payload (it is a NaN all the
// same): an operation on two NaNs keeps the one its instruction picks, and a
// sum or product may take its operands in the other order.
// Elsewhere, and where code cannot be made, programs stay with the machine.
#ifndef LIBS_FORMULA_MACHINE_CODE_H
#define LIBS_FORMULA_MACHINE_CODE_H

#include <cstddef>

#include "program.h"

namespace formula {

// A generated function; its argument is not used.
using NativeCode = float (*)(const void* unused);

// Whether this build runs on a processor it can generate code for and the
// process may map executable memory (tried once, on the first call).
bool MachineCodeAvailable();

// Code for `program`, or null when none can be made: machine code is not
// available, the program is larger or nests deeper than the generator takes
// (such programs are rare and run well enough on the machine), or memory ran
// out. Stores the code's size in *bytes. The program must stay alive and
// unchanged while the code is used (the code refers to its names and texts).
NativeCode GenerateMachineCode(const Program& program, size_t* bytes);

// Releases code made by GenerateMachineCode; null is ignored.
void ReleaseMachineCode(NativeCode code);

}  // namespace formula

#endif  // LIBS_FORMULA_MACHINE_CODE_H
