// quit_signals.h - SIGTERM and SIGINT end the player as Escape does, at any moment.
//
// Service managers, `timeout` and Ctrl+C send these. Before the main loop runs (the options
// dialog, loading the plug-ins and the document) there is nothing to finish, so a signal ends
// the process at once with status 0. Once the loop runs, a signal asks it to end after the frame
// it is drawing, so that a capture or video is finished properly; a second signal ends the
// process at once.
#ifndef APPS_PLAYER_QUIT_SIGNALS_H
#define APPS_PLAYER_QUIT_SIGNALS_H

namespace player {

// Installs the handlers and tells SDL to leave both signals alone. Call before SDL starts.
void InstallQuitSignals();

// The main loop takes over (true): from then on a signal is only noted, until false.
void SetQuitSignalsNoted(bool noted);

// -> true once SIGTERM or SIGINT arrived.
bool QuitSignalled();

}  // namespace player
#endif  // APPS_PLAYER_QUIT_SIGNALS_H
