// recorder.h - a test-only plug-in that records every call the engine makes.
//
// Its types (recorder.xml) cover every property type, contexts of several
// kinds, a "recvmsg" type, a type that is declared but not creatable and a
// probe whose init fails when its "fail" input is true. Each effect gets a
// serial number at construction (0, 1, ... in creation order, which is
// document order); every call is appended to a log that tests read through
// recorder_calls. Tests open the same library the engine loads, so both see
// one log.
#ifndef TESTS_ENGINE_RECORDER_RECORDER_H
#define TESTS_ENGINE_RECORDER_RECORDER_H

#include <stddef.h>
#include <stdint.h>

#include "vintra/hostservices.h"
#include "vintra/records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum RecorderWhat {
  RECORDER_CREATE = 1,
  RECORDER_PROPERTY,
  RECORDER_INIT,
  RECORDER_RENDER,
  RECORDER_POST_RENDER,
  RECORDER_START,
  RECORDER_STOP,
  RECORDER_MESSAGE,
  RECORDER_DISPOSE
};

typedef struct RecorderCall {
  int32_t what;          // RecorderWhat
  int32_t effect;        // serial number of the effect
  char type[16];         // its type name
  int32_t kind;          // property: bind kind
  uint32_t index;        // property: index
  void* record;          // property: record
  FxHostServices* host;  // init: the host record
  float time;            // render: time
  int32_t code;          // message: code
  int32_t parameter;     // message: parameter
  // A probe's inputs "f" and "v" as the effect saw them (init and render);
  // the scope's "level".
  float f;
  FxVector v;
} RecorderCall;

typedef const RecorderCall* (*RecorderCallsFn)(size_t* count);
typedef void (*RecorderResetFn)(void);
typedef int32_t (*RecorderLiveFn)(void);

// The log so far; valid until the next call into the recorder.
const RecorderCall* recorder_calls(size_t* count);
// Empties the log and restarts serial numbers at 0.
void recorder_reset(void);
// Effects constructed and not yet disposed.
int32_t recorder_live(void);

#ifdef __cplusplus
}
#endif
#endif
