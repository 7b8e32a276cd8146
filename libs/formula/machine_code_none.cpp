// Processors the code generator does not know: every program stays with the
// machine.
#include "machine_code.h"

namespace formula {

bool MachineCodeAvailable() { return false; }

NativeCode GenerateMachineCode(const Program&, size_t*) { return nullptr; }

void ReleaseMachineCode(NativeCode) {}

}  // namespace formula
