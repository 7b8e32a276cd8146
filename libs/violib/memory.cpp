// Allocation for everything the library and the drivers exchange with their callers.
#include <cstdlib>
#include <cstring>

#include "internal.h"

extern "C" void* vio_alloc(size_t bytes) {
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) return vio::Fail<void*>(nullptr, "out of memory allocating %zu bytes", bytes);
  return block;
}

extern "C" void vio_free(void* block) { std::free(block); }

extern "C" void vio_copy(void* dst, const void* src, size_t n) {
  if (n) std::memmove(dst, src, n);
}
