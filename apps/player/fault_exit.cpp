#include "fault_exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/window/messagebox.h"

namespace player {

namespace {

// One line on `stream` after what the standard output holds so far (the skipped characters a
// formula wrote come before "parse error").
[[noreturn]] void EndWithLine(const char* text, std::FILE* stream, int status) {
  std::fflush(stdout);
  std::fputs(text, stream);
  std::fputc('\n', stream);
  std::fflush(stream);
  std::exit(status);
}

}  // namespace

void EndOverFault(const FxeFault* fault, void*) {
  const char* brief = fault && fault->brief ? fault->brief : "";
  switch (fault ? fault->kind : FXE_FAULT_FORMULA) {
    case FXE_FAULT_OUT_OF_MEMORY: EndWithLine(brief, stderr, 2);
    case FXE_FAULT_SCENE_CHUNK:
      fxp_message_box("Error", brief, FXP_ICON_STOP, FXP_BUTTONS_OK);
      std::exit(1);
    default: EndWithLine(brief, stdout, 1);
  }
}

void InstallFaultExit() { fxe_set_fault_handler(EndOverFault, nullptr); }

}  // namespace player
