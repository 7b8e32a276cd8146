// engine_internal.h - INTERNAL to the engine: not installed, not for hosts or plug-ins.
// Hosts use the public interface <vintra/fxengine.h>; plug-ins talk to the engine only through
// the host-services record (vintra/hostservices.h). Only the engine's sources and its tests
// include this header.
//
// The engine's inner structures: plug-in sets and loaded documents.
//
// Sections:
//   1. Plug-in sets: libraries with their bound exports and the catalogue
//   2. Documents: records, the flat tree the frame walk runs over, clocks,
//      files and textures
//   3. Internal operations shared by the engine's source files
//
// A document is laid out at load for a walk that neither allocates nor looks
// up names: one block of records, one array of nodes in document order (each
// knowing where its subtree ends), one array of source copies.
#ifndef ENGINE_ENGINE_INTERNAL_H
#define ENGINE_ENGINE_INTERNAL_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vintra/fxengine.h"
#include "sdk/definitions/catalogue.h"
#include "vintra/hostservices.h"
#include "vintra/qfx.h"

// Marks a definition of the public interface (vintra/fxengine.h): exported from libfxengine.so
// (exports.map lists the names).
#define FXE_EXPORT extern "C" __attribute__((visibility("default")))

// ---------------------------------------------------------------------------
// 1. Plug-in sets
// ---------------------------------------------------------------------------

namespace fxe {

struct Library : QfxExports {
  Library() : QfxExports{} {}
  std::string path;  // as opened: directory/file.so
  std::string file;  // file name alone, for messages
  void* handle = nullptr;
};

}  // namespace fxe

struct FxePluginSet {
  std::vector<fxe::Library> libraries;  // by directory, then by file name
  fxe::Catalogue catalogue;
  int documents = 0;      // documents loaded from this set and not yet unloaded
  bool released = false;  // fxe_unload_plugins was called while documents lived
};

// ---------------------------------------------------------------------------
// 2. Documents
// ---------------------------------------------------------------------------

namespace fxe {

// What the engine keeps about each property record; the record's header holds
// the index of its entry (and the document's tag), which is how
// setPropertyText finds the type of a record an effect hands back.
struct PropertySlot {
  FxPropertyRecord* record = nullptr;
  const PropertyDef* def = nullptr;
  uint32_t element = 0;
};

// Header of every record the engine makes: bytes 0..7 of the record.
struct RecordHeader {
  uint32_t slot;  // index into Document::slots; kContextSlot for context records
  uint32_t tag;   // the owning document's tag
};
constexpr uint32_t kContextSlot = 0xffffffffu;

// One source link, copied before the consumer's init and each of its renders.
struct SourceCopy {
  uint8_t* to;
  const uint8_t* from;
  uint32_t bytes;
};

// One element of the tree, in document order.
struct Node {
  QfxEffect* effect = nullptr;
  QfxRenderFn render = nullptr;
  QfxPostRenderFn postRender = nullptr;  // set for contexts only
  const Library* library = nullptr;
  const TypeDef* type = nullptr;  // its definition, owned by the plug-in set's catalogue
  float start = 0;
  float end = 0;  // +infinity when open
  uint32_t clock = 0;
  uint32_t subtreeEnd = 0;  // index just past the last nested element
  uint32_t copyBegin = 0;   // this node's range in Document::copies
  uint32_t copyEnd = 0;
  bool receivesMessages = false;
  bool initialised = false;
  bool active = false;   // became active at a draw and has not stopped since
  bool faulted = false;  // handed the host a fault while drawing: skipped from then on
};

struct Clock {
  std::string name;
  double time = 0;
  float tempo = 1;
};

// A file read whole through the file library, for resource records.
struct LoadedFile {
  std::string name;
  void* bytes = nullptr;  // from vio_load; released with vio_free
  size_t size = 0;
};

}  // namespace fxe

struct FxeDocument {
  FxHostServices host{};  // first, so that the record address is the document's too
  std::string name;       // the path as given, for messages
  uint32_t tag = 0;
  FxePluginSet* plugins = nullptr;

  std::unique_ptr<uint64_t[]> recordBlock;     // every record, 8-byte aligned, zeroed at load
  FxContextRecord* documentContext = nullptr;  // the parent context of top-level elements
  std::vector<fxe::PropertySlot> slots;
  std::vector<fxe::Node> nodes;
  std::vector<fxe::SourceCopy> copies;
  std::vector<uint32_t> contextStack;  // walk scratch, sized to the deepest nesting
  std::vector<uint32_t> lines;         // document line of each node, for messages
  std::vector<std::string> labels;     // "oval 'ball'" of each node, for messages
  std::vector<fxe::Clock> clocks;      // [0] is "main"
  double length = FXE_DEFAULT_LENGTH;  // seconds the demo plays: the root's `length`, or 180

  // Engine-owned texts and files. Old ones stay until unload: an effect may
  // still hold a pointer it read earlier.
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<fxe::LoadedFile> files;
  std::unordered_map<std::string, uint32_t> textures;  // file name -> texture name

  // Saving (save.cpp): the document's source text as last loaded or saved, and a hash of each
  // savable input value as that text gives it (after the effects' init), to find what changed.
  std::string source;
  std::vector<uint64_t> savedValues;

  // The first fault an effect handed over while the host takes faults (faults.cpp): "" for none.
  std::string fault;
};

// ---------------------------------------------------------------------------
// 3. Internal operations
// ---------------------------------------------------------------------------

namespace fxe {

// Sets the text fxe_last_error returns.
void SetError(std::string text);

// The element whose effect code runs now (the host services' runningElement); null document: none.
struct RunningElement {
  const FxeDocument* document = nullptr;
  uint32_t node = 0;
};
extern RunningElement running;

// "<document>:<line>: <type> '<name>'" of the running element; "" when none runs.
// Defined in errors.cpp.
std::string RunningElementText();

// Keeps `why` as the running element's failure note unless it already has one; ignored when no
// element runs or `why` is null (host services noteInitFailure). Defined in errors.cpp.
void NoteRunningFailure(const char* why);

// What the running element's effect noted through NoteRunningFailure (its first note), emptied
// by the call; "" when it noted nothing. Defined in errors.cpp.
std::string TakeRunningFailure();

// Closes the libraries of a set and frees it. Defined in plugins.cpp.
void ReleasePluginSet(FxePluginSet* set);

// Builds a document from a plan; on failure disposes what it made and returns
// null with the error set. Defined in loader.cpp.
FxeDocument* BuildDocument(const std::string& name, FxePluginSet* plugins,
                           const struct DocumentPlan& plan);

// Disposes every effect of the document and frees its records, files and
// textures. Defined in loader.cpp.
void DestroyDocument(FxeDocument* document);

// The engine-owned copy of a text, kept until the document unloads.
const char* KeepText(FxeDocument& document, std::string_view text);

// Reads an image file (by extension) and uploads it, once per file name, as an
// RGBA texture; "none" and "" are texture 0. Returns false with a reason.
bool TextureFor(FxeDocument& document, const std::string& file, uint32_t& texture,
                std::string& error);

// Reads a whole file into the document's files and fills a resource value.
bool LoadResource(FxeDocument& document, const std::string& file, FxResource& value,
                  std::string& error);

// Releases textures and files. Needs the OpenGL context current when the
// document made textures.
void ReleaseFiles(FxeDocument& document);

// Clock operations, defined in runtime.cpp.
int FindClock(const FxeDocument& document, const char* name);
void SetClockTime(FxeDocument& document, int clock, double seconds);
void StopStreams(FxeDocument& document);  // message 265 to every initialised "recvmsg" effect

// Writes a property's value from its text form into `value` (the bytes after
// the record's header): the one path for set values, declared defaults and
// setPropertyText. Strings become engine-owned copies (a text equal to the
// current one is kept as it is), images textures (the file name without the
// blanks around it), resources files read whole, other kinds their parsed
// value. Returns false with the reason, leaving the value unchanged.
bool WriteValueText(FxeDocument& document, const PropertyType& type, std::string_view text,
                    uint8_t* value, std::string& reason);

// The text form of a slot's value, as Save writes it: numbers in their shortest exact form
// separated by blanks, enum values by name, texts as they are. Defined in save.cpp.
std::string TextForm(const PropertySlot& slot);

// Remembers the document's savable input values as the ones its source text holds: called when a
// document is loaded (after every init) and after each successful save. Defined in save.cpp.
void RememberSavedValues(FxeDocument& document);

// Sets a record's value from its text form (setPropertyText).
bool SetPropertyText(FxeDocument& document, FxPropertyRecord* record, const char* text,
                     std::string& error);

// The HostServices entries, defined in runtime.cpp.
void BindHostServices(FxeDocument& document);

// The HostServices fault entries (faults.cpp). fault: 0 while faults end the process; else notes
// the fault on the document and its running element and returns 1. report: hands the fault to
// the host's handler while faults end the process (which does not return in the player), else
// or when the handler returns notes it as fault does and returns 1.
int HostFault(FxHostServices* host, const char* message);
int HostReport(FxHostServices* host, const FxFault* fault);

// The HostServices entries runningElement and noteInitFailure (faults.cpp).
const char* HostRunningElement(FxHostServices* host);
void HostNoteInitFailure(FxHostServices* host, const char* why);

}  // namespace fxe
#endif
