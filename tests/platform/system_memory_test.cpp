#include "platform/system_memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace vestan {
namespace {

TEST(SystemMemory, PhysicalMemoryIsTheKernelsTotal) {
  // "MemTotal:  N kB" counts the same pages in units of 1024 bytes.
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  uint64_t kilobytes = 0;
  ASSERT_TRUE(meminfo >> key >> kilobytes >> unit);
  ASSERT_EQ(key, "MemTotal:");
  ASSERT_EQ(unit, "kB");
  EXPECT_EQ(PhysicalMemoryBytes(), kilobytes * 1024);
}

// What a file may make the program take is the memory available now, read
// from its line of /proc/meminfo; no such line is no answer.
TEST(SystemMemory, AvailableMemoryIsMemAvailable) {
  struct Case {
    std::string Text;
    uint64_t Bytes;
  };
  const Case cases[] = {
      {"MemTotal:       24682188 kB\nMemFree:        13404284 kB\nMemAvailable:   21957012 kB\n",
       21957012ull * 1024},
      {"MemAvailable:\t7 kB\n", 7 * 1024},
      {"MemTotal: 10 kB\nXMemAvailable: 5 kB\n", 0},  // not at a line's start
      {"MemTotal: 10 kB\n", 0},
      {"MemAvailable: kB\n", 0},
      {"MemAvailable: 99999999999999999999 kB\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MemAvailableOf(c.Text), c.Bytes) << c.Text;
  EXPECT_GT(AvailableMemoryBytes(), 0u);
  EXPECT_LE(AvailableMemoryBytes(), PhysicalMemoryBytes());
}

// Only the whole pages inside the range read as zero afterwards: the bytes
// sharing a page with what lies outside it keep their values.
TEST(SystemMemory, ReturnedPagesAreTheWholePagesInside) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<char> bytes(page * 8, 'x');
  char* const aligned = bytes.data() + (page - reinterpret_cast<uintptr_t>(bytes.data()) % page);
  // From 10 bytes into a page to 20 bytes into the fourth page after it.
  ReturnPages(aligned + 10, 4 * page + 10);
  for (size_t at = 0; at < 6 * page; ++at) {
    const bool returned = at >= page && at < 4 * page;
    ASSERT_EQ(aligned[at], returned ? 0 : 'x') << at;
  }
  ReturnPages(aligned + 1, page - 2);  // no whole page inside
  EXPECT_EQ(aligned[page / 2], 'x');
}

}  // namespace
}  // namespace vestan
