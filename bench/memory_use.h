// What the process uses of memory: the heap in use now, and resident memory.
//
// Errors: a figure that cannot be read is 0.
#pragma once

#include <cstddef>

namespace qvbench {

// Bytes the allocator has handed out and not had back (small and large blocks).
std::size_t heapInUse();
// Resident memory now, and its peak since the process began (Linux /proc).
std::size_t residentBytes();
std::size_t peakResidentBytes();

}  // namespace qvbench
