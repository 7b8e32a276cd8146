#include "formula_faults.h"

#include <cstdio>
#include <string>

#include "libs/formula/formula.h"
#include "libs/violib/printable.h"
#include "vintra/engine_notes.h"

namespace mainfx {

namespace {

FxHostServices* currentHost = nullptr;

// The host to report to: the one named for the evaluation, else the one whose call runs now.
FxHostServices* Host() { return currentHost ? currentHost : fx::CurrentHost(); }

std::string Describe(const char* text, const formula::Failure& failure) {
  std::string message = "formula '" + vio::Printable(text ? text : "") + "' does not parse";
  if (failure.message[0]) message += std::string(": ") + failure.message;
  return message;
}

// The formula library's report: the fault goes to the host. Before a host that ends the process
// over it (the player) does so, one line on the standard error says where the text was written:
// the element the engine is running, then the text.
void ReportFormulaFault(const char* text, const formula::Failure& failure, const char* brief) {
  FxHostServices* host = Host();
  const bool outOfMemory = failure.status == formula::Status::kOutOfMemory;
  const std::string message =
      outOfMemory ? "out of memory compiling formula '" + vio::Printable(text ? text : "") + "'"
                  : Describe(text, failure);
  if (!outOfMemory && !HostTakesFaults(host)) {
    const char* where = fx::RunningElement();
    if (*where) {
      std::fprintf(stderr, "%s: formula '%s' does not parse\n", where,
                   vio::Printable(text ? text : "").c_str());
      std::fflush(stderr);
    }
  }
  fx::ReportFault(host, FxFault{outOfMemory ? FX_FAULT_OUT_OF_MEMORY : FX_FAULT_FORMULA,
                                message.c_str(), brief});
}

const bool kFaultsReported = (formula::SetFaultReport(ReportFormulaFault), true);

}  // namespace

FormulaHost::FormulaHost(FxHostServices* host) : previous_(currentHost) { currentHost = host; }
FormulaHost::~FormulaHost() { currentHost = previous_; }

bool HostTakesFaults(FxHostServices* host) { return fx::HostTakesFaults(host); }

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
    const std::string message = Describe(text, failure);
    fx::ReportFault(host, FxFault{FX_FAULT_FORMULA, message.c_str(), formula::FaultBrief(failure)});
    return false;
  }
  return true;
}

}  // namespace mainfx

namespace mainfx {

int32_t RandomStateReach(std::initializer_list<const char*> texts,
                         float (*resolver)(const char*, int, const float*), FxStateReach* reach) {
  for (const char* text : texts) {
    formula::Formula f;
    if (text && f.compile(text, resolver, {}, nullptr) && f.drawsRandom()) {
      *reach = FxStateReach{FX_STATE_GLOBAL, 0, nullptr};
      return 1;
    }
  }
  return 0;
}

}  // namespace mainfx
