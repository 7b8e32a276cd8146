// fault_exit.h - how the player ends over a fault in a document's input.
//
// The effects report such faults to the engine, which hands them to this handler (the engine and
// the plug-ins never end the process): a formula that does not parse writes "parse error" (or
// "parser stack overflow") to the standard output and ends with status 1; memory running out
// while a formula compiles writes the formula library's text to the standard error, status 2; an
// unknown chunk in a scene file shows the loader's message in a message box captioned "Error",
// status 1.
#ifndef APPS_PLAYER_FAULT_EXIT_H
#define APPS_PLAYER_FAULT_EXIT_H

#include "vintra/fxengine.h"

namespace player {

// Ends the process over `fault` as above; does not return.
[[noreturn]] void EndOverFault(const FxeFault* fault, void* unused);

// Makes EndOverFault the engine's fault handler. Call before the first document loads.
void InstallFaultExit();

}  // namespace player
#endif  // APPS_PLAYER_FAULT_EXIT_H
