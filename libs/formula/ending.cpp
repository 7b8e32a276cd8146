// The faults of EvaluateExpression and TextFormula: a text that does not compile, memory running
// out while compiling. The library reports them and goes on; the host decides what follows, and
// may choose the player's ending (process_end.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiled.h"
#include "process_end.h"

namespace formula {

namespace {

FaultReport faultReport = nullptr;
bool compiledOnce = false;  // whether any text compiled (the scanner's buffer then exists)

}  // namespace

FaultReport SetFaultReport(FaultReport report) {
  const FaultReport previous = faultReport;
  faultReport = report;
  return previous;
}

const char* FaultBrief(const Failure& failure) {
  switch (failure.status) {
    case Status::kOk: return "";
    case Status::kParseError: return "parse error";
    case Status::kStackOverflow: return "parser stack overflow";
    case Status::kOutOfMemory: break;
  }
  return compiledOnce ? "fatal error - scanner input buffer overflow"
                      : "out of dynamic memory in yy_create_buffer()";
}

void ReportFault(const char* text, const Failure& failure) {
  if (faultReport) faultReport(text ? text : "", failure, FaultBrief(failure));
}

void ReportOutOfMemory(const char* text) {
  Failure failure;
  failure.status = Status::kOutOfMemory;
  std::snprintf(failure.message, sizeof failure.message, "out of memory");
  ReportFault(text, failure);
}

void EndProcessOverFault(const char*, const Failure& failure, const char* brief) {
  const bool memory = failure.status == Status::kOutOfMemory;
  std::FILE* stream = memory ? stderr : stdout;
  std::fflush(stdout);
  std::fprintf(stream, "%s\n", brief ? brief : "");
  std::fflush(stream);
  std::exit(memory ? 2 : 1);
}

void NoteCompiled() { compiledOnce = true; }

void WriteSkipped(const std::string& skipped) {
  if (!skipped.empty()) std::fwrite(skipped.data(), 1, skipped.size(), stdout);
}

}  // namespace formula
