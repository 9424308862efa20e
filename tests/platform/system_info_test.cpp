/*
 * Checks the readers that describe the running system, each against fixed input texts where a
 * parser can be called alone and against this machine where only live values exist, so live tests
 * assert relations and ranges rather than exact numbers. The window list test runs in a scratch
 * folder made current, because the list file is written by a relative name.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system_memory.h"
#include "support/current_folder.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

// A base under 100 gains 200 (75 → 275), 170 gains 100 to 270, 250 is kept, and a negative base
// gives 200 like 0.
TEST(SystemInfo, StoredVersionCodes) {
  const std::pair<int32_t, int32_t> cases[] = {{75, 275},  {70, 270},  {0, 200}, {80, 280},
                                               {170, 270}, {250, 250}, {-3, 200}};
  for (const auto& [base, stored] : cases) EXPECT_EQ(StoredOsVersionCode(base), stored) << base;
}

// Here the version numbers are 80, or 180 with the argument 1, and build 0, so the code is 280;
// composition counts as present at 280, not at 230, and is not enabled.
TEST(SystemInfo, ThisSystemIsALaterClientWithItsOwnName) {
  int32_t build = -1;
  EXPECT_EQ(GetOsVersionNumbers(0, build), 80);
  EXPECT_EQ(build, 0);
  EXPECT_EQ(GetOsVersionNumbers(1, build), 180);
  const OsVersion os = GetOsName();
  EXPECT_EQ(os.Code, 280);
  EXPECT_NE(os.Name.find("Linux"), std::string::npos) << os.Name;
  EXPECT_TRUE(os.ServicePack.empty());
  // Present (the newer dialogs) but not enabled: no border offsets to make up.
  EXPECT_EQ(QueryDwmComposition(os.Code).Present, 1);
  EXPECT_EQ(QueryDwmComposition(os.Code).Enabled, 0);
  EXPECT_EQ(QueryDwmComposition(230).Present, 0);
  // No desktop without a window: no other windows.
  HeadlessHost headless("", false);
  EXPECT_EQ(CountOtherWindows(headless, false), 0);
}

// The desktop's top-level windows less the program's own: counted, and
// listed in "otherwin.txt" (title in quotes, class), which is then opened;
// the count alone writes nothing.
TEST(SystemInfo, TheOtherWindowsAreCountedAndListed) {
  testing::ScratchFolder folder;
  testing::CurrentFolder here(folder.Path());
  RecordingHost host;
  host.Windows = {{11, "VESTAN9 - example.nc", "vestan9", 1, 5, 0},
                  {12, "p.nc - TeraPad", "TeraPad.exe", 2, 6, 0},
                  {13, "", "Qt Selection Owner", 1, 5, 0},
                  {14, "\"quoted\" 漢字", "xterm", 0, 0, 0}};
  // Window 11 is the program's own and is left out; an empty title and a title holding quotes
  // still count, and those quotes are written without escaping.
  host.Own = 11;
  EXPECT_EQ(CountOtherWindows(host, false), 3);
  EXPECT_FALSE(std::filesystem::exists(folder / "otherwin.txt"));
  EXPECT_EQ(CountOtherWindows(host, true), 3);
  EXPECT_EQ(testing::ScratchFolder::Read(folder / "otherwin.txt"),
            "\"p.nc - TeraPad\" TeraPad.exe\n\"\" Qt Selection Owner\n"
            "\"\"quoted\" 漢字\" xterm\n");
  EXPECT_EQ(host.Texts(RecordingHost::Call::kOpen), std::vector<std::string>{"otherwin.txt"});
  // A list that cannot be written is said, and not opened.
  std::filesystem::remove(folder / "otherwin.txt");
  std::filesystem::create_directory(folder / "otherwin.txt");
  EXPECT_EQ(CountOtherWindows(host, true), 3);
  EXPECT_EQ(host.Count(RecordingHost::Call::kOpen), 1);
  ASSERT_EQ(host.Count(RecordingHost::Call::kLog), 1);
  EXPECT_EQ(host.Texts(RecordingHost::Call::kLog)[0].rfind("otherwin.txt: ", 0), 0u);
}

// A process's start from its stat line: the name in parentheses may hold
// blanks and parentheses.
TEST(SystemInfo, AProcesssStartTime) {
  // The start time is field 22, with the parenthesized name taken as one field whatever it holds;
  // a line too short or without that form gives 0.
  EXPECT_EQ(StatStartTicks("42 (a (b) c) S 1 42 42 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 "
                           "123456 1000 10"),
            123456u);
  EXPECT_EQ(StatStartTicks("42 (x) S 1 2"), 0u);
  EXPECT_EQ(StatStartTicks("garbage"), 0u);
  // This process started no earlier than pid 1, and a negative pid gives 0.
  EXPECT_GT(ProcessStartTicks(getpid()), 0u);
  EXPECT_GE(ProcessStartTicks(getpid()), ProcessStartTicks(1));
  EXPECT_EQ(ProcessStartTicks(-1), 0u);
}

TEST(SystemInfo, ReadersOfTheSystemFiles) {
  // PRETTY_NAME is used when present; otherwise NAME and VERSION are joined by a blank with quotes
  // and backslash escapes removed.
  EXPECT_EQ(OsReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                          "(bookworm)\"\nVERSION=\"12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(OsReleaseName("NAME='Void'\nVERSION=\"rolling \\\"x\\\"\""), "Void rolling \"x\"");
  EXPECT_EQ(OsReleaseName("garbage"), "");

  const std::string meminfo =
      "MemTotal:       24682260 kB\nMemFree:  100 kB\nMemAvailable:   21994924 kB\n";
  EXPECT_EQ(ProcKilobytes(meminfo, "MemTotal"), 24682260);
  EXPECT_EQ(ProcKilobytes(meminfo, "MemAvailable"), 21994924);
  // Keys match whole, so a prefix such as "Mem" finds nothing and gives -1.
  EXPECT_EQ(ProcKilobytes(meminfo, "Mem"), -1);
  EXPECT_EQ(ProcKilobytes(meminfo, "SwapTotal"), -1);

  // Only the first processor block counts, so the later family 99 is ignored; without a cpu family
  // line the family is -1.
  const CpuIdentity cpu = ParseCpuInfo(
      "processor\t: 0\ncpu family\t: 6\nmodel\t\t: 158\nmodel name\t: X\nstepping\t: 10\n\n"
      "processor\t: 1\ncpu family\t: 99\n");
  EXPECT_EQ(cpu.Family, 6);
  EXPECT_EQ(cpu.Model, 158);
  EXPECT_EQ(cpu.Stepping, 10);
  EXPECT_EQ(ParseCpuInfo("processor : 0\nCPU architecture: 8\n").Family, -1);
}

TEST(SystemInfo, MemoryAndProcessorsOfThisMachine) {
  const MemoryStatusKb memory = GetMemoryStatusKb();
  EXPECT_EQ(memory.TotalPhysical, static_cast<double>(PhysicalMemoryBytes() / 1024));
  EXPECT_GT(memory.AvailablePhysical, 0);
  EXPECT_LE(memory.AvailablePhysical, memory.TotalPhysical);
  EXPECT_GE(memory.TotalPageFile, memory.TotalPhysical);
  EXPECT_GT(memory.AvailableVirtual, 0);
  EXPECT_LT(memory.AvailableVirtual, memory.TotalVirtual);
  const ProcessorInfo cpu = GetProcessorInfo();
  EXPECT_GE(cpu.Count, 1);
}

TEST(SystemInfo, TheIdealProcessorAppliesOnlyWhereItExists) {
  // A count of 1, an index at or past the count, or a negative index is refused; index 1 of 2 is
  // applied.
  EXPECT_FALSE(SetMainThreadIdealProcessor(3, 2));
  EXPECT_FALSE(SetMainThreadIdealProcessor(0, 1));
  EXPECT_FALSE(SetMainThreadIdealProcessor(-1, 8));
  EXPECT_TRUE(SetMainThreadIdealProcessor(1, 2));
}

}  // namespace
}  // namespace vestan
