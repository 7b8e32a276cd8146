// frame_watchdog.h - ends a player run whose shader does not finish a frame in time.
//
// A shader that loops forever blocks the rendering thread inside the driver, where no call of
// ours can return; only another thread can act. A pass arms the watchdog before it draws and
// disarms it once the driver has finished (glFinish). When `ending` is set (the player, whose
// host does not take faults), a pass still running at its deadline makes the watchdog write
// "<what>: the shader did not finish a frame within N s; ending the run" on standard error and
// end the process with status 1: the one place a plug-in ends the process, since the thread the
// engine would end it from is stuck. Otherwise (the studio) it writes the same words once,
// ending with "still running", and waits. Thread-safe.
#ifndef PLUGINS_SHADERFX_COMMON_FRAME_WATCHDOG_H
#define PLUGINS_SHADERFX_COMMON_FRAME_WATCHDOG_H

#include <string>

namespace shaderfx {

// Arms the one watchdog of the plug-in for `seconds` (above 0) on behalf of `what` (the shader
// file and the element).
void ArmWatchdog(const std::string& what, double seconds, bool ending);
void DisarmWatchdog();

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_COMMON_FRAME_WATCHDOG_H
