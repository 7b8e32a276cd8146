// Faults in an effect's input that the player ends the process over and that a host may take
// instead: the setting that says which, the host's handler, the host-services entries through
// which effects report them (report, and the older fault), and the host's view of a fault met
// while drawing. The engine never ends the process: the host's handler does.
#include <string>

#include "engine_internal.h"
#include "libs/violib/printable.h"

// The host's kinds are the plug-ins' kinds, passed through unchanged.
static_assert(int(FXE_FAULT_FORMULA) == int(FX_FAULT_FORMULA) &&
              int(FXE_FAULT_OUT_OF_MEMORY) == int(FX_FAULT_OUT_OF_MEMORY) &&
              int(FXE_FAULT_SCENE_CHUNK) == int(FX_FAULT_SCENE_CHUNK));

namespace fxe {
namespace {

// Process-wide, like the plug-ins' own state: one host decides for the whole process.
int faultMode = FXE_FAULTS_END_PROCESS;
FxeFaultHandler faultHandler = nullptr;
void* faultHandlerData = nullptr;

FxeDocument* DocumentOf(FxHostServices* host) {
  return host ? static_cast<FxeDocument*>(host->engine) : nullptr;
}

// "<document>:<line>: <type> '<name>'" of the running element when it belongs to `doc`, else
// the document's name alone.
std::string Where(const FxeDocument& doc) {
  if (running.document == &doc && running.node < doc.nodes.size())
    return doc.name + ":" + std::to_string(doc.lines[running.node]) + ": " +
           doc.labels[running.node];
  return doc.name;
}

// The engine's side of a fault the host takes: the running element is switched off and the
// document keeps the first fault for fxe_document_fault (or the load error).
void Take(FxeDocument& doc, const std::string& message) {
  if (running.document == &doc && running.node < doc.nodes.size())
    doc.nodes[running.node].faulted = true;
  // The first fault is the one the author sees; an effect that goes on failing adds nothing.
  if (doc.fault.empty()) {
    const std::string text = Where(doc) + ": " + message;
    doc.fault = vio::Printable(text, text.size());
  }
}

}  // namespace

int HostFault(FxHostServices* host, const char* message) {
  FxeDocument* doc = DocumentOf(host);
  if (!doc || faultMode != FXE_FAULTS_REPORTED) return 0;
  if (message) Take(*doc, message);
  return 1;
}

int HostReport(FxHostServices* host, const FxFault* fault) {
  FxeDocument* doc = DocumentOf(host);
  if (!doc) return 0;
  // The question: whether the host takes faults as load errors (then effects check their input
  // at init). The player does not; neither does a host that set no handler in this mode.
  if (!fault) return faultMode == FXE_FAULTS_REPORTED ? 1 : 0;
  const bool ending = faultMode == FXE_FAULTS_END_PROCESS && faultHandler;
  const std::string message = fault->message ? fault->message : "";
  if (ending) {
    const std::string element = RunningElementText();
    const std::string full = (element.empty() ? doc->name : element) + ": " + message;
    const FxeFault handed{
        fault->kind == FX_FAULT_OUT_OF_MEMORY || fault->kind == FX_FAULT_SCENE_CHUNK
            ? fault->kind
            : FX_FAULT_FORMULA,
        full.c_str(), element.c_str(), fault->brief ? fault->brief : ""};
    faultHandler(&handed, faultHandlerData);  // the player's does not return
  }
  Take(*doc, message);
  return 1;
}

const char* HostRunningElement(FxHostServices* host) {
  // One text for every record: valid until the next call into the engine, as the header says.
  static std::string text;
  text = DocumentOf(host) ? RunningElementText() : std::string();
  return text.c_str();
}

void HostNoteInitFailure(FxHostServices* host, const char* why) {
  if (DocumentOf(host)) NoteRunningFailure(why);
}

}  // namespace fxe

FXE_EXPORT int fxe_set_fault_mode(int mode) {
  const int previous = fxe::faultMode;
  if (mode == FXE_FAULTS_END_PROCESS || mode == FXE_FAULTS_REPORTED) fxe::faultMode = mode;
  return previous;
}

FXE_EXPORT void fxe_set_fault_handler(FxeFaultHandler handler, void* data) {
  fxe::faultHandler = handler;
  fxe::faultHandlerData = data;
}

FXE_EXPORT const char* fxe_document_fault(FxeDocument* doc) {
  return doc ? doc->fault.c_str() : "";
}
