// How much memory the machine has, for limits on what a file may make the
// program allocate, and giving a large array's pages back before it is freed.
#pragma once

#include <cstdint>
#include <string_view>

namespace vestan {

// Bytes of physical memory; the largest value when the system does not say.
uint64_t PhysicalMemoryBytes();

// Bytes the system could give now without swapping (MemAvailable of
// /proc/meminfo): what a file may make the program allocate. Physical
// memory when the system does not say.
uint64_t AvailableMemoryBytes();

// The MemAvailable line of a /proc/meminfo text in bytes; 0 when it has none.
uint64_t MemAvailableOf(std::string_view meminfo);

// Gives the whole pages inside [data, data + bytes) back to the system; they
// read as zero afterwards. For memory about to be freed: several threads can
// give back the pages of one large array at once, where its free gives them
// back on one.
void ReturnPages(void* data, uint64_t bytes);

}  // namespace vestan
