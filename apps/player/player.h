// player.h - the player from start to end: options, archive, plug-ins, window, document, loop.
#ifndef APPS_PLAYER_PLAYER_H
#define APPS_PLAYER_PLAYER_H

#include "command_line.h"

namespace player {

// Exit statuses.
enum ExitStatus : int {
  kExitOk = 0,         // the demo ended (Escape, window closed, time up) or the dialog was left
  kExitFailure = 1,    // a failure at start or while running, after its message
  kExitBadCommand = 2  // the command line (or the --script file) does not parse
};

// Runs the player with parsed options. -> an ExitStatus.
int RunPlayer(const PlayerOptions& options, const char* programPath);

}  // namespace player
#endif
