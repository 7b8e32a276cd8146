// heap_reuse.h - keeps the memory the process frees for reuse.
#ifndef APPS_PLAYER_HEAP_REUSE_H
#define APPS_PLAYER_HEAP_REUSE_H

namespace player {

// Tells the C library's allocator to keep freed memory in the process instead of handing it
// back to the system at once: blocks up to 64 MiB come from the heap, and the heap's top is
// given back only when 256 MiB lie free there. Without it, a block that the GL driver
// allocates and frees within every frame (the software renderer's vertex buffers of an
// array draw are 1 to 2 MiB) is mapped afresh each frame, and touching its new pages costs
// the drawing thread more than the drawing. Call once at start, before other threads run.
// Failures are ignored (the allocator then keeps its own thresholds).
void KeepFreedMemoryForReuse();

}  // namespace player
#endif
