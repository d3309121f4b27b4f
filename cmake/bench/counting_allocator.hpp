// A benchmark program linked with counting_allocator.cpp counts every operator new of every thread, so
// that it can report allocations per frame: read the count before and after the frame.
#pragma once

#include <cstdint>

namespace wendo::bench {

// Allocations through operator new (every form) since the program started.
uint64_t allocationsSoFar();

} // namespace wendo::bench
