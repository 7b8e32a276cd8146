// The last failure text of the engine. Calls come from one thread.
#include <string>

#include "engine_internal.h"
#include "libs/violib/printable.h"

namespace {
std::string lastError;
}  // namespace

// One line: control characters and bytes that are not UTF-8, which can only have come from
// outside text quoted in the message, are escaped.
void fxe::SetError(std::string text) { lastError = vio::Printable(text, text.size()); }

FXE_EXPORT const char* fxe_last_error(void) { return lastError.c_str(); }

fxe::RunningElement fxe::running;

std::string fxe::RunningElementText() {
  const FxeDocument* doc = fxe::running.document;
  if (!doc || fxe::running.node >= doc->lines.size()) return "";
  return doc->name + ":" + std::to_string(doc->lines[fxe::running.node]) + ": " +
         doc->labels[fxe::running.node];
}

namespace {
std::string runningFailure;
}  // namespace

void fxe::NoteRunningFailure(const char* why) {
  if (fxe::running.document && why && runningFailure.empty()) runningFailure = why;
}

std::string fxe::TakeRunningFailure() {
  std::string why;
  why.swap(runningFailure);
  return why;
}
