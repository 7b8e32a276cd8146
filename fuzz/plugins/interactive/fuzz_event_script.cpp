// Fuzz target: the interactive effect's event script. The input is the script
// text; it is parsed, and every handler is run against a host that checks the
// names it is handed and counts the calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugins/mainfx/input/interactive/interactive.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_event_script: %s\n", what);
    std::abort();
  }
}

int calls = 0;

float Named(FxHostServices*, const char* name) {
  Check(name != nullptr, "null clock name");
  ++calls;
  return 0;
}
float NamedValue(FxHostServices* h, const char* name, float) { return Named(h, name); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data),
                         size);  // cut at a NUL, as a document text is
  FxHostServices host{};
  host.getTime = Named;
  host.setTime = NamedValue;
  host.setTempo = NamedValue;
  static const bool quiet =
      std::freopen("/dev/null", "w", stdout) != nullptr;  // the parse messages
  (void)quiet;
  mainfx::EventScript script;
  script.parse(text.c_str(), &host);
  calls = 0;
  for (auto& handler : script.handlers()) {
    Check(handler->host == &host, "handler without the host");
    Check(handler->kind == mainfx::ScriptHandler::Kind::kTimed
              ? handler->firingTime.size() == 1
              : handler->eventCode >= 256 && handler->eventCode <= 258,
          "handler kind and data disagree");
    handler->run();
    handler->run();
  }
  Check(calls <= 2 * static_cast<int>(script.handlers().size()), "more host calls than runs");
  return 0;
}
