#include "platform/system_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vestan {

uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageBytes = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return std::numeric_limits<uint64_t>::max();
  const uint64_t count = static_cast<uint64_t>(pages), size = static_cast<uint64_t>(pageBytes);
  if (count > std::numeric_limits<uint64_t>::max() / size)
    return std::numeric_limits<uint64_t>::max();
  return count * size;
}

void ReturnPages(void* data, uint64_t bytes) {
  static const uint64_t page = static_cast<uint64_t>(std::max(::sysconf(_SC_PAGESIZE), 1L));
  const uint64_t start = reinterpret_cast<uintptr_t>(data);
  const uint64_t first = (start + page - 1) / page * page;
  const uint64_t end = (start + bytes) / page * page;
  if (data == nullptr || end <= first) return;
  // Advice only: where it is refused, the free gives the pages back.
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace vestan
