// fxe_mouse: mouse events from the player's window, delivered as messages to
// the active "recvmsg" elements in document order.
#include <algorithm>
#include <string>

#include "engine_internal.h"

// Turns one window event into a message code and a parameter, then passes both to the qualifying
// nodes; a null document or unknown event returns 0 with the error set before any effect is
// called.
FXE_EXPORT int fxe_mouse(FxeDocument* doc, int event, int x, int y) {
  if (!doc) {
    fxe::SetError("fxe_mouse: no document");
    return 0;
  }
  int32_t code;
  switch (event) {
    case FXE_MOUSE_MOVE:
    case FXE_MOUSE_LEAVE: code = FX_MESSAGE_MOUSE_MOVE; break;
    case FXE_MOUSE_LEFT_DOWN: code = FX_MESSAGE_MOUSE_LEFT_DOWN; break;
    case FXE_MOUSE_RIGHT_DOWN: code = FX_MESSAGE_MOUSE_RIGHT_DOWN; break;
    default: fxe::SetError(doc->name + ": unknown mouse event " + std::to_string(event)); return 0;
  }
  // Leaving is sent as a move whose parameter ignores x and y; otherwise (-5, 40000) is clamped to
  // (0, 32767).
  const int32_t parameter = event == FXE_MOUSE_LEAVE ? FX_MOUSE_OUTSIDE
                                                     : FX_MOUSE_POSITION(std::clamp(x, 0, 32767),
                                                                         std::clamp(y, 0, 32767));
  for (const fxe::Node& node : doc->nodes) {
    if (node.receivesMessages && node.initialised && node.active)
      node.library->message(node.effect, code, parameter);
  }
  // Also reached when no element took the message.
  return 1;
}
