// fxengine.h - the effect engine's public C interface, for hosts: plug-in sets, demo documents,
// clocks. Installed as <vintra/fxengine.h> with the plug-in kit; programs link libfxengine.so.
// Plug-ins never call these functions: an effect reaches the engine only through the
// host-services record handed to its init (vintra/hostservices.h).
//
// Sections:
//   1. Plug-in sets
//   2. Documents
//   3. Drawing, clocks and commands
//   4. Failures
//   5. Authoring: documents from text, values and times changed while they
//      run, the catalogue of types
//
// The engine loads every effect plug-in of a directory, reads a demo document
// (XML, see docs/authoring.md), creates one effect per element through
// the plug-in that declares its type, owns every property record, and drives
// the effects each frame. Files (documents, images, resources) are read through
// libviolib, so they may come from the archive. All calls are made on one
// thread, the one whose OpenGL context is current while documents load and
// frames draw. No exception crosses this interface.
//
// Texts the engine hands out. One rule for every error text (fxe_last_error,
// fxe_document_fault; the host services' runningElement for plug-ins) and
// every other text a call returns: it is the engine's, and valid until the
// next fxe_* call (on any set or document) unless its description says it
// lives longer (texts "owned by the set" live until fxe_unload_plugins,
// "owned by the document" until fxe_unload_document). Copy what you keep. Texts handed to the
// engine are read during the call only; the engine copies what it keeps.
#ifndef VINTRA_FXENGINE_H
#define VINTRA_FXENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FxePluginSet FxePluginSet;
typedef struct FxeDocument FxeDocument;

// ---------------------------------------------------------------------------
// 1. Plug-in sets
// ---------------------------------------------------------------------------

// Loads every "*.so" in `directory`, binds its exports and reads its
// definition document. Returns the set, or null when the directory is missing,
// a library does not load or lacks an export, was built for another major
// version of the plug-in interface (vintra/version.h: "PATH: built for plug-in
// interface 2.x, this engine speaks 1.3"), or a document does not parse;
// fxe_last_error() then names the file and the reason. A library without
// qfxInterfaceVersion is taken as built for 1.0. Free with
// fxe_unload_plugins after every document made from it is unloaded.
FxePluginSet* fxe_load_plugins(const char* directory);

// The same over several directories, searched in the given order like a search path: a library
// file name ("mainfx.so") that an earlier directory has hides the same name in later ones, so a
// directory of its own can replace an installed plug-in or add new ones. A type declared by two
// different libraries is refused as within one directory. Returns null when `count` < 1, any
// directory is null or missing, or any library fails as above; fxe_last_error() names it.
FxePluginSet* fxe_load_plugin_dirs(const char* const* directories, int count);

// Closes the libraries. Null is ignored.
void fxe_unload_plugins(FxePluginSet* plugins);

// ---------------------------------------------------------------------------
// 2. Documents
// ---------------------------------------------------------------------------

// Reads the document `path` through the file library, checks it against the
// set's definitions, creates, binds and initialises every effect in document
// order. Needs the OpenGL context current (images become textures). Returns
// the document with all clocks at 0, or null with fxe_last_error() naming the
// document, the line and what is wrong ("demo.qap:12: unknown effect type
// 'ovl'"); nothing is left loaded then.
FxeDocument* fxe_load_document(const char* path, FxePluginSet* plugins);

// What a document may hold, checked by size before a file is read (or
// unpacked from the archive): a document of more than FXE_DOCUMENT_MAX_BYTES,
// or a resource file of more than FXE_RESOURCE_MAX_BYTES, stops the load with a
// message naming the file. Image files have the file library's own limits.
enum { FXE_DOCUMENT_MAX_BYTES = 64 * 1024 * 1024, FXE_RESOURCE_MAX_BYTES = 512 * 1024 * 1024 };

// Disposes every effect through its library and frees every record and
// texture the document made. Null is ignored.
void fxe_unload_document(FxeDocument* document);

// Saves the document with the state its effects write back (the spline
// effects' edited keys, interpolation type and loop mode). Sends message 264
// to every initialised effect (effects that do not write back ignore it),
// then writes the document's source to `path` (null or "": the path it was
// loaded from) with only the input values that changed in place of the old
// ones: a set's value attribute or text is replaced, a missing set is added
// as the element's first child. Everything else of the source (order,
// comments, other attributes, blank space) is kept as it was. The file is
// written to a temporary file beside `path` and renamed over it, so a failed
// save leaves the old file untouched; values not saved are saved by the next
// successful call. Later saves start from the saved text.
// Returns 1, or 0 with fxe_last_error() naming the file and the reason.
int fxe_save_document(FxeDocument* document, const char* path);

// The elements of a loaded document, for tools that show and edit it.
struct QfxEffect;
struct QedEditor;
typedef struct FxeElement {
  const char* type;          // the element's type ("oval"); valid until the next engine call
  const char* name;          // its name, "" when unnamed; valid until the next engine call
  int depth;                 // 0 for a top-level element, 1 inside one context, ...
  int line;                  // its line in the document
  int context;               // 1 for a context, 0 for an effect
  float start, end;          // seconds on its clock; end is +infinity when open
  const char* clock;         // its clock's name ("main"); owned by the document
  struct QfxEffect* effect;  // its effect, owned by the document
  // The editor exports of the effect's plug-in (qedCreate, qedDispose), null when it has none.
  struct QedEditor* (*editorCreate)(void* hostContainer, const char* type,
                                    struct QfxEffect* effect);
  int32_t (*editorDispose)(struct QedEditor* editor);
} FxeElement;

// How long a document plays when its root gives no `length` (<demo length="30">): seconds.
#define FXE_DEFAULT_LENGTH 180.0

// The seconds the document plays before a player ends it: the root's `length`, or
// FXE_DEFAULT_LENGTH when it gives none; 0 for null. The loader refused any length that is not a
// number above 0, so the result is finite and above 0 for a loaded document.
double fxe_document_length(FxeDocument* document);

// The number of elements (contexts and effects) of the document; 0 for null.
int fxe_element_count(FxeDocument* document);

// Fills `element` with the element `index` (document order, from 0). Returns 1, or 0 for a null
// document or element or an index out of range.
int fxe_element(FxeDocument* document, int index, FxeElement* element);

// How far back element `index`'s picture or outputs depend on the frames drawn before: the
// reach its type declares (the definition's `state` attribute, vintra/definitions.h), an
// "input:NAME" declaration read from the input's value now (a sourced input, or a value that is
// not a finite number of 0 or more, counts as unbounded), then refined by the effect's
// qfxStateReach when its plug-in exports one. Call after the load. *kind gets an FxStateKind
// number (vintra/qfx.h: 0 none, 1 seconds, 2 frames, 3 unbounded, 4 global, 5 picture,
// 6 clears, 7 clocks), *amount the seconds or frames of kinds 1 and 2 (else 0), and *clocks (when
// `clocks` is not null) for kind 7 the names of the clocks it changes separated by blanks, "" for
// any named clock (valid until the next engine call). Returns 1, or 0 for a null document or
// pointer or an index out of range.
int fxe_element_state(FxeDocument* document, int index, int* kind, double* amount,
                      const char** clocks);

// Steps the chosen elements through one frame without drawing the others: like fxe_draw, but
// only the elements whose `chosen` entry is nonzero (document order, `count` entries), and the
// elements they take values from (found through their sources), start, stop and render; the
// others are neither rendered nor started nor stopped, and their contexts set up nothing, so what
// reaches the frame buffer is not a picture to keep. For replaying the state of elements whose
// state does not depend on the picture before a range of frames. Null is ignored; entries past
// `count` count as not chosen.
void fxe_step_elements(FxeDocument* document, const unsigned char* chosen, int count);

// Stops every stream player of the document (message 265, as when the "main" clock goes back):
// the music falls silent, and the next draw starts each player again at its time. For hosts that
// pause the clock. Null is ignored.
void fxe_stop_streams(FxeDocument* document);

// ---------------------------------------------------------------------------
// 3. Drawing, clocks and commands
// ---------------------------------------------------------------------------

// Draws one frame into the current OpenGL context: walks the tree in document
// order, rendering each active element at its clock's time less its start.
void fxe_draw(FxeDocument* document);

// A player's step of `seconds` (also backwards): every clock, "main" included,
// moves by `seconds` times its tempo (1 unless the document or an effect set
// it), in double precision, so that a host stepping by the differences of its
// shown times keeps "main" exactly on them at tempo 1. A step that takes
// "main" back stops streams. Null documents and steps that are not finite are
// ignored.
void fxe_advance(FxeDocument* document, double seconds);

// The time in seconds of the named clock, or 0 for an unknown name.
float fxe_clock_time(FxeDocument* document, const char* clock);

// The same in the double precision the engine keeps clocks in, for hosts that
// set clocks absolutely (fxe_set_clock_time). 0 for an unknown name or a null
// document.
double fxe_clock_seconds(FxeDocument* document, const char* clock);

// Sets the named clock to `seconds`, kept in double precision, so that a host
// can place frame k of a capture at exactly start + k / fps however long the
// demo. Setting "main" moves the named clocks by the same number of seconds
// times their tempo, as FXE_COMMAND_SET_TIME does (going back stops streams).
// Effects still receive their times as float. Returns 1, or 0 for a null
// document, an unknown clock or a value that is not finite.
int fxe_set_clock_time(FxeDocument* document, const char* clock, double seconds);

// Delivers a command. FXE_COMMAND_SET_TIME with a number text sets the "main"
// clock to that many seconds (the player sends "0" to restart the demo).
// Returns 1 when the command was understood, 0 otherwise.
enum { FXE_COMMAND_SET_TIME = 3 };
int fxe_command(FxeDocument* document, int command, const char* text);

// Delivers a mouse event from the window the document is drawn into, as a
// message to every active element whose type is declared with options
// "recvmsg" (an "interactive" effect runs its mouse-event handlers when the
// pointer enters or leaves its rectangle or a button goes down inside it).
// x and y are the pointer's position in pixels of the GL drawable, from its
// lower left corner, as OpenGL's window coordinates count; they are clamped
// to 0..32767. FXE_MOUSE_LEAVE ignores them: the pointer left the window.
// Returns 1, or 0 for a null document or an unknown event (fxe_last_error
// says which).
enum {
  FXE_MOUSE_MOVE = 0,       // the pointer moved (or entered the window) to (x, y)
  FXE_MOUSE_LEAVE = 1,      // the pointer left the window
  FXE_MOUSE_LEFT_DOWN = 2,  // the left button went down at (x, y)
  FXE_MOUSE_RIGHT_DOWN = 3  // the right button went down at (x, y)
};
int fxe_mouse(FxeDocument* document, int event, int x, int y);

// ---------------------------------------------------------------------------
// 4. Failures
// ---------------------------------------------------------------------------

// The text of the last failure of any call above; "" when there was none.
// Valid until the next engine call (the rule above).
const char* fxe_last_error(void);

// Faults in a document's input that the player ends the process over: a
// formula that does not parse ("parse error" on the standard output, status
// 1), memory running out while a formula compiles (the formula library's text
// on the standard error, status 2), an unknown chunk in a scene file (a
// message box, status 1). Effects report them to the engine (host services
// `report`); the engine never ends the process, the host decides:
//   - FXE_FAULTS_END_PROCESS (the default): formulas are not checked at init,
//     so a typo shows when the formula is first evaluated, as it always did.
//     The engine hands each fault to the handler set by
//     fxe_set_fault_handler, on the rendering thread, from inside the
//     effect's call. The player's handler writes the fault's brief text and
//     ends the process with the kind's status. Without a handler, or when it
//     returns, the engine takes the fault as below.
//   - FXE_FAULTS_REPORTED (the studio): formulas are checked at init, and
//     the engine takes every fault. One met while a document loads fails the
//     load like any other load error, "<document>:<line>: <type> '<name>':
//     <what>" in fxe_last_error(); one met while drawing (a formula text that
//     an effect changed at run time) switches that element off (it and what
//     is nested in it are skipped from then on) and is kept for
//     fxe_document_fault.
// Both settings are process-wide.

// Sets the mode; returns the previous one. An unknown value changes nothing.
enum { FXE_FAULTS_END_PROCESS = 0, FXE_FAULTS_REPORTED = 1 };
int fxe_set_fault_mode(int mode);

// The kinds of fault, with what the player does over each (the values of
// FxFaultKind in vintra/hostservices.h).
enum {
  FXE_FAULT_FORMULA =
      1,  // write `brief` ("parse error", "parser stack overflow") to stdout; status 1
  FXE_FAULT_OUT_OF_MEMORY = 2,  // write `brief` to stderr; status 2
  FXE_FAULT_SCENE_CHUNK = 3     // show `brief` in a message box titled "Error"; status 1
};

// One fault as the engine hands it to the host's handler; its texts are valid during that call
// only.
typedef struct FxeFault {
  int kind;             // FXE_FAULT_*
  const char* message;  // "<document>:<line>: <type> '<name>': <what>", for a log or a load error
  const char* element;  // "<document>:<line>: <type> '<name>'", "" when no element was running
  const char* brief;    // what a process that ends over the fault states (see the kinds)
} FxeFault;

// Called with each fault while the mode is FXE_FAULTS_END_PROCESS; `data` is
// what fxe_set_fault_handler was given. It may end the process; when it
// returns, the engine takes the fault as under FXE_FAULTS_REPORTED. It must
// not call the engine.
typedef void (*FxeFaultHandler)(const FxeFault* fault, void* data);

// Sets the handler (null: none, the start) and its `data`, replacing any
// earlier one.
void fxe_set_fault_handler(FxeFaultHandler handler, void* data);

// The first fault the engine took while drawing the document, in the form
// above; "" when there was none or for null. Valid until the next engine call
// (the rule above).
const char* fxe_document_fault(FxeDocument* document);

// The music for effects that show it (host services `recentSound`, vintra/hostservices.h): the
// host's sound layer writes its last `frames` frames of mix, left and right averaged, -1..1,
// oldest first, into `samples` and returns the frames written (0: no sound). Called on the
// rendering thread from inside fxe_draw; it must not call the engine.
typedef int (*FxeSoundTap)(float* samples, int frames, void* data);

// Sets the tap (null: none, the start; effects then get no sound) and its `data` for every
// document, replacing any earlier one.
void fxe_set_sound_tap(FxeSoundTap tap, void* data);

// ---------------------------------------------------------------------------
// 5. Authoring
// ---------------------------------------------------------------------------
//
// For tools that edit a document while it runs (the studio). Elements are
// numbered as fxe_element numbers them. A tool that keeps the document's text
// itself loads it with fxe_load_document_text, changes values and times of the
// running document in place (fxe_set_input_text, fxe_set_element_timing),
// checks a changed text before it loads it (fxe_check_document_text), and
// saves through fxe_save_document after handing its text over
// (fxe_set_document_source).

// Loads a document from `size` bytes of text, as fxe_load_document loads a
// file: `name` names it in messages and is the path fxe_save_document writes
// when given none. Returns the document, or null with fxe_last_error().
FxeDocument* fxe_load_document_text(const char* name, const char* text, size_t size,
                                    FxePluginSet* plugins);

// Checks a document text against the set's definitions as a load does (XML,
// types, placement, names, clocks, properties, value texts, sources and their
// types) without reading files or running plug-in code. Returns 1, or 0 with
// the message a load would give in fxe_last_error().
int fxe_check_document_text(const char* name, const char* text, size_t size, FxePluginSet* plugins);

// The text fxe_save_document starts from: as loaded, as last saved or as last
// handed over. Stores its length in *size when size is not null. Owned by the
// document; valid until the next call that changes it. "" for null.
const char* fxe_document_source(FxeDocument* document, size_t* size);

// Hands over the text fxe_save_document is to start from, for a host that
// edits the text itself: it must be a document whose elements are the loaded
// document's, of the same types in the same order (checked against the
// definitions and by the types of its elements). Values set with
// fxe_set_input_text are taken to be in it. Returns 1, or 0 with
// fxe_last_error() (the document's text is unchanged then).
int fxe_set_document_source(FxeDocument* document, const char* text, size_t size);

// Sets an input of the running document from its text form, in place, as a
// `set` of the document gives it (numbers, colours, enum names, texts, image
// and resource file names, which are read now): the effect sees it at its
// next render, and fxe_save_document writes it. Only inputs the effect reads
// at every render ("runtime") can change in place; an "init" input needs the
// document loaded again. Returns 1, or 0 with fxe_last_error() for a null
// document, an unknown element or property, an output, an init input, an
// input taken from a source, or a text that does not fit ("doc.qap:12: oval
// 'ball': property 'width': 'wide' is not a number").
int fxe_set_input_text(FxeDocument* document, int element, const char* property, const char* text);

// The text form of an input's current value, as fxe_save_document writes it;
// for image, resource and pointer inputs "". Null with fxe_last_error() for an
// unknown element or input. Valid until the next engine call.
const char* fxe_input_text(FxeDocument* document, int element, const char* property);

// Sends message 264 (write back) to one element's effect, or to every
// initialised effect for element -1, as fxe_save_document does before it
// writes: the spline effects put their edited keys, type and loop mode into
// their inputs (read them with fxe_input_text). Returns 1, or 0 for a null
// document or an unknown element.
int fxe_write_back(FxeDocument* document, int element);

// Moves an element in time: `start` and `end` in seconds on its clock (end
// +infinity: open), effective at the next draw. Returns 1, or 0 with
// fxe_last_error() for an unknown element, a time that is not a number or an
// end that is not after the start.
int fxe_set_element_timing(FxeDocument* document, int element, float start, float end);

// The types a plug-in set declares, in load order.
typedef struct FxeTypeInfo {
  const char* name;         // "oval"
  const char* library;      // the declaring plug-in's file name ("mainfx.so")
  const char* description;  // the one-line description, "" when none
  const char* compatible;   // where it may stand, as declared ("openglcontext", "all", ...)
  const char* provides;     // contexts: what nested elements find ("openglcontext"); else ""
  int context;              // 1 for a context type
  int inputs, outputs;      // property counts
  const char* options;      // as declared: "recvmsg" (it gets the engine's messages) or ""
  const char* help;         // the free text of its <help> as written; null when none
} FxeTypeInfo;

typedef struct FxePropertyInfo {
  const char* name;         // "width"
  const char* section;      // "init", "runtime" or "output"
  const char* type;         // as declared: "float", "vector", "enum(none,add)", "geom", ...
  const char* defaultText;  // the declared default; null when none
  const char* description;  // "" when none
  int number;               // input number, or output number
} FxePropertyInfo;

// The number of types; 0 for null.
int fxe_type_count(FxePluginSet* plugins);

// Fills `info` with type `index` (0 .. count - 1). Texts are owned by the set.
// Returns 1, or 0 for an index out of range or a null argument.
int fxe_type_info(FxePluginSet* plugins, int index, FxeTypeInfo* info);

// Whether the declaring plug-in can create an effect of type `index`: asks its
// qfxCreate and disposes what it got at once (no init, no OpenGL call). 1 when
// it can, 0 when it cannot (the type is declared only) or for an index out of
// range or a null set.
int fxe_type_creatable(FxePluginSet* plugins, int index);

// The index of the type of that name, or -1.
int fxe_find_type(FxePluginSet* plugins, const char* name);

// Fills `info` with property `index` of type `type`: the inputs first (0 ..
// inputs - 1, by input number), then the outputs. Texts are owned by the set.
// Returns 1, or 0 for an index out of range or a null argument.
int fxe_type_property(FxePluginSet* plugins, int type, int index, FxePropertyInfo* info);

// The upper bound the declaration gives input `index` (0 .. inputs - 1) of type `type` (its
// `max`: a count of things drawn or computed; the effect uses a larger value as the bound).
// Stores it in *maximum and returns 1; returns 0 when the input has no bound, for an index out
// of range or a null argument.
int fxe_type_property_max(FxePluginSet* plugins, int type, int index, int* maximum);

#ifdef __cplusplus
}  // extern "C"
#endif
#endif  // VINTRA_FXENGINE_H
