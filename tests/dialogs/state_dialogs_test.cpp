// The work state dialog, the basis point note and the version box: what
// they show and what they write back.
#include "dialogs/state_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestan {
namespace {

// The three state buttons' ids. The cases pair them with the stored state: Delete 2, Ignore 1,
// Available 0.
constexpr int32_t kDelete = 1396, kIgnore = 1397, kAvailable = 1398;

TEST(WorkStateDialog, TicksTheStateAndStoresItOnOk) {
  struct Case {
    int32_t Start;
    int32_t Click;
    int32_t End;  // the button that ends it
    // The value the state variable must hold once the dialog has ended.
    int32_t Stored;
  };
  // For example, {0, kDelete, kIdOk, 2} starts on Available, ticks Delete and stores 2 on OK. The
  // Cancel rows must leave Start in place.
  for (const Case& c : std::vector<Case>{{0, kDelete, kIdOk, 2},
                                         {0, kIgnore, kIdOk, 1},
                                         {1, kAvailable, kIdOk, 0},
                                         {2, kIgnore, kIdOk, 1},
                                         // Cancel after "Delete" leaves the state.
                                         {0, kDelete, kIdCancel, 0},
                                         {1, kDelete, kIdCancel, 1}}) {
    int32_t state = c.Start;
    // The dialog is given the caller's state and writes the choice back into it only when OK ends
    // it; true picks the English texts.
    WorkStateDialog d(state, true);
    // The button ticked on opening follows the start state.
    EXPECT_TRUE(d.IsChecked(c.Start == 2 ? kDelete : c.Start == 1 ? kIgnore : kAvailable));
    EXPECT_EQ(d.Click(c.Click), kDialogStays);
    // The buttons exclude each other: only the one just clicked is ticked.
    for (int32_t id : {kDelete, kIgnore, kAvailable}) EXPECT_EQ(d.IsChecked(id), id == c.Click);
    // Ending returns 1 for OK and 0 for Cancel.
    EXPECT_EQ(d.Click(c.End), c.End == kIdOk ? 1 : 0);
    EXPECT_EQ(state, c.Stored) << c.Start << " " << c.Click;
  }
}

TEST(WorkStateDialog, TextsInBothLanguages) {
  int32_t state = 0;
  WorkStateDialog english(state, true);
  EXPECT_EQ(english.Title(), "Work Delete/Ignore/Available");
  EXPECT_EQ(english.TextOf(kDelete), "Delete");
  EXPECT_EQ(english.TextOf(1444), "Note: Ignore = None Cut");
  WorkStateDialog japanese(state, false);
  EXPECT_EQ(japanese.Title(), "被切削材の削除/無効化/有効化");
  EXPECT_EQ(japanese.TextOf(kIgnore), "無効化");
  EXPECT_EQ(japanese.TextOf(kIdCancel), "&CANCEL");
}

TEST(BasisPointDialog, SaysWhetherTheOriginsMeet) {
  struct Case {
    std::array<double, 3> Offset;
    bool English;
    const char* Text;
    std::array<const char*, 3> Values;
  };
  // The third case's 0.0006 shows as "0.001" yet still reads "different", so the test only passes
  // if the comparison uses the unrounded offset and not the shown text. Each figure is
  // right-aligned in nine places with three decimals.
  const std::vector<Case> cases = {
      {{0, 0, 0}, true, "same as Machine Basis Point.", {"    0.000", "    0.000", "    0.000"}},
      {{0, 0, 0}, false, "機械座標系と同一です。", {"    0.000", "    0.000", "    0.000"}},
      {{0, 0, 0.0006},
       true,
       "different from Machine One.",
       {"    0.000", "    0.000", "    0.001"}},
      {{-250, 12.5, -300},
       false,
       "下記のようにズレがあります",
       {" -250.000", "   12.500", " -300.000"}},
  };
  for (const Case& c : cases) {
    BasisPointDialog d(c.Offset, c.English);
    EXPECT_EQ(d.TextOf(1049), c.Text);
    EXPECT_EQ(d.TextOf(1050), c.Values[0]);
    EXPECT_EQ(d.TextOf(1051), c.Values[1]);
    EXPECT_EQ(d.TextOf(1052), c.Values[2]);
    EXPECT_EQ(d.TextOf(1189), c.English ? "X :" : "Ｘ値＝");
    EXPECT_EQ(d.TextOf(1193), c.English ? "in Machine Coordinate." : "※機械座標系での位置");
  }
  BasisPointDialog d({0, 0, 0}, true);
  // OK returns 1; Cancel and control 1192 both return 0.
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(d.Click(kIdCancel), 0);
  EXPECT_EQ(d.Click(1192), 0);
}

// The figures the version box reads; a test's own.
MemoryStatusKb gMemory;
int32_t gWindows = 0;
// Counts only the window queries that ask for a list, so a test can check that a plain count asks
// for none.
int32_t gWindowListsAsked = 0;
MemoryStatusKb TestMemory() { return gMemory; }
int32_t TestWindows(bool list) {
  gWindowListsAsked += list ? 1 : 0;
  return gWindows;
}
// The revision is printed in hex, as "9E0A".
ProcessorInfo TestProcessors() { return {4, 8664, 6, 0x9E0A}; }

// Routes the dialog's memory, window and processor queries to this file's stubs, so the test
// controls every figure.
VersionSources TestSources(uint64_t workBytes) {
  VersionSources sources;
  sources.OsName = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0";
  sources.WorkBytes = workBytes;
  sources.Memory = &TestMemory;
  sources.OtherWindows = &TestWindows;
  sources.Processors = &TestProcessors;
  return sources;
}

TEST(VersionDialog, ShowsTheFiguresWithThousandsSeparators) {
  gMemory = {};
  gMemory.TotalPhysical = 16318812.0;
  // Kilobyte figures are cut, not rounded: 2345678.9 shows as "2,345,678".
  gMemory.AvailablePhysical = 2345678.9;
  gMemory.TotalPageFile = 999.0;
  gMemory.AvailablePageFile = 1000.0;
  gWindows = 1234;
  gWindowListsAsked = 0;
  // 10 << 20 bytes is 10,485,760, shown as 10,240 kilobytes.
  VersionDialog d(TestSources(10u << 20), true);
  EXPECT_EQ(d.Title(), "Version/Environment");
  EXPECT_EQ(d.TextOf(1088), "VESTAN9");
  EXPECT_EQ(d.TextOf(1177), "Version 2.51");
  EXPECT_EQ(d.TextOf(1089), "OS: Debian GNU/Linux 12 (bookworm), Linux 6.1.0");
  EXPECT_EQ(d.TextOf(1274), "16,318,812");
  EXPECT_EQ(d.TextOf(1275), "2,345,678");
  EXPECT_EQ(d.TextOf(1276), "999");
  EXPECT_EQ(d.TextOf(1277), "1,000");
  EXPECT_EQ(d.TextOf(1278), "1234");  // no comma
  EXPECT_EQ(d.TextOf(1279), "10,240");
  EXPECT_EQ(d.TextOf(1281), "Processors: 4  (Type 8664, Level 6, Revision 9E0A)");
  EXPECT_EQ(d.TimerMs(), 1000);

  // Each second the free memory and the window count again.
  gMemory.AvailablePhysical = 12.0;
  gMemory.TotalPhysical = 1.0;
  gWindows = 0;
  d.Tick();
  EXPECT_EQ(d.TextOf(1275), "12");
  EXPECT_EQ(d.TextOf(1274), "16,318,812");
  EXPECT_EQ(d.TextOf(1278), "0");
  EXPECT_EQ(gWindowListsAsked, 0);  // the count writes no list

  EXPECT_EQ(d.Click(kIdOk), kIdOk);
  EXPECT_EQ(d.Click(kIdCancel), kIdCancel);
}

TEST(VersionDialog, WithoutAWorkpieceTheSizeIsUndefined) {
  gMemory = {};
  VersionDialog d(TestSources(0), false);
  EXPECT_EQ(d.Title(), "バージョン/環境情報");
  // A workpiece size of zero shows "undefined " with its trailing space, not "0".
  EXPECT_EQ(d.TextOf(1279), "undefined ");
  // The box's own texts stay English.
  EXPECT_EQ(d.TextOf(1280), "Memory");
  EXPECT_EQ(d.TextOf(1275), "0");
}

TEST(VersionDialog, TheSystemsOwnFigures) {
  VersionSources sources;
  // Only the OS name is set; the memory, window and processor sources are left as constructed, and
  // the test reads the real system through them.
  sources.OsName = GetOsName().Name;
  VersionDialog d(sources, true);
  EXPECT_NE(d.TextOf(1274), "0");  // /proc/meminfo has the total
  EXPECT_EQ(d.TextOf(1278), "0");  // no desktop here lists the others' windows
}

}  // namespace
}  // namespace vestan
