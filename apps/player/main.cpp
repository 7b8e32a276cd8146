// The player program: parses the command line and runs the demo.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "heap_reuse.h"
#include "player.h"

int main(int argc, char** argv) {
  player::KeepFreedMemoryForReuse();
  std::vector<std::string> args(argv + 1, argv + argc);
  player::ParseResult parsed = player::ParseCommandLine(args);
  if (!parsed.options) {
    std::fprintf(stderr, "player: %s\nTry 'player --help'.\n", parsed.error.c_str());
    return player::kExitBadCommand;
  }
  if (parsed.options->help) {
    std::fputs(player::UsageText().c_str(), stdout);
    return player::kExitOk;
  }
  // Memory that runs out anywhere in the player ends it with a message, not an abort.
  try {
    return player::RunPlayer(*parsed.options, argv[0]);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "player: out of memory\n");
    return player::kExitFailure;
  }
}
