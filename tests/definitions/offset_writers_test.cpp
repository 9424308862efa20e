// Two processes rewriting the offsets of one controller file while this one
// reads it again and again: the file is there and whole at every look.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "definition_test_support.h"
#include "definitions/offset_memory.h"
#include "offset_writer.h"
#include "platform/file_open.h"
#include "support/text_lines.h"

extern char** environ;

namespace vestan {
namespace {

using testing::ControllerHarness;
using testing::OffsetWriterValue;
using testing::TempFolder;

bool IsMemoryLine(const std::string& line) { return line.rfind("MEMORY", 0) == 0; }

std::vector<std::string> OtherLines(const std::string& text) {
  std::vector<std::string> other;
  for (const std::string& line : testing::LinesOf(text))
    if (!IsMemoryLine(line)) other.push_back(line);
  return other;
}

pid_t StartWriter(const std::string& file, int writer, int rounds) {
  const std::string w = std::to_string(writer), r = std::to_string(rounds);
  std::array<char*, 5> argv{const_cast<char*>(OFFSET_WRITER_EXECUTABLE),
                            const_cast<char*>(file.c_str()), const_cast<char*>(w.c_str()),
                            const_cast<char*>(r.c_str()), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Which writer the values of offsets 1 to count are all of: 1 or 2, 0 when
// they are all as the file first held them, -1 when they are mixed.
template <typename Value, typename Original>
int WriterOf(int count, Value value, Original original) {
  for (const int writer : {1, 2}) {
    bool all = true;
    for (int n = 1; n <= count && all; ++n) all = value(n) == OffsetWriterValue(writer, n);
    if (all) return writer;
  }
  for (int n = 1; n <= count; ++n)
    if (value(n) != original(n)) return -1;
  return 0;
}

TEST(OffsetWriters, TwoProcessesNeverLeaveTheFileAbsentOrMixed) {
  TempFolder folder;
  const std::string original = testing::ScratchFolder::Read(VESTAN_DATA_DIR "/hanuc.ctl");
  const std::string path = folder.Write("hanuc.ctl", original);
  ControllerHarness first;
  ASSERT_EQ(first.Read(path).State, kFileRead);
  const OffsetMemory start = first.Offsets;

  const std::array<pid_t, 2> writers{StartWriter(path, 1, 40), StartWriter(path, 2, 40)};
  ASSERT_GT(writers[0], 0);
  ASSERT_GT(writers[1], 0);
  std::array<int, 2> status{-1, -1};
  int looks = 0, running = 2;
  std::set<std::pair<int, int>> seen;
  while (running > 0) {
    for (size_t w = 0; w < 2; ++w) {
      if (status[w] == -1 && ::waitpid(writers[w], &status[w], WNOHANG) == writers[w]) --running;
      if (status[w] == 0 && running == 0) break;
    }
    // The file is there and whole: every other line in its place, each
    // offset line once, each kind of offset all of one writer (or as it was).
    const std::optional<std::string> text = ReadFileBytes(path);
    ASSERT_TRUE(text.has_value()) << "the file was absent at look " << looks;
    ASSERT_EQ(OtherLines(*text), OtherLines(original)) << *text;
    std::set<std::string> keys;
    for (const std::string& line : testing::LinesOf(*text)) {
      if (IsMemoryLine(line)) {
        ASSERT_TRUE(keys.insert(line.substr(0, line.find('='))).second) << *text;
      }
    }
    const std::string copy = folder.Write("look.ctl", *text);
    ControllerHarness look;
    ASSERT_EQ(look.Read(copy).State, kFileRead);
    const OffsetMemory& m = look.Offsets;
    const int d = WriterOf(
        testing::kWrittenOffsets, [&](int n) { return m.DGeometry[n]; },
        [&](int n) { return start.DGeometry[n]; });
    const int work = WriterOf(
        6, [&](int e) { return static_cast<float>(m.WorkOffsets[e][0]); },
        [&](int e) { return static_cast<float>(start.WorkOffsets[e][0]); });
    ASSERT_GE(d, 0) << *text;
    ASSERT_GE(work, 0) << *text;
    EXPECT_EQ(m.HGeometry, start.HGeometry);
    seen.insert({d, work});
    ++looks;
  }
  for (size_t w = 0; w < 2; ++w) {
    ASSERT_TRUE(WIFEXITED(status[w])) << w;
    EXPECT_EQ(WEXITSTATUS(status[w]), 0) << w;
  }
  // The writers took turns: the file showed the work of both.
  EXPECT_GT(looks, 10);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](auto s) { return s.first == 1; }));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](auto s) { return s.first == 2; }));
}

}  // namespace
}  // namespace vestan
