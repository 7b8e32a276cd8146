// hostservices.h - the engine's record handed to every effect's init.
//
// Effects call back into the engine only through these entries. Each entry
// takes the record itself first, so that one engine can run several documents,
// each with its own record. Entries marked "engine's" are never called by
// effects.
#ifndef VINTRA_HOSTSERVICES_H
#define VINTRA_HOSTSERVICES_H

#include <stddef.h>

#include "records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FxHostServices FxHostServices;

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

  // A fault in the effect's input that ends the process unless the host takes
  // it: a formula that does not parse, an unknown chunk in a scene file.
  // `message` says what ("formula 'sin(t' does not parse: ..."); the engine
  // adds which element. Returns 1 when the host takes the fault: the effect
  // then does not end the process, drops the work that failed (a formula gives
  // 0, a scene stays empty) and goes on, and the engine reports the fault (as a
  // load error when it comes from an init). Returns 0 when the process is to
  // end as described (the player does that). A null `message` only asks which
  // of the two the host does. The entry may be null in hosts that predate it:
  // treat that as 0.
  int (*fault)(FxHostServices* host, const char* message);
};

#ifdef __cplusplus
}  // extern "C"
static_assert(offsetof(FxHostServices, getTime) == 8);
static_assert(offsetof(FxHostServices, setTime) == 16);
static_assert(offsetof(FxHostServices, setTempo) == 32);
static_assert(offsetof(FxHostServices, setPropertyText) == 48);
static_assert(offsetof(FxHostServices, fault) == 56);
#endif
#endif  // VINTRA_HOSTSERVICES_H
