/*
 * Raises glibc malloc's mmap and trim thresholds through mallopt calls.
 */
#include "heap_reuse.h"

#include <malloc.h>

namespace player {

void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace player
