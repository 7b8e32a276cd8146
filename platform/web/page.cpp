/*
 * Passes player events to JavaScript: the fxweb functions prepare plain C strings and doubles, and
 * the EM_JS bodies hand them to whichever page hooks exist.
 */
#include "page.h"

#include <emscripten.h>

#include <string>

#include "not_built.h"

namespace {

// clang-format off
EM_JS(void, PageMessage, (const char* kind, const char* caption, const char* text), {
  const k = UTF8ToString(kind), c = UTF8ToString(caption), t = UTF8ToString(text);
  if (k === "error") console.error(c + ": " + t); else console.warn(c + ": " + t);
  if (Module.vintra && Module.vintra.message) Module.vintra.message(k, c, t);
});

EM_JS(void, PageFrame, (double frames, double mainClock), {
  if (Module.vintra && Module.vintra.frame) Module.vintra.frame(frames, mainClock);
});

EM_JS(void, PageEnded, (), {
  if (Module.vintra && Module.vintra.ended) Module.vintra.ended();
});
// clang-format on

}  // namespace

namespace fxweb {

void ShowError(const char* caption, const char* text) {
  PageMessage("error", caption, text ? text : "");
}

void NoteFrame(long frames, double mainClock) { PageFrame(static_cast<double>(frames), mainClock); }

void NoteEnded() { PageEnded(); }

void NoteNotBuiltTypes() {
  // The list fills as effects are initialised, so a call before that warns of nothing.
  const std::vector<std::string>& types = NotBuiltTypes();
  if (types.empty()) return;
  std::string list;
  // The separator precedes each name but the first: "A" then "B" gives "A, B".
  for (const std::string& type : types) list += (list.empty() ? "" : ", ") + type;
  // The joined temporary lives until the call returns, by which time UTF8ToString has copied it.
  PageMessage("warning", "NOT IN THIS BROWSER BUILD",
              ("these effect types are not drawn here yet: " + list).c_str());
}

}  // namespace fxweb
