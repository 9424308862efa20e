/*
 * Reports how much memory the machine has and how much it could hand out now, and gives the whole
 * pages of a buffer back to the kernel. AvailableMemoryBytes reads /proc/meminfo and takes its
 * MemAvailable figure through MemAvailableOf. When that yields 0 it falls back to
 * PhysicalMemoryBytes, which answers with the largest uint64_t when sysconf gives no figure.
 */
#include "platform/system_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/file_open.h"

namespace vestan {

uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageBytes = ::sysconf(_SC_PAGESIZE);
  // A failed call (-1) or a zero answer from sysconf gives the largest value rather than 0.
  if (pages <= 0 || pageBytes <= 0) return std::numeric_limits<uint64_t>::max();
  const uint64_t count = static_cast<uint64_t>(pages), size = static_cast<uint64_t>(pageBytes);
  // The product is checked by division before it is formed, so one that would wrap past 64 bits
  // also gives the largest value.
  if (count > std::numeric_limits<uint64_t>::max() / size)
    return std::numeric_limits<uint64_t>::max();
  return count * size;
}

uint64_t MemAvailableOf(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = meminfo.find(kKey);
  // The key begins a line.
  while (at != std::string_view::npos && at != 0 && meminfo[at - 1] != '\n')
    at = meminfo.find(kKey, at + 1);
  if (at == std::string_view::npos) return 0;
  at += kKey.size();
  while (at < meminfo.size() && (meminfo[at] == ' ' || meminfo[at] == '\t')) ++at;
  uint64_t kib = 0;
  const char* first = meminfo.data() + at;
  const char* last = meminfo.data() + meminfo.size();
  const auto [end, error] = std::from_chars(first, last, kib);
  if (error != std::errc() || end == first) return 0;
  // The value is in kB (KiB); a number too large to hold is no answer.
  if (kib > std::numeric_limits<uint64_t>::max() / 1024) return 0;
  return kib * 1024;
}

uint64_t AvailableMemoryBytes() {
  const std::optional<std::string> meminfo = ReadFileBytes("/proc/meminfo");
  const uint64_t available = meminfo ? MemAvailableOf(*meminfo) : 0;
  // A MemAvailable of 0 is treated like a missing one.
  return available != 0 ? available : PhysicalMemoryBytes();
}

void ReturnPages(void* data, uint64_t bytes) {
  static const uint64_t page = static_cast<uint64_t>(std::max(::sysconf(_SC_PAGESIZE), 1L));
  const uint64_t start = reinterpret_cast<uintptr_t>(data);
  // The range shrinks to whole pages: the start rounds up and the end rounds down. With 4096-byte
  // pages, data at 0x1010 and 0x3000 bytes advise 0x2000 to 0x4000, and a range inside one page
  // advises nothing.
  const uint64_t first = (start + page - 1) / page * page;
  const uint64_t end = (start + bytes) / page * page;
  if (data == nullptr || end <= first) return;
  // Advice only: where it is refused, the free gives the pages back.
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace vestan
