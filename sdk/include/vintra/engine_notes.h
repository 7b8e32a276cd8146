// engine_notes.h - what a plug-in may tell the engine that runs it, and ask it, for messages.
//
// A plug-in does not link the engine: these look its functions up at run time and do nothing
// (or answer "") when the effect runs without it (tests, tools).
#ifndef VINTRA_ENGINE_NOTES_H
#define VINTRA_ENGINE_NOTES_H

namespace fx {

// The element whose effect code runs now, as "<document>:<line>: <type> '<name>'", or "" when
// the engine runs none. Valid until the next call into the engine.
const char* RunningElement();

// The prefix for a message about the running element's input: RunningElement() and ": ", or ""
// outside the engine.
const char* RunningElementPrefix();

// Tells the engine why the running effect's init is about to fail; the engine's message for the
// failure ends with `why` ("out of memory ...", "FILE: why"). The text is copied.
void NoteInitFailure(const char* why);

}  // namespace fx
#endif  // VINTRA_ENGINE_NOTES_H
