#include "quit_signals.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace player {

namespace {

volatile std::sig_atomic_t signalled = 0;
volatile std::sig_atomic_t noted = 0;

void OnQuitSignal(int) {
  if (!noted || signalled) ::_exit(0);  // nothing to finish yet, or asked twice
  signalled = 1;
}

}  // namespace

void InstallQuitSignals() {
  // SDL would turn the signals into a quit event that nobody reads while loading.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

void SetQuitSignalsNoted(bool on) { noted = on ? 1 : 0; }

bool QuitSignalled() { return signalled != 0; }

}  // namespace player
