// The ending a host may choose for formula faults: the one the player has. The library itself
// never ends the process (formula.h, SetFaultReport); a host that wants this ending installs it:
//
//   formula::SetFaultReport(formula::EndProcessOverFault);
#ifndef FORMULA_PROCESS_END_H
#define FORMULA_PROCESS_END_H

#include "libs/formula/formula.h"

namespace formula {

// A FaultReport that ends the process over `failure`: writes `brief` (FaultBrief) and a line end
// after what the standard output holds so far (the skipped characters come before "parse
// error"), on the standard output with status 1, or when memory ran out on the standard error
// with status 2. Never returns.
[[noreturn]] void EndProcessOverFault(const char* text, const Failure& failure, const char* brief);

}  // namespace formula

#endif  // FORMULA_PROCESS_END_H
