#include "formula_faults.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "libs/formula/formula.h"
#include "libs/violib/printable.h"

namespace mainfx {

namespace {

FxHostServices* currentHost = nullptr;

std::string Describe(const char* text, const formula::Failure& failure) {
  std::string message = "formula '" + vio::Printable(text ? text : "") + "' does not parse";
  if (failure.message[0]) message += std::string(": ") + failure.message;
  return message;
}

// Called by the formula library before it would end the process. A host that takes faults gets
// the fault; otherwise one line on the standard error says where the text was written: the
// engine names the element it is running (looked up at run time, as a plug-in does not link the
// engine), then the text itself.
bool NoteParseFailure(const char* text, const formula::Failure& failure) {
  if (HostTakesFaults(currentHost) && currentHost->fault(currentHost, Describe(text, failure).c_str())) return true;
  using RunningElement = const char* (*)();
  static const auto running = reinterpret_cast<RunningElement>(dlsym(RTLD_DEFAULT, "fxe_running_element"));
  const char* where = running ? running() : "";
  if (!*where) return false;  // not run by the engine: no document to name
  std::fprintf(stderr, "%s: formula '%s' does not parse\n", where, vio::Printable(text ? text : "").c_str());
  std::fflush(stderr);
  return false;
}

const bool kParseFailureNoted = (formula::SetParseFailureNote(NoteParseFailure), true);

}  // namespace

FormulaHost::FormulaHost(FxHostServices* host) : previous_(currentHost) { currentHost = host; }
FormulaHost::~FormulaHost() { currentHost = previous_; }

bool HostTakesFaults(FxHostServices* host) { return host && host->fault && host->fault(host, nullptr) == 1; }

bool CheckFormulas(FxHostServices* host, std::initializer_list<const char*> texts) {
  if (!HostTakesFaults(host)) return true;
  for (const char* text : texts) {
    if (!text || !*text) continue;
    // A null resolver makes every name 0 and calls nothing, so this only compiles the text (the
    // compiled form is kept for that resolver alone).
    float ignored = 0;
    formula::Failure failure;
    if (formula::TryEvaluateExpression(text, nullptr, &ignored, &failure)) continue;
    if (failure.status == formula::Status::kOutOfMemory) continue;  // not the text's fault
    host->fault(host, Describe(text, failure).c_str());
    return false;
  }
  return true;
}

}  // namespace mainfx
