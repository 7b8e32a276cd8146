// hostservices.h - the engine's record handed to every effect's init.
//
// This record is the one channel from a plug-in to the engine that runs it: effects call back
// into the engine only through these entries (a plug-in never looks the engine's functions up
// by name). Each entry takes the record itself first, so that one engine can run several
// documents, each with its own record. Entries marked "engine's" are never called by effects.
//
// Growing the record: entries are only ever appended (a static_assert below pins every offset),
// each with the interface version that added it (vintra/version.h). The record lives as long as
// the document it serves; the engine fills it and a plug-in never writes to it. An entry a host
// does not provide is null, in a record of at least the length of the interface version the
// host speaks: a plug-in checks every entry added after 1.0 for null before calling it, and goes
// on without it (the frame's fx::RunningElement and fx::NoteInitFailure do that for you).
//
// Texts handed to an entry are read during the call only; the engine copies what it keeps.
// Texts an entry returns are the engine's, valid until the next call into the engine.
// An effect calls the entries on the rendering thread only, from inside one of its qfx* calls
// (never from a thread of its own or from the editor).
#ifndef VINTRA_HOSTSERVICES_H
#define VINTRA_HOSTSERVICES_H

#include <stddef.h>
#include <stdint.h>

#include "records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FxHostServices FxHostServices;

// The faults in an effect's input that the player ends the process over (host services
// `report`). The player writes the fault's `brief` and ends with the status given here.
enum FxFaultKind {
  // A formula text that does not parse, or nests too deep: `brief` is "parse error" or "parser
  // stack overflow", written to the standard output; status 1.
  FX_FAULT_FORMULA = 1,
  // Memory ran out while compiling a formula: `brief` is the formula library's text ("out of
  // dynamic memory in yy_create_buffer()", "fatal error - scanner input buffer overflow"),
  // written to the standard error; status 2.
  FX_FAULT_OUT_OF_MEMORY = 2,
  // A scene file with a chunk the loader does not know: `brief` is the loader's message, shown
  // in a message box titled "Error"; status 1.
  FX_FAULT_SCENE_CHUNK = 3
};

// One fault, as an effect reports it. Both texts are the effect's, read during the call only.
typedef struct FxFault {
  int32_t kind;         // an FxFaultKind; the host treats an unknown kind as FX_FAULT_FORMULA
  const char* message;  // what, for a load error: "formula 'sin(t' does not parse: ..."; the engine
                        // adds the element
  const char* brief;    // what a process that ends over the fault states, as above
} FxFault;

struct FxHostServices {
  void* engine;  // engine's: the document this record serves

  // Time in seconds of the named clock ("main" is the player's clock);
  // 0 for an unknown name.
  float (*getTime)(FxHostServices* host, const char* clock);

  // Sets the named clock to `seconds`. The result carries no meaning.
  float (*setTime)(FxHostServices* host, const char* clock, float seconds);

  void* reserved3;  // engine's

  // Sets the named clock's tempo (1 = real time). The result carries no meaning.
  float (*setTempo)(FxHostServices* host, const char* clock, float tempo);

  void* reserved5;  // engine's

  // Sets a property from its text form, written as in a "default" attribute of
  // the definition document. The record keeps its own copy of any text.
  // Returns 1 on success, 0 when the text does not fit the property's type or
  // the record is not one of this engine's.
  int (*setPropertyText)(FxHostServices* host, FxPropertyRecord* record, const char* text);

  // Since 1.1. A fault in the effect's input that ends the process in the player: a formula
  // that does not parse, an unknown chunk in a scene file. Superseded by `report`, which says
  // what the player needs to end the process itself; a plug-in calls `fault` only when `report`
  // is null. `message` says what ("formula 'sin(t' does not parse: ..."); the engine adds which
  // element. Returns 1 when the host takes the fault: the effect drops the work that failed (a
  // formula gives 0, a scene stays empty) and goes on, and the engine reports the fault (as a
  // load error when it comes from an init). Returns 0 when the process is to end (a host that
  // predates `report`). A null `message` only asks which of the two the host does.
  int (*fault)(FxHostServices* host, const char* message);

  // Since 1.2. The element whose effect code runs now, as "<document>:<line>: <type> '<name>'",
  // or "" when the engine runs none. The text is the engine's, valid until the next call into
  // the engine. Never null when the entry is there.
  const char* (*runningElement)(FxHostServices* host);

  // Since 1.2. Tells the engine why the effect whose init runs now is about to fail; the
  // engine's message for the failure ends with `why` ("out of memory ...", "FILE: why"). Only
  // the first note of an init counts; outside an init it is ignored. `why` is copied.
  void (*noteInitFailure)(FxHostServices* host, const char* why);

  // Since 1.2. Reports a fault in the effect's input (FxFault). The host decides what follows:
  // the player ends the process over it (the entry then does not return: it prints the fault's
  // `brief` and exits with the status FxFaultKind gives); the studio takes it, and the engine
  // reports it as a load error (from an init) or switches the element off (while drawing).
  // Returns 1 when the host took the fault: the effect drops the work that failed (a formula
  // gives 0, a scene stays empty) and goes on. A null `fault` only asks whether the host takes
  // faults as load errors (1: the effect then checks its input at init, so that a bad formula
  // fails the load) or not (0: the player). The effect never ends the process itself, whatever
  // the answer.
  int (*report)(FxHostServices* host, const FxFault* fault);

  // Since 1.3. The music as the stream players play it at this frame: the last `frames` frames
  // of the sound layer's mix (44100 a second), left and right averaged, -1..1, oldest first,
  // written to `samples` (frames floats; frames before the mix began are 0). The mix moves on
  // with the frames drawn, so a run at a fixed frame rate (--fps) gets the same samples for the
  // same frame. At most FX_RECENT_SOUND_FRAMES frames; a larger count is cut to that. Returns
  // the frames written: 0 when the host has no sound (then `samples` is untouched), or for a
  // null `samples` or a count below 1.
  int32_t (*recentSound)(FxHostServices* host, float* samples, int32_t frames);
};

// The most frames `recentSound` gives.
#define FX_RECENT_SOUND_FRAMES 2048

#ifdef __cplusplus
}  // extern "C"
// Pinned for 64-bit hosts (see records.h); the web build links its plug-ins in.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(FxHostServices, getTime) == 8);
static_assert(offsetof(FxHostServices, setTime) == 16);
static_assert(offsetof(FxHostServices, setTempo) == 32);
static_assert(offsetof(FxHostServices, setPropertyText) == 48);
static_assert(offsetof(FxHostServices, fault) == 56);
static_assert(offsetof(FxHostServices, runningElement) == 64);
static_assert(offsetof(FxHostServices, noteInitFailure) == 72);
static_assert(offsetof(FxHostServices, report) == 80);
static_assert(offsetof(FxHostServices, recentSound) == 88);
static_assert(offsetof(FxFault, message) == 8 && offsetof(FxFault, brief) == 16 &&
              sizeof(FxFault) == 24);
#endif
#endif
#endif  // VINTRA_HOSTSERVICES_H
