// allocation_counter.h - counts every operator new of the program, the plug-ins' included, so
// that a benchmark can report the allocations its measured loop makes. Link
// allocation_counter.cpp into the benchmark program; it replaces the global operator new and
// delete with malloc and free plus a counter.
#ifndef BENCH_SUPPORT_ALLOCATION_COUNTER_H
#define BENCH_SUPPORT_ALLOCATION_COUNTER_H

#include <cstdint>

namespace fxbench {

// The number of operator new calls since the program started.
uint64_t AllocationCount();

}  // namespace fxbench
#endif
