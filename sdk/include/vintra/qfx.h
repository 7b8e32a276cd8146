// qfx.h - the C interface every effect plug-in exports.
//
// The manual's first page is the example plug-in, examples/starburst-plugin/ in the source
// tree: one effect, its definition document and its CMake build against the installed kit.
//
// A plug-in is a shared object (effects/<name>.so) that exports the ten qfx*
// functions below, qfxInterfaceVersion, and optionally the three qed* editor
// functions. The engine binds them by name with dlsym. An effect is an opaque
// handle: the address of the effect object inside the plug-in. No exception
// crosses this boundary.
//
// The rules the engine and a plug-in keep, in this header and its neighbours:
//   version.h       the interface version, what a minor and a major step may change
//   qfx.h           the exports, their calling order, threads, the GL state, messages
//   records.h       the property and context records, who owns them and their texts
//   hostservices.h  the one channel from an effect back to the engine, faults
//   definitions.h   the definition document's grammar (what qfxGetInfo returns)
//
// Threads. The engine makes every qfx* call on one thread, the rendering
// thread, whose OpenGL context is current during qfxInit, qfxRender,
// qfxPostRender, qfxMessage, qfxStart, qfxStop and qfxDispose. qfxGetInfo
// may come from any thread and before any context exists. The editor (qed*)
// runs on the thread of the host window it is placed in (the studio's main
// thread), which may be another thread than the rendering thread: it touches
// the effect's records only through what the host hands over. A plug-in that
// starts threads of its own never makes OpenGL calls or host-services calls
// on them.
//
// OpenGL state. Effects draw with the fixed-function pipeline into the
// current frame buffer, inside a context effect (openglrender,
// opengltexture, q3dscene). A context sets the camera in its qfxRender, then
// saves every server attribute group (glPushAttrib of all bits) and the
// model-view matrix, runs its children, and restores both in its
// qfxPostRender. So an effect may leave enables, blend, depth, lighting,
// colour, texture-unit and other attribute state and the model-view matrix
// changed for the context to undo; but nothing is restored between sibling
// effects, so an effect sets every state it relies on and does not count on
// what an earlier sibling left. An effect leaves as it found them: the
// projection and texture matrices and the matrix mode (GL_MODELVIEW), the
// depth of every matrix stack, the client state (enabled arrays, bound
// buffers, pixel-store settings: no context saves them), the bound frame
// buffer, and the contents of objects it did not create (textures named by
// an image record are the engine's). What an effect creates (textures,
// lists, buffers) it deletes in qfxDispose, which runs with the context
// current.
//
// Ownership. The engine owns every record (records.h) and the host-services
// record; an effect points to them from qfxProperty/qfxInit until qfxDispose
// and never frees them. The effect object is the plug-in's, freed by
// qfxDispose. Texts passed into a qfx* call are valid during the call only;
// texts a plug-in returns (qfxGetInfo) are the plug-in's and live as long as
// the library is loaded.
//
// Calling order a plug-in relies on:
//   1. qfxGetInfo whenever the type list is wanted.
//   2. qfxCreate once per effect.
//   3. qfxProperty for every declared input (kind 1) and output (kind 2), for
//      this context (kind 4) and the parent context (kind 8), all before init.
//   4. qfxInit once.
//   5. Per frame qfxRender; for a context, qfxRender before its children and
//      qfxPostRender after them.
//   6. qfxMessage at any time after qfxInit.
//   7. qfxDispose last.
#ifndef VINTRA_QFX_H
#define VINTRA_QFX_H

#include <stdint.h>

#include "hostservices.h"
#include "records.h"
#include "version.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QfxEffect QfxEffect;  // opaque effect handle
typedef struct QedEditor QedEditor;  // opaque editor handle

// What qfxProperty binds.
enum FxBindKind {
  FX_BIND_INPUT = 1,
  FX_BIND_OUTPUT = 2,
  FX_BIND_THIS_CONTEXT = 4,
  FX_BIND_PARENT_CONTEXT = 8
};

// Messages the engine sends to effects declared with options "recvmsg". The
// codes are grouped by who sends them: 256..263 the player's input (only the
// three below are used; 259..263 are kept for more mouse buttons and keys),
// 264..271 the studio and the commands a host forwards (264 and 265 are used;
// 266..271 are kept). A code below 256 or in a kept gap is never sent by this
// engine; an effect ignores codes it does not know, as later minor versions
// may send new ones from the kept ranges.
enum FxMessageCode {
  // The mouse, from the player's window. The parameter is the pointer's
  // position in window pixels from the lower left corner (as OpenGL counts
  // them), packed by FX_MOUSE_POSITION; for FX_MESSAGE_MOUSE_MOVE it is
  // FX_MOUSE_OUTSIDE when the pointer left the window.
  FX_MESSAGE_MOUSE_MOVE = 256,
  FX_MESSAGE_MOUSE_LEFT_DOWN = 257,   // the left button went down
  FX_MESSAGE_MOUSE_RIGHT_DOWN = 258,  // the right button went down
  // The studio's "write back": a spline effect writes the keys edited in its
  // curve editor back to its key text input. The parameter is 0.
  FX_MESSAGE_SPLINE_WRITE_BACK = 264,
  // Stop playing (the host's stop-streams command, fxe_stop_streams): a
  // sound or video stream stops, and the next render starts it over. The
  // parameter is 0.
  FX_MESSAGE_STOP_STREAM = 265
};

// How far back an effect's picture or outputs depend on the frames drawn before it: the kinds of
// a definition's `state` attribute (vintra/definitions.h). A renderer that starts a range of
// frames mid-demo replays the frames these reach back to before the first one it keeps.
enum FxStateKind {
  FX_STATE_NONE = 0,       // a function of its time and inputs alone
  FX_STATE_SECONDS = 1,    // only the renders of the last `amount` seconds count
  FX_STATE_FRAMES = 2,     // only the last `amount` renders count
  FX_STATE_UNBOUNDED = 3,  // every render since the element became active counts
  FX_STATE_GLOBAL = 4,     // unbounded, and what it changes outlives it (clocks, shared state)
  FX_STATE_PICTURE = 5,    // draws over the previous frame's picture
  FX_STATE_CLEARS = 6,     // replaces the whole picture: earlier frames no longer show
  FX_STATE_CLOCKS = 7      // unbounded, and the named clocks (not "main") it changes outlive it
};

typedef struct FxStateReach {
  int32_t kind;   // an FxStateKind
  double amount;  // seconds (FX_STATE_SECONDS) or renders (FX_STATE_FRAMES); else 0
  // FX_STATE_CLOCKS: the names of the clocks it changes, separated by blanks (null: any named
  // clock). The effect's text, read during the qfxStateReach call only.
  const char* clocks;
} FxStateReach;

// Mouse message parameters: x in the low 16 bits, y in the high 16 bits,
// each 0..32767.
#define FX_MOUSE_POSITION(x, y) ((int32_t)(((uint32_t)(y) << 16) | ((uint32_t)(x)&0xffffu)))
#define FX_MOUSE_X(parameter) ((int32_t)((uint32_t)(parameter)&0xffffu))
#define FX_MOUSE_Y(parameter) ((int32_t)(((uint32_t)(parameter) >> 16) & 0x7fffu))
#define FX_MOUSE_OUTSIDE (-1)

// The interface version the plug-in was built for, packed as
// VINTRA_PLUGIN_INTERFACE_PACK(major, minor) (vintra/version.h). Optional for
// the engine: a plug-in without it is taken as built for 1.0. The engine
// refuses a plug-in of another major version. Any thread, any time.
uint32_t qfxInterfaceVersion(void);

// The library's definition document: NUL-terminated XML text with CR LF line
// ends, owned by the library. Null only when the library has none.
const char* qfxGetInfo(void);

// A new effect of the named type, or null for a type this library cannot
// create (or when memory runs out). Release it with qfxDispose.
QfxEffect* qfxCreate(const char* type);

// Initialises the effect after all its records are bound; writes
// "mainfxDLL: about to call init" to the debug channel first (vintra/debug.h). Returns nonzero
// on success, 0 when the effect could not initialise.
int32_t qfxInit(QfxEffect* effect, FxHostServices* host);

// Binds a record: kind is an FxBindKind (others are ignored); index is the
// input or output number. The record stays the engine's. The result carries
// no meaning.
int32_t qfxProperty(QfxEffect* effect, int32_t kind, uint32_t index, void* record);

// Renders the effect at `time` seconds of its clock; `unused` is ignored.
// Returns 1 when it drew or computed, 0 when it had nothing to work on.
int32_t qfxRender(QfxEffect* effect, float time, int32_t unused);

int32_t qfxStart(QfxEffect* effect);  // the element became active
int32_t qfxStop(QfxEffect* effect);   // the element stopped being active

// Destroys the effect and frees it; never the records bound to it. A null
// handle is ignored.
void qfxDispose(QfxEffect* effect);

// Delivers an FxMessageCode with its parameter. No agreed result.
int32_t qfxMessage(QfxEffect* effect, int32_t code, int32_t parameter);

// Called on a context after its children rendered. No meaningful result.
int32_t qfxPostRender(QfxEffect* effect);

// Optional: refines, for this effect after its init, the reach its type declares. `reach` holds
// the declared reach on entry (an "input:NAME" declaration already read as seconds); the effect
// may overwrite it. Returns 1 when it wrote `reach`, 0 to keep the declaration. A plug-in whose
// reach depends on its values (a feedback buffer that a property turns on, a context that
// clears or not) exports it; the rendering thread calls it, with no GL work expected.
int32_t qfxStateReach(QfxEffect* effect, FxStateReach* reach);

// Editor exports (mainfx and morefx only).
// qedCreate opens a curve editor for a spline effect of this library inside the
// host container (a GtkContainer*); null for other types.
QedEditor* qedCreate(void* hostWindow, const char* type, QfxEffect* effect);
int32_t qedDispose(QedEditor* editor);                // closes and frees the editor; returns 1
int32_t qedMessage(int32_t a, int32_t b, int32_t c);  // returns 0

// Pointer types of the exports, for the engine's dlsym bindings.
typedef uint32_t (*QfxInterfaceVersionFn)(void);
typedef const char* (*QfxGetInfoFn)(void);
typedef QfxEffect* (*QfxCreateFn)(const char*);
typedef int32_t (*QfxInitFn)(QfxEffect*, FxHostServices*);
typedef int32_t (*QfxPropertyFn)(QfxEffect*, int32_t, uint32_t, void*);
typedef int32_t (*QfxRenderFn)(QfxEffect*, float, int32_t);
typedef int32_t (*QfxStartFn)(QfxEffect*);
typedef int32_t (*QfxStopFn)(QfxEffect*);
typedef void (*QfxDisposeFn)(QfxEffect*);
typedef int32_t (*QfxMessageFn)(QfxEffect*, int32_t, int32_t);
typedef int32_t (*QfxPostRenderFn)(QfxEffect*);
typedef int32_t (*QfxStateReachFn)(QfxEffect*, FxStateReach*);
typedef QedEditor* (*QedCreateFn)(void*, const char*, QfxEffect*);
typedef int32_t (*QedDisposeFn)(QedEditor*);
typedef int32_t (*QedMessageFn)(int32_t, int32_t, int32_t);

// The exports of one plug-in, as a host binds them.
typedef struct QfxExports {
  QfxGetInfoFn getInfo;
  QfxCreateFn create;
  QfxInitFn init;
  QfxPropertyFn property;
  QfxRenderFn render;
  QfxStartFn start;
  QfxStopFn stop;
  QfxDisposeFn dispose;
  QfxMessageFn message;
  QfxPostRenderFn postRender;
  QedCreateFn edCreate;                    // null in a plug-in without an editor
  QedDisposeFn edDispose;                  // null in a plug-in without an editor
  QedMessageFn edMessage;                  // null in a plug-in without an editor
  QfxInterfaceVersionFn interfaceVersion;  // null in a plug-in built for 1.0
  QfxStateReachFn stateReach;              // null in a plug-in that does not refine its reach
} QfxExports;

#ifdef __cplusplus
}  // extern "C"

// Binds every export of `exports` by name through `lookup(name)` (for example
// dlsym on the library's handle). Returns the name of the first of the ten
// qfx* exports that is missing, or null when all are there; the three editor
// exports, qfxInterfaceVersion and qfxStateReach may be missing and are then null.
template <typename Lookup>
inline const char* qfxBindExports(QfxExports& exports, Lookup lookup) {
  struct Entry {
    const char* name;
    void** slot;
    bool required;
  };
  const Entry entries[] = {
      {"qfxGetInfo", reinterpret_cast<void**>(&exports.getInfo), true},
      {"qfxCreate", reinterpret_cast<void**>(&exports.create), true},
      {"qfxInit", reinterpret_cast<void**>(&exports.init), true},
      {"qfxProperty", reinterpret_cast<void**>(&exports.property), true},
      {"qfxRender", reinterpret_cast<void**>(&exports.render), true},
      {"qfxStart", reinterpret_cast<void**>(&exports.start), true},
      {"qfxStop", reinterpret_cast<void**>(&exports.stop), true},
      {"qfxDispose", reinterpret_cast<void**>(&exports.dispose), true},
      {"qfxMessage", reinterpret_cast<void**>(&exports.message), true},
      {"qfxPostRender", reinterpret_cast<void**>(&exports.postRender), true},
      {"qedCreate", reinterpret_cast<void**>(&exports.edCreate), false},
      {"qedDispose", reinterpret_cast<void**>(&exports.edDispose), false},
      {"qedMessage", reinterpret_cast<void**>(&exports.edMessage), false},
      {"qfxInterfaceVersion", reinterpret_cast<void**>(&exports.interfaceVersion), false},
      {"qfxStateReach", reinterpret_cast<void**>(&exports.stateReach), false},
  };
  const char* missing = nullptr;
  for (const Entry& e : entries) {
    *e.slot = lookup(e.name);
    if (!*e.slot && e.required && !missing) missing = e.name;
  }
  return missing;
}
#endif
#endif  // VINTRA_QFX_H
