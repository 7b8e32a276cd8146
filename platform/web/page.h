// What the web player tells its page (apps/webplayer/page/): messages, frames drawn, the end.
// Each call goes to the page's `Module.vintra` object when the page has one, and messages also
// to the browser's console, so a page without that object still shows them to a developer.
#pragma once

namespace fxweb {

// A message with the native player's caption ("ERROR", "PLUGIN ERROR", "DOCUMENT ERROR") and
// text: the page shows it over the canvas; the console gets "CAPTION: text" as an error.
void ShowError(const char* caption, const char* text);

// After each frame, and after a key moved the clocks: how many frames are drawn and the main
// clock's time in seconds.
void NoteFrame(long frames, double mainClock);

// The demo ended (Escape, or its length): the page says so.
void NoteEnded();

// Names the effect types the document uses that this build does not draw
// (platform/web/not_built.h), as a warning the page shows; nothing when there are none.
void NoteNotBuiltTypes();

}  // namespace fxweb
