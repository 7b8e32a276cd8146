// Faults that end the process in the player and that a host may take instead (the HostServices
// fault entry): the setting that says which, the entry, and the host's view of a fault met while
// drawing.
#include <string>

#include "engine.h"
#include "libs/violib/printable.h"

#define FXE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fxe {
namespace {

// Process-wide, like the plug-ins' own state: one host decides for the whole process.
int faultMode = FXE_FAULTS_END_PROCESS;

}  // namespace

int HostFault(FxHostServices* host, const char* message) {
  FxeDocument* doc = host ? static_cast<FxeDocument*>(host->engine) : nullptr;
  if (!doc || faultMode != FXE_FAULTS_REPORTED) return 0;
  if (!message) return 1;
  std::string where = doc->name;
  if (running.document == doc && running.node < doc->nodes.size()) {
    where += ":" + std::to_string(doc->lines[running.node]) + ": " + doc->labels[running.node];
    doc->nodes[running.node].faulted = true;
  }
  // The first fault is the one the author sees; an effect that goes on failing adds nothing.
  if (doc->fault.empty()) {
    const std::string text = where + ": " + message;
    doc->fault = vio::Printable(text, text.size());
  }
  return 1;
}

}  // namespace fxe

FXE_EXPORT int fxe_set_fault_mode(int mode) {
  const int previous = fxe::faultMode;
  if (mode == FXE_FAULTS_END_PROCESS || mode == FXE_FAULTS_REPORTED) fxe::faultMode = mode;
  return previous;
}

FXE_EXPORT const char* fxe_document_fault(FxeDocument* doc) { return doc ? doc->fault.c_str() : ""; }
