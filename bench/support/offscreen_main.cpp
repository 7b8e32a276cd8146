// The main of the benchmarks that draw: Google Benchmark's, with SDL's offscreen video driver
// chosen unless the caller set another, so that they run without a display, and the allocator
// set up as the player sets it, so that the GL driver's per-frame blocks cost what they cost
// in the player.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "apps/player/heap_reuse.h"

int main(int argc, char** argv) {
  player::KeepFreedMemoryForReuse();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
