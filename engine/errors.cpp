// The last failure text of the engine. Calls come from one thread.
#include <string>

#include "engine.h"
#include "libs/violib/printable.h"

#define FXE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string lastError;
}  // namespace

// One line: control characters and bytes that are not UTF-8, which can only have come from
// outside text quoted in the message, are escaped.
void fxe::SetError(std::string text) { lastError = vio::Printable(text, text.size()); }

FXE_EXPORT const char* fxe_last_error(void) { return lastError.c_str(); }

fxe::RunningElement fxe::running;

FXE_EXPORT const char* fxe_running_element(void) {
  static std::string text;
  const FxeDocument* doc = fxe::running.document;
  if (!doc || fxe::running.node >= doc->lines.size()) return "";
  text = doc->name + ":" + std::to_string(doc->lines[fxe::running.node]) + ": " + doc->labels[fxe::running.node];
  return text.c_str();
}

namespace {
std::string runningFailure;
}  // namespace

FXE_EXPORT void fxe_note_failure(const char* why) {
  if (fxe::running.document && why && runningFailure.empty()) runningFailure = why;
}

std::string fxe::TakeRunningFailure() {
  std::string why;
  why.swap(runningFailure);
  return why;
}
