/*
 * Keeps one host pointer per thread and forwards faults and init failures to the host's optional
 * callbacks. HostScope sets the pointer and restores the previous one on exit, so scopes nest; the
 * fault functions take their host as an argument instead.
 */
#include "vintra/engine_notes.h"

#include <string>

namespace fx {

namespace {

thread_local FxHostServices* currentHost = nullptr;

}  // namespace

FxHostServices* CurrentHost() { return currentHost; }

HostScope::HostScope(FxHostServices* host) : previous_(currentHost) { currentHost = host; }
HostScope::~HostScope() { currentHost = previous_; }

const char* RunningElement() {
  FxHostServices* host = currentHost;
  const char* where = host && host->runningElement ? host->runningElement(host) : nullptr;
  return where ? where : "";
}

const char* RunningElementPrefix() {
  // The returned text lasts until this thread's next call, which overwrites it.
  thread_local std::string prefix;
  const char* where = RunningElement();
  prefix = *where ? std::string(where) + ": " : std::string();
  return prefix.c_str();
}

bool HostTakesFaults(FxHostServices* host) {
  if (!host) return false;
  if (host->report) return host->report(host, nullptr) == 1;
  return host->fault && host->fault(host, nullptr) == 1;
}

bool ReportFault(FxHostServices* host, const FxFault& fault) {
  if (!host) return false;
  // A host with report never gets the fallback, which passes on the message alone.
  if (host->report) return host->report(host, &fault) == 1;
  return host->fault && host->fault(host, fault.message ? fault.message : "") == 1;
}

void NoteInitFailure(const char* why) {
  FxHostServices* host = currentHost;
  if (host && host->noteInitFailure && why) host->noteInitFailure(host, why);
}

}  // namespace fx
