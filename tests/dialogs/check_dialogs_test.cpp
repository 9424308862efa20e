// The interference check dialogs: what each button stores, the pairs a
// machine's rotary type greys, OK and Cancel; and the structure pairs'
// command, after which a part switched on has its mesh.
#include "dialogs/check_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "shell/core/command_dispatcher.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "support/current_folder.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"
#include "support/session_records.h"

namespace vestan {
namespace {

TEST(CuttingCheckDialog, EachButtonStoresItsValue) {
  struct Case {
    int32_t Button;
    int32_t InterferenceCheckSettings::*Setting;
    int32_t Value;
  };
  const Case cases[] = {
      {1346, &InterferenceCheckSettings::Interference, 2},
      {1338, &InterferenceCheckSettings::Interference, 0},
      // The arbor's third button stores 1, its second 2.
      {1343, &InterferenceCheckSettings::ArborCheck, 1},
      {1342, &InterferenceCheckSettings::ArborCheck, 2},
      {1354, &InterferenceCheckSettings::ArborCheck, 4},
      {1348, &InterferenceCheckSettings::HeightCheck, 1},
      {1355, &InterferenceCheckSettings::HeightCheck, 3},
      {1352, &InterferenceCheckSettings::ChipWidthCheck, 1},
      {1353, &InterferenceCheckSettings::ChipWidthCheck, 2},
  };
  for (const Case& c : cases) {
    InterferenceCheckSettings checks;
    checks.ArborCheck = 3;
    CuttingCheckDialog d(checks, true);
    EXPECT_TRUE(d.IsChecked(1339));
    EXPECT_TRUE(d.IsChecked(1344));
    d.Click(c.Button);
    EXPECT_TRUE(d.IsChecked(c.Button));
    // The other groups keep their ticks.
    EXPECT_EQ(d.IsChecked(1347), c.Setting != &InterferenceCheckSettings::HeightCheck);
    ASSERT_EQ(d.Click(kIdOk), 1);
    EXPECT_EQ(checks.*c.Setting, c.Value) << c.Button;
  }
}

TEST(CuttingCheckDialog, AValueWithoutAButtonAndOkOrCancel) {
  InterferenceCheckSettings checks;
  checks.ArborCheck = 7;
  checks.Interference = 2;
  checks.MachineCheckStops = 0;
  {
    CuttingCheckDialog d(checks, false);
    EXPECT_EQ(d.Title(), "各種干渉チェックの設定");
    for (const int32_t id : {1341, 1342, 1343, 1344, 1354}) EXPECT_FALSE(d.IsChecked(id)) << id;
    d.Click(1338);
    EXPECT_EQ(d.Click(kIdCancel), 0);
    EXPECT_EQ(checks.Interference, 2);
    EXPECT_EQ(checks.MachineCheckStops, 0);
  }
  CuttingCheckDialog d(checks, true);
  EXPECT_EQ(d.Title(), "Check Interference");
  EXPECT_EQ(d.TextOf(1343), "No/Output necessary length");
  ASSERT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(checks.ArborCheck, 7);
  // OK brings the stop flag in step even when nothing changed.
  EXPECT_EQ(checks.MachineCheckStops, 1);
}

TEST(MachineCheckDialog, TheRotaryTypeGreysWhatTheMachineCannotHave) {
  // Enabled: the HEAD2 group, the HEAD1 group, the TABLE2 rows (TOOL,
  // ARBOR, HEAD) and the TABLE1 rows of TOOL, ARBOR and HEAD.
  struct Case {
    int32_t RotaryType;
    bool Head2, Head1, Table2, Table1;
  };
  const Case cases[] = {
      {kRotaryNone, false, true, false, true},
      {kRotaryHead, true, true, false, false},
      {kRotaryTable, false, false, true, true},
      {kRotaryMix, false, true, false, true},
  };
  for (const Case& c : cases) {
    InterferenceCheckSettings checks;
    MachineCheckDialog d(checks, c.RotaryType, true);
    const std::string at = "rotary type " + std::to_string(c.RotaryType);
    EXPECT_EQ(d.IsEnabled(1524), c.Head2) << at;
    EXPECT_EQ(d.IsEnabled(1504), c.Head2) << at;
    EXPECT_EQ(d.IsEnabled(1545), c.Head2) << at;
    EXPECT_EQ(d.IsEnabled(1525), c.Head1) << at;
    EXPECT_EQ(d.IsEnabled(1546), c.Head1) << at;
    for (const int32_t id : {1477, 1470, 1492, 1570}) EXPECT_EQ(d.IsEnabled(id), c.Table2) << at << " " << id;
    for (const int32_t id : {1478, 1473, 1495, 1579}) EXPECT_EQ(d.IsEnabled(id), c.Table1) << at << " " << id;
    EXPECT_EQ(d.IsEnabled(1552), c.Table1 && c.Head1) << at;  // HEAD1 vs TABLE1
    // Always there: the vice and table rows, the plain head.
    for (const int32_t id : {1467, 1483, 1489, 1564, 1582}) EXPECT_TRUE(d.IsEnabled(id)) << at;
  }
}

TEST(MachineCheckDialog, OkWritesEveryPairAGreyedOneUnchanged) {
  InterferenceCheckSettings checks;
  checks.Pairs[1] = 2;  // TOOL-TABLE2 on a machine without tables
  checks.Pairs[3] = 0;
  {
    MachineCheckDialog d(checks, kRotaryNone, false);
    EXPECT_EQ(d.Title(), "構造物干渉チェックの設定(暫定仕様)");
    EXPECT_EQ(d.TextOf(1468), "中断");
    d.Click(1484);
    EXPECT_EQ(d.Click(kIdCancel), 0);
    EXPECT_EQ(checks.Pairs[3], 0);
  }
  MachineCheckDialog d(checks, kRotaryNone, true);
  EXPECT_EQ(d.TextOf(1469), "Stop");
  EXPECT_TRUE(d.IsChecked(1472));
  d.Click(1470);  // greyed: no effect
  d.Click(1484);  // TOOL-TABLE: Yes
  EXPECT_TRUE(d.IsChecked(1484));
  EXPECT_FALSE(d.IsChecked(1483));
  d.Click(1587);  // HEAD-BASIC: Stop
  ASSERT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(checks.Pairs[1], 2);
  EXPECT_EQ(checks.Pairs[3], 1);
  EXPECT_EQ(checks.Pairs[24], 2);
  EXPECT_EQ(checks.MachineCheckStops, 1);
}

class AnsweringView final : public DialogView {
 public:
  std::function<int32_t(DialogModel&)> Act;
  bool PersonPresent() const override { return true; }
  int32_t Show(DialogModel& dialog) override { return Act(dialog); }
};

// The machine read while nothing checked against the table: switched on
// in the dialog, the table's mesh is there for the checks.
TEST(MachineCheckCommand, APairSwitchedOnLoadsItsPart) {
  testing::ScratchFolder folder;
  testing::CurrentFolder here{folder.Path()};
  std::filesystem::copy(VESTAN_DATA_DIR, folder / "data", std::filesystem::copy_options::recursive);
  RecordingHost host;
  auto owned = std::make_unique<Session>(host);
  Session& s = *owned;
  testing::ReadSettingsOf(s, {folder.Path(), folder / "data/vestan9", 0});
  for (const size_t pair : {3u, 8u, 12u, 17u, 23u}) s.Defs.Checks.Pairs[pair] = 0;  // every TABLE pair
  ASSERT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead);
  ASSERT_EQ(ReadControllerInto(testing::DefinitionReadsOf(s)).State, kFileRead);
  ASSERT_EQ(ReadMachineInto(testing::DefinitionReadsOf(s), 1).State, kFileRead);
  ASSERT_EQ(s.Meshes.Table.FacetCount(), 0);
  auto view = std::make_unique<AnsweringView>();
  AnsweringView& answering = *view;
  SessionPorts ports(s);
  ModelDialogs dialogs(ports.Dialogs, ports.ControlPoint, ports.AfterDialog,
                       std::make_unique<HeadlessDialogs>(s.CommandLine), std::move(view));
  ShellState shell;
  CommandDispatcher dispatcher(ports.Commands, ports.Documents, shell, dialogs);

  answering.Act = [](DialogModel& d) {
    d.Click(1484);
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(dispatcher.Execute(CommandId::kMachineInterferenceCheck, 0), 0);
  EXPECT_EQ(s.Meshes.Table.FacetCount(), 0);
  answering.Act = [](DialogModel& d) {
    d.Click(1484);
    return d.Click(kIdOk);
  };
  EXPECT_EQ(dispatcher.Execute(CommandId::kMachineInterferenceCheck, 0), 1);
  EXPECT_EQ(s.Defs.Checks.Pairs[3], 1);
  EXPECT_GT(s.Meshes.Table.FacetCount(), 0);

  answering.Act = [](DialogModel& d) {
    d.Click(1346);
    return d.Click(kIdOk);
  };
  EXPECT_EQ(dispatcher.Execute(CommandId::kCuttingInterferenceCheck, 0), 1);
  EXPECT_EQ(s.Defs.Checks.Interference, 2);
}

}  // namespace
}  // namespace vestan
