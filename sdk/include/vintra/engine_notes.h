// engine_notes.h - what a plug-in may tell the engine that runs it, and ask it, for messages.
//
// These go through the host-services record (vintra/hostservices.h) of the effect whose qfx*
// call runs now on this thread: the frame's exports (exports.cpp) name that record for the time
// of each call. Outside such a call (tests, tools), or with a host whose record lacks the entry,
// they do nothing or answer "".
#ifndef VINTRA_ENGINE_NOTES_H
#define VINTRA_ENGINE_NOTES_H

#include "hostservices.h"

namespace fx {

// The element whose effect code runs now, as "<document>:<line>: <type> '<name>'", or "" when
// the engine runs none. The engine's text, valid until the next call into the engine.
const char* RunningElement();

// The prefix for a message about the running element's input: RunningElement() and ": ", or ""
// outside the engine. Valid until the next call on this thread.
const char* RunningElementPrefix();

// Tells the engine why the running effect's init is about to fail; the engine's message for the
// failure ends with `why` ("out of memory ...", "FILE: why"). The text is copied.
void NoteInitFailure(const char* why);

// Whether `host` takes faults (1.2 `report`, or 1.1 `fault`, asked with no fault): true for the
// studio, false for the player, which ends the process over them, and for a null host or one
// with neither entry.
bool HostTakesFaults(FxHostServices* host);

// Reports `fault` to `host` (vintra/hostservices.h): through `report`, or for a 1.1 host through
// `fault` with the fault's message. True when the host took the fault; false when there is no
// host, no entry, or the host wanted the process ended but left that to the plug-in (a 1.1
// host): the effect then goes on without the work that failed all the same, as it never ends
// the process itself. A host that ends the process over faults (the player) does so inside.
bool ReportFault(FxHostServices* host, const FxFault& fault);

// The host record of the effect whose qfx* call runs now on this thread; null outside one.
FxHostServices* CurrentHost();

// Names `host` as the current host while it lives; scopes nest. The exports open one around
// every call into an effect; an effect need not.
class HostScope {
 public:
  explicit HostScope(FxHostServices* host);
  ~HostScope();
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
  FxHostServices* previous_;
};

}  // namespace fx
#endif  // VINTRA_ENGINE_NOTES_H
