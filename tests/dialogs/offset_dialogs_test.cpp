// The tool offset and work coordinate dialogs over their working copies:
// the field arithmetic, the tabs and rows, what OK takes and when the file
// is to follow; and the commands at the window's dialogs, whose OK rewrites
// the controller definition file that is then read back.
#include "dialogs/offset_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nc/nc_modal_operations.h"
#include "shell/core/command_dispatcher.h"
#include "simulation/run_loop.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_runs.h"
#include "support/current_folder.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"
#include "support/session_records.h"

namespace vestan {
namespace {

TEST(EvaluateNumericField, AppliesOneOperatorAfterTheLeadingNumber) {
  struct Case {
    const char* Text;
    double Value;
    int32_t Applied;
  };
  const Case cases[] = {
      {"10+5", 15, 1},     {"4/0", 4, 1},      {"1+2+3", 3, 1},  {"-5-3", -8, 1},
      {"2*-3", -6, 1},     {"10-2.5", 7.5, 1}, {" 3*4", 12, 1},  {"1e-5", 1e-5, 0},
      {"1e2+1", 101, 1},   {"  7.5", 7.5, 0},  {"abc", 0, 0},    {"", 0, 0},
      {"-12.25", -12.25, 0}, {"8/-2", -4, 1},  {"x+5", 0, 0},
  };
  for (const Case& c : cases) {
    double value = -99;
    EXPECT_EQ(EvaluateNumericField(c.Text, value), c.Applied) << c.Text;
    EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
  }
}

struct ToolOffsets {
  OffsetMemory Memory;
  int32_t Modify = 1;
  ToolOffsets() {
    Memory.DGeometry[5] = 5.0f;
    Memory.DWear[5] = 0.5f;
    Memory.DGeometry[999] = 9.0f;
    // Shown as "    0.013": it must survive an OK as it is.
    Memory.DGeometry[7] = 0.0125f;
  }
};

TEST(ToolOffsetDialog, TabsRowsAndTheLastTab) {
  ToolOffsets t;
  ToolOffsetDialog d(ToolOffsetKind::kRadius, t.Memory, 3, t.Modify, true);
  EXPECT_EQ(d.Title(), "Setting of D-CODE");
  const std::string tabs = d.TextOf(1070);
  EXPECT_EQ(tabs.substr(0, 18), "01\n21\n41\n61\n81\n101");
  EXPECT_EQ(tabs.substr(tabs.size() - 7), "961\n981");
  EXPECT_EQ(d.TextOf(1071), "D01");
  EXPECT_EQ(d.TextOf(1095), "    5.000");
  EXPECT_EQ(d.TextOf(1115), "    0.500");
  EXPECT_TRUE(d.IsChecked(1131));

  EXPECT_EQ(d.Select(1070, 49), kDialogStays);
  EXPECT_EQ(d.TextOf(1071), "D981");
  EXPECT_EQ(d.TextOf(1089), "D999");
  EXPECT_EQ(d.TextOf(1109), "    9.000");
  // Number 1000 is beyond the table: blank and greyed, never read back.
  for (const int32_t id : {1090, 1110, 1130}) {
    EXPECT_EQ(d.TextOf(id), "") << id;
    EXPECT_FALSE(d.IsEnabled(id)) << id;
  }
  EXPECT_EQ(d.Select(1070, 50), kDialogStays);  // no such tab
  EXPECT_EQ(d.Page(), 49);

  ToolOffsetDialog h(ToolOffsetKind::kLength, t.Memory, 3, t.Modify, false);
  EXPECT_EQ(h.Title(), "工具長補正値(H-CODE)設定");
  EXPECT_EQ(h.TextOf(1071), "H01");
}

TEST(ToolOffsetDialog, WhatOkTakesAndWhetherTheFileFollows) {
  struct Case {
    const char* Name;
    int32_t MemoryType;
    int32_t Modify;
    bool Edit;
    float Geometry5, Wear5;
    bool Changed;
  };
  const Case cases[] = {
      {"edited", 3, 1, true, 2.5f, 0.25f, true},
      {"edited, the file left alone", 3, 0, true, 2.5f, 0.25f, false},
      {"nothing edited", 3, 1, false, 5.0f, 0.5f, false},
      // One value per number: the wear is greyed and stays as it was.
      {"no wear", 1, 1, true, 2.5f, 0.5f, true},
  };
  for (const Case& c : cases) {
    ToolOffsets t;
    t.Modify = c.Modify;
    ToolOffsetDialog d(ToolOffsetKind::kRadius, t.Memory, c.MemoryType, t.Modify, true);
    EXPECT_EQ(d.IsEnabled(1115), c.MemoryType >= 2) << c.Name;
    if (c.Edit) {
      d.Edit(1095, "2.5");
      d.Edit(1115, "0.25");
    }
    ASSERT_EQ(d.Click(kIdOk), 1) << c.Name;
    EXPECT_EQ(t.Memory.DGeometry[5], c.Geometry5) << c.Name;
    EXPECT_EQ(t.Memory.DWear[5], c.Wear5) << c.Name;
    EXPECT_EQ(t.Memory.DGeometry[7], 0.0125f) << c.Name;
    EXPECT_EQ(d.Changed(), c.Changed) << c.Name;
  }
}

TEST(ToolOffsetDialog, EditsOnOtherTabsAreKeptAndCancelKeepsTheTable) {
  ToolOffsets t;
  const OffsetMemory before = t.Memory;
  ToolOffsetDialog d(ToolOffsetKind::kLength, t.Memory, 3, t.Modify, true);
  d.Edit(1091, "100.5abc");  // H01: the leading number
  d.Select(1070, 1);
  EXPECT_EQ(d.TextOf(1071), "H21");
  d.Edit(1092, "-3");  // H22
  d.Select(1070, 0);
  EXPECT_EQ(d.TextOf(1091), "  100.500");
  // The switch is the program's: it toggles at once, Cancel or not.
  d.Click(1131);
  EXPECT_EQ(t.Modify, 0);
  EXPECT_EQ(d.Click(kIdCancel), 0);
  EXPECT_TRUE(t.Memory == before);

  ToolOffsetDialog again(ToolOffsetKind::kLength, t.Memory, 3, t.Modify, true);
  EXPECT_FALSE(again.IsChecked(1131));
  again.Edit(1091, "100.5");
  again.Select(1070, 1);
  again.Edit(1092, "-3");
  ASSERT_EQ(again.Click(kIdOk), 1);
  EXPECT_EQ(t.Memory.HGeometry[1], 100.5f);
  EXPECT_EQ(t.Memory.HGeometry[22], -3.0f);
  EXPECT_FALSE(again.Changed());  // the switch is off
}

TEST(ToolOffsetDialog, ANumberNoOffsetHoldsKeepsTheDialogOpen) {
  ToolOffsets t;
  const OffsetMemory before = t.Memory;
  ToolOffsetDialog d(ToolOffsetKind::kRadius, t.Memory, 3, t.Modify, true);
  d.Edit(1093, "1e39");
  EXPECT_EQ(d.Click(kIdOk), kDialogStays);
  EXPECT_NE(d.TakeMessage().find("D03"), std::string::npos);
  EXPECT_TRUE(t.Memory == before);
  d.Edit(1093, "1e3");
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(t.Memory.DGeometry[3], 1000.0f);
}

struct WorkOffsets {
  OffsetMemory Memory;
  int32_t Modify = 1;
  WorkCoordinateFacts Facts;
  char Held = 0;
  WorkOffsets() {
    Memory.WorkOffsets[0] = {1, 2, 3, 0, 0};
    Memory.WorkOffsets[1] = {-50, -50, 110, 0, 0};
    Memory.WorkOffsets[2] = {100, -50, 110.0625, 0, 0};
    Memory.SelectedWorkOffset = 1;
    Facts.AxisLetters = {'X', 'Y', 'Z', 'A', 'C'};
    Facts.KeyHeld = [this](int32_t key) { return key == Held; };
  }
};

// A value whose text is longer than an edit holds (24 characters) is read
// back from the edit only when the person changed it.
TEST(OffsetDialogs, HugeValuesLeftAloneStayWhole) {
  ToolOffsets t;
  t.Memory.DGeometry[1] = 1e25f;
  t.Memory.DWear[1] = -1e25f;
  const OffsetMemory tools = t.Memory;
  ToolOffsetDialog d(ToolOffsetKind::kRadius, t.Memory, 3, t.Modify, true);
  ASSERT_EQ(d.Click(kIdOk), 1);
  EXPECT_TRUE(t.Memory == tools);
  EXPECT_FALSE(d.Changed());

  WorkOffsets w;
  w.Memory.WorkOffsets[1][0] = 1e25;
  const OffsetMemory work = w.Memory;
  WorkCoordinateDialog c(w.Memory, w.Modify, w.Facts, true);
  ASSERT_EQ(c.Click(kIdOk), 1);
  EXPECT_TRUE(w.Memory == work);
  EXPECT_FALSE(c.Changed());
}

TEST(WorkCoordinateDialog, RowLabelsByDialectAndTheSelectionTicked) {
  WorkOffsets w;
  w.Memory.SelectedWorkOffset = 10;
  WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
  EXPECT_EQ(d.Title(), "Setting of Workpiece Coordinate");
  EXPECT_EQ(d.TextOf(1070).substr(0, 10), "1\n11\n21\n31");
  EXPECT_EQ(d.TextOf(1193), "C ");
  const std::vector<std::string> page0{"G54", "G55", "G56", "G57", "G58",
                                       "G59", "P1",  "P2",  "P3",  "P4"};
  for (int32_t r = 1; r <= 10; ++r) {
    EXPECT_EQ(d.TextOf(1522 + r), page0[static_cast<size_t>(r - 1)]);
    EXPECT_EQ(d.IsChecked(1522 + r), r == 10) << r;
  }
  EXPECT_EQ(d.TextOf(1290), "   -50.000");
  EXPECT_EQ(d.TextOf(1340), "     1.000");
  d.Select(1070, 1);
  EXPECT_EQ(d.TextOf(1523), "P5");
  EXPECT_EQ(d.TextOf(1532), "P14");
  EXPECT_FALSE(d.IsChecked(1532));

  w.Facts.ProductCode = 1;
  WorkCoordinateDialog numbered(w.Memory, w.Modify, w.Facts, false);
  EXPECT_EQ(numbered.Title(), "ワーク座標系の設定");
  EXPECT_EQ(numbered.TextOf(1523), "1");
  EXPECT_EQ(numbered.TextOf(1532), "10");
  EXPECT_EQ(numbered.TextOf(1280), "セット");
}

TEST(WorkCoordinateDialog, ClickingTheTickedRowByDialect) {
  for (const int32_t product : {0, 1}) {
    WorkOffsets w;
    w.Facts.ProductCode = product;
    WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
    d.Click(1523);  // entry 1, already in force
    EXPECT_EQ(d.IsChecked(1523), product == 0) << product;
    d.Click(1524);
    EXPECT_TRUE(d.IsChecked(1524));
    EXPECT_FALSE(d.IsChecked(1523));
    d.Click(1524);
    ASSERT_EQ(d.Click(kIdOk), 1);
    EXPECT_EQ(w.Memory.SelectedWorkOffset, product == 0 ? 2 : 0) << product;
  }
}

TEST(WorkCoordinateDialog, LeavingAFieldWorksItOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"10+5", "    15.000"}, {"4/0", "     4.000"},   {"2*-3", "    -6.000"},
      {"1e-5", "     0.000"}, {"-5-3", "    -8.000"}, {"zz", "     0.000"},
  };
  for (const auto& [typed, shown] : cases) {
    WorkOffsets w;
    WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
    d.Edit(1296, typed);  // G55 Y
    d.Leave(1296);
    EXPECT_EQ(d.TextOf(1296), shown) << typed;
  }
  // Left as shown, a value keeps its digits beyond the shown three.
  WorkOffsets w;
  WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
  d.Leave(1297);
  d.Edit(1341, "7+1");  // EXOFS Y
  d.Leave(1341);
  ASSERT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(w.Memory.WorkOffsets[2][2], 110.0625);
  EXPECT_EQ(w.Memory.WorkOffsets[0][1], 8.0);
  EXPECT_TRUE(d.Changed());
}

TEST(WorkCoordinateDialog, SetTakesTheLastMeasuredPointByTheKeyHeld) {
  struct Case {
    char Held;
    std::array<const char*, 3> Shown;
  };
  const Case cases[] = {
      {0, {"    12.500", "   -40.000", "     7.250"}},
      {'X', {"    12.500", "   -50.000", "   110.000"}},
      {'Y', {"   -50.000", "   -40.000", "   110.000"}},
      {'Z', {"   -50.000", "   -50.000", "     7.250"}},
  };
  for (const Case& c : cases) {
    WorkOffsets w;
    w.Facts.LastMeasured = Vec3{12.5, -40, 7.25};
    w.Held = c.Held;
    WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
    d.Click(1280);  // row 1, G54
    for (int32_t k = 0; k < 3; ++k)
      EXPECT_EQ(d.TextOf(1290 + k), c.Shown[static_cast<size_t>(k)]) << c.Held << k;
  }
  WorkOffsets none;
  WorkCoordinateDialog d(none.Memory, none.Modify, none.Facts, true);
  d.Click(1281);
  EXPECT_EQ(d.TextOf(1295), "   100.000");
}

TEST(WorkCoordinateDialog, OkTakesTheFieldsAsTypedAndCancelNothing) {
  WorkOffsets w;
  const OffsetMemory before = w.Memory;
  {
    WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
    d.Edit(1340, "5");
    d.Click(1524);
    EXPECT_EQ(d.Click(kIdCancel), 0);
    EXPECT_TRUE(w.Memory == before);
  }
  {
    // OK reads a field as it stands (the operator applies when it is left).
    WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
    EXPECT_EQ(d.Click(kIdOk), 1);
    EXPECT_FALSE(d.Changed());
    EXPECT_TRUE(w.Memory == before);
  }
  WorkCoordinateDialog d(w.Memory, w.Modify, w.Facts, true);
  d.Select(1070, 19);
  EXPECT_EQ(d.TextOf(1532), "P194");
  d.Edit(1335, "10+5");  // entry 200 X
  d.Edit(1339, "1e999");
  EXPECT_EQ(d.Click(kIdOk), kDialogStays);
  EXPECT_FALSE(d.TakeMessage().empty());
  EXPECT_TRUE(w.Memory == before);
  d.Edit(1339, "-90");
  ASSERT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(w.Memory.WorkOffsets[200], (WorkOffsetValues{10, 0, 0, 0, -90}));
  EXPECT_TRUE(d.Changed());
}

// Machine = program + active offset stays put while the offset follows
// EXOFS + the selected entry.
TEST(ShiftActiveWorkOffset, TheProgramPositionFollowsTheNewOffset) {
  OffsetMemory m;
  m.WorkOffsets[0] = {1, 2, 3, 0, 0};
  m.WorkOffsets[2] = {10, 20, 30, 5, 0};
  m.SelectedWorkOffset = 2;
  m.ActiveWorkOffset = {0, 0, 0, 0, 0};
  AxisPosition p{100, 100, 100, 0, 0};
  ShiftActiveWorkOffset(m, p);
  EXPECT_EQ(p, (AxisPosition{89, 78, 67, -5, 0}));
  EXPECT_EQ(m.ActiveWorkOffset, (WorkOffsetValues{11, 22, 33, 5, 0}));

  // X, Y and Z in place: the rotary part alone moves nothing.
  m.WorkOffsets[2][3] = 7;
  ShiftActiveWorkOffset(m, p);
  EXPECT_EQ(p, (AxisPosition{89, 78, 67, -5, 0}));
  EXPECT_EQ(m.ActiveWorkOffset[3], 5);

  // None selected: EXOFS alone.
  m.SelectedWorkOffset = 0;
  ShiftActiveWorkOffset(m, p);
  EXPECT_EQ(p, (AxisPosition{99, 98, 97, 0, 0}));
  EXPECT_EQ(m.ActiveWorkOffset, (WorkOffsetValues{1, 2, 3, 0, 0}));
}

// The commands as the window sends them, the dialogs answered by Act.
class ScriptedOffsetView final : public DialogView {
 public:
  std::function<int32_t(DialogModel&)> Act = [](DialogModel& d) { return d.Click(kIdOk); };
  bool PersonPresent() const override { return true; }
  int32_t Show(DialogModel& dialog) override { return Act(dialog); }
};

struct OffsetWorld {
  testing::ScratchFolder Folder;
  testing::CurrentFolder Here{Folder.Path()};
  RecordingHost Host;
  std::unique_ptr<Session> Owned = std::make_unique<Session>(Host);
  Session& S = *Owned;
  SessionPorts Ports{S};
  ShellState Shell;
  ScriptedOffsetView* View = nullptr;
  std::unique_ptr<ModelDialogs> Dialogs;
  std::unique_ptr<CommandDispatcher> D;
  std::string Ctl;
  std::string Original;

  OffsetWorld() {
    std::filesystem::copy(VESTAN_DATA_DIR, Folder / "data", std::filesystem::copy_options::recursive);
    testing::ReadSettingsOf(S, {Folder.Path(), Folder / "data/vestan9", 0});
    EXPECT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(S)).State, kFileRead);
    EXPECT_EQ(ReadControllerInto(testing::DefinitionReadsOf(S)).State, kFileRead);
    EXPECT_EQ(ReadMachineInto(testing::DefinitionReadsOf(S), 1).State, kFileRead);
    S.App.EnglishMode = 1;
    Ctl = S.Defs.Paths.Controller;
    Original = testing::ScratchFolder::Read(Ctl);
    auto view = std::make_unique<ScriptedOffsetView>();
    View = view.get();
    Dialogs = std::make_unique<ModelDialogs>(Ports.Dialogs, Ports.ControlPoint, Ports.AfterDialog,
                                             std::make_unique<HeadlessDialogs>(S.CommandLine),
                                             std::move(view));
    D = std::make_unique<CommandDispatcher>(Ports.Commands, Ports.Documents, Shell, *Dialogs);
  }
  // The controller definition read again from its file.
  void ReadBack() {
    S.Memory.Offsets = OffsetMemory{};
    ASSERT_EQ(ReadControllerInto(testing::DefinitionReadsOf(S)).State, kFileRead);
  }
};

TEST(OffsetCommands, OkRewritesTheControllerFileKeepingTheOldAsBak) {
  OffsetWorld w;
  ASSERT_EQ(w.S.Memory.Offsets.DGeometry[2], 3.0f);
  w.View->Act = [](DialogModel& d) {
    d.Edit(1092, "3.75");  // D02
    d.Edit(1112, "-0.02");
    d.Select(1070, 2);
    d.Edit(1091, "1.5");  // D41
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kRadiusOffsets, 0), 1);
  EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl + ".bak"), w.Original);
  const std::string radiusWritten = testing::ScratchFolder::Read(w.Ctl);
  w.View->Act = [](DialogModel& d) {
    d.Edit(1296, "-50+20");  // G55 Y
    d.Leave(1296);
    d.Click(1524);  // G55 in force
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kWorkCoordinates, 0), 1);
  EXPECT_EQ(w.S.Memory.Offsets.ActiveWorkOffset, (WorkOffsetValues{100, -30, 110, 0, 0}));
  EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl + ".bak"), radiusWritten);

  w.ReadBack();
  const OffsetMemory& m = w.S.Memory.Offsets;
  EXPECT_EQ(m.DGeometry[2], 3.75f);
  EXPECT_EQ(m.DWear[2], -0.02f);
  EXPECT_EQ(m.DGeometry[41], 1.5f);
  EXPECT_EQ(m.DGeometry[1], 5.0f);
  EXPECT_EQ(m.HGeometry[3], 110.25f);
  EXPECT_EQ(m.WorkOffsets[2], (WorkOffsetValues{100, -30, 110, 0, 0}));
  EXPECT_EQ(m.WorkOffsets[1], (WorkOffsetValues{-50, -50, 110, 0, 0}));
  // Every other line stays where it was.
  const std::string now = testing::ScratchFolder::Read(w.Ctl);
  EXPECT_EQ(now.substr(0, now.find("MEMORY D01")), w.Original.substr(0, w.Original.find("MEMORY D01")));
}

TEST(OffsetCommands, NoRewriteUnchangedOrSwitchedOffAndNoneWithNobodyThere) {
  OffsetWorld w;
  const auto noBackup = [&] { return !std::filesystem::exists(w.Ctl + ".bak"); };
  ASSERT_EQ(w.D->Execute(CommandId::kLengthOffsets, 0), 1);
  ASSERT_EQ(w.D->Execute(CommandId::kWorkCoordinates, 0), 1);
  EXPECT_TRUE(noBackup());
  w.View->Act = [](DialogModel& d) {
    d.Click(1131);  // "Modify CTL-File" off
    d.Edit(1091, "77");
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kLengthOffsets, 0), 1);
  EXPECT_EQ(w.S.Memory.Offsets.HGeometry[1], 77.0f);
  EXPECT_TRUE(noBackup());
  EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl), w.Original);
  // The switch stays off for the next dialog.
  w.View->Act = [](DialogModel& d) {
    EXPECT_FALSE(d.IsChecked(1131));
    d.Edit(1290, "1");
    d.Leave(1290);
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kWorkCoordinates, 0), 1);
  EXPECT_TRUE(noBackup());
  // Nobody at the window: the headless answer is still no.
  ModelDialogs headless(w.Ports.Dialogs, w.Ports.ControlPoint, w.Ports.AfterDialog,
                        std::make_unique<HeadlessDialogs>(w.S.CommandLine), nullptr);
  EXPECT_FALSE(headless.Open(CommandId::kRadiusOffsets));
  EXPECT_FALSE(headless.Open(CommandId::kWorkCoordinates));
}

// After a run the length offset stays in force: a stock made then (or an
// offset of the workpiece) sets the tool up again on the new grid, which
// is no tool change and books nothing; an offset dialog's OK writes the
// lines of what was changed in it and leaves the file's other lines as
// they are, whatever the table holds.
TEST(OffsetCommands, AStockKeepsTheOffsetsAndOkWritesOnlyTheChangedLines) {
  OffsetWorld w;
  Session& s = w.S;
  s.Records.Nc().Modal.Tools.CurrentToolNumber = 7;
  s.Records.Nc().Modal.Length.LengthCompensationActive = 1;
  const OffsetMemory before = s.Memory.Offsets;
  ASSERT_EQ(before.HGeometry[7], 50.0f);
  // The origin box, then an offset of it: OK at once in each dialog.
  s.Defs.Settings.Pitch.AutoPitch = 0;
  s.Defs.Settings.Pitch.WorkPitchSetting = 2.0;
  w.View->Act = [](DialogModel& d) {
    d.Edit(1464, "40");
    d.Edit(1474, "40");
    d.Edit(1484, "20");
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kOriginBoxStock, 0), 1);
  ASSERT_NE(s.Records.Work().WorkPresent, 0);
  w.View->Act = [](DialogModel& d) {
    d.Edit(206, "1");
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kOffsetWork, 0), 1);
  EXPECT_TRUE(s.Memory.Offsets == before);

  // The H dialog shows H07 as it is; H01 changed there. The table's H03 is
  // lost behind the dialog's back: the file keeps its own line.
  s.Memory.Offsets.HGeometry[3] = 0.0f;
  s.Memory.Offsets.HWear[3] = 0.0f;
  w.View->Act = [](DialogModel& d) {
    EXPECT_EQ(d.TextOf(1097), "   50.000");  // H07
    d.Edit(1091, "77");                      // H01
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kLengthOffsets, 0), 1);
  std::string expected = w.Original;
  const std::string h01 = "MEMORY H01= 100.000000,0.000000";
  ASSERT_NE(expected.find(h01), std::string::npos);
  expected.replace(expected.find(h01), h01.size(), "MEMORY H01= 77.000000,0.000000");
  EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl), expected);

  // The work coordinates likewise: G55 changed, G54 left as the file has it.
  s.Memory.Offsets.WorkOffsets[1] = {0, 0, 0, 0, 0};
  w.View->Act = [](DialogModel& d) {
    d.Edit(1295, "101");  // G55 X
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kWorkCoordinates, 0), 1);
  const std::string g55 = "MEMORY G55= (100,-50,110,0,0)";
  ASSERT_NE(expected.find(g55), std::string::npos);
  expected.replace(expected.find(g55), g55.size(), "MEMORY G55= (101,-50,110,0,0)");
  EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl), expected);
}

// A run, then the tool list's ready box: the tool changed by hand books no
// length into the offsets, whatever the run left in force; the H dialog
// then shows the file's values, and an OK writes of H01 only the wear
// typed there.
TEST(OffsetCommands, AToolChangedByHandAfterARunKeepsTheFilesLengthOffsets) {
  struct Case {
    const char* Name;
    const char* End;  // the program's last blocks before M30
    bool Run;
    bool Abort;  // at the M00 after the second tool change
  };
  const Case cases[] = {
      {"no run before", "", false, false},
      {"a run ending with G43 in force", "", true, false},
      {"an aborted run", "M00\n", true, true},
      {"a run ending with G49", "G49\n", true, false},
  };
  for (const Case& c : cases) {
    OffsetWorld w;
    Session& s = w.S;
    const OffsetMemory& m = s.Memory.Offsets;
    ASSERT_EQ(m.HGeometry[1], 100.0f);
    ASSERT_EQ(m.HGeometry[2], 95.5f);
    if (c.Run) {
      s.Defs.Paths.NcProgram = w.Folder.Write(
          "run.nc",
          std::string("%\nG90 G17 G21 G40 G49 G80\nT1 M6\nG54 G00 X-10. Y50. Z10.\n"
                      "G43 H1 Z10.\nG01 Z-1. F500\nX60.\nG00 Z10.\nT2 M6\nG43 H2 Z10.\n") +
              c.End + "G00 X20.\nM30\n%\n");
      testing::MakeBoxStock(s, {-50, -50, 80, 50, 50, 110}, 1.0);
      s.Defs.Controller.StopOption = c.Abort ? 1 : 0;
      s.Control.CuttingMode.store(kCuttingShowResult);
      w.Host.OnSleep = [&s](int32_t ms) {
        if (ms == kPausedWaitMs && s.Control.Paused.load() != 0) s.Control.Abort.store(1);
      };
      SimulationThreadProc(s);
      s.Control.CuttingMode.store(0);
      s.Control.Abort.store(0);
      s.Control.Paused.store(0);
      EXPECT_EQ(ToolInSpindle(s.Records.Nc()), 2) << c.Name;
      EXPECT_EQ(s.Records.Nc().Modal.Length.LengthOffsetInForce(), *c.End != 'G') << c.Name;
      EXPECT_EQ(m.HGeometry[2], 95.5f) << c.Name;
    }
    // The ready box's tool changes: tool 4, whose H number the file does
    // not give (a booking would put its length 70 there), then tool 1.
    s.Defs.Settings.ToolBasePoint = kBaseLengthTop;
    for (const int32_t tool : {4, 1}) {
      s.ToolList.ReadyTool = tool;
      w.Ports.ToolList.Steps.ChangeTool(tool);
      w.Ports.ToolList.PositionChanged();
      EXPECT_EQ(ToolInSpindle(s.Records.Nc()), tool) << c.Name;
    }
    EXPECT_EQ(m.HGeometry[4], 0.0f) << c.Name;
    EXPECT_EQ(m.HGeometry[1], 100.0f) << c.Name;
    EXPECT_EQ(m.HGeometry[2], 95.5f) << c.Name;
    w.View->Act = [&c](DialogModel& d) {
      EXPECT_EQ(d.TextOf(1091), "  100.000") << c.Name;  // H01
      EXPECT_EQ(d.TextOf(1092), "   95.500") << c.Name;  // H02
      d.Edit(1111, "0.01");                              // H01's wear
      return d.Click(kIdOk);
    };
    ASSERT_EQ(w.D->Execute(CommandId::kLengthOffsets, 0), 1) << c.Name;
    std::string expected = w.Original;
    const std::string h01 = "MEMORY H01= 100.000000,0.000000";
    expected.replace(expected.find(h01), h01.size(), "MEMORY H01= 100.000000,0.010000");
    EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl), expected) << c.Name;
    EXPECT_EQ(m.HWear[1], 0.01f) << c.Name;
  }
}

// A value typed is written with the digits typed, not the float's nearest
// six decimals; what was not typed stays the file's text.
TEST(OffsetCommands, ATypedValueIsWrittenAsTyped) {
  OffsetWorld w;
  w.View->Act = [](DialogModel& d) {
    d.Edit(1092, "95.6");    // H02
    d.Edit(1113, "-0.013");  // H03's wear
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kLengthOffsets, 0), 1);
  std::string expected = w.Original;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"MEMORY H02= 95.500000,0.000000",
                                            "MEMORY H02= 95.600000,0.000000"},
        {"MEMORY H03= 110.250000,0.020000", "MEMORY H03= 110.250000,-0.013000"}})
    expected.replace(expected.find(from), from.size(), to);
  EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl), expected);
  w.ReadBack();
  EXPECT_EQ(w.S.Memory.Offsets.HGeometry[2], 95.6f);
  EXPECT_EQ(w.S.Memory.Offsets.HWear[3], -0.013f);
}

// G54 X from -50 to -40: the machine stays where it stood, the program
// position follows the new offset (0 becomes -10), and the next run starts
// from the start point again.
TEST(OffsetCommands, WorkCoordinatesOkKeepsTheMachineWhereItStands) {
  OffsetWorld w;
  Session& s = w.S;
  ASSERT_EQ(s.Memory.Offsets.ActiveWorkOffset[0], -50.0);
  s.Records.Nc().Position.ProgramPosition = {0, 0, 80, 0, 0};
  s.Records.Nc().Modal.ProgramPosition = s.Records.Nc().Position.ProgramPosition;
  testing::UpdatePositionOf(s);
  const AxisPosition machine = s.Records.Nc().Position.MachinePosition;
  w.View->Act = [](DialogModel& d) {
    d.Edit(1290, "-40");  // G54 X
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kWorkCoordinates, 0), 1);
  EXPECT_EQ(s.Memory.Offsets.ActiveWorkOffset[0], -40.0);
  EXPECT_EQ(s.Records.Nc().Position.ProgramPosition, (AxisPosition{-10, 0, 80, 0, 0}));
  EXPECT_EQ(s.Records.Nc().Modal.ProgramPosition, (AxisPosition{-10, 0, 80, 0, 0}));
  EXPECT_EQ(s.Records.Nc().Position.MachinePosition, machine);
}

TEST(OffsetCommands, AFailedRewriteIsToldAndTheFileStays) {
  OffsetWorld w;
  // A folder in the way of ".new".
  std::filesystem::create_directories(w.Ctl + ".new/x");
  w.View->Act = [](DialogModel& d) {
    d.Edit(1091, "4");
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(CommandId::kRadiusOffsets, 0), 1);
  EXPECT_EQ(w.S.Memory.Offsets.DGeometry[1], 4.0f);
  EXPECT_EQ(testing::ScratchFolder::Read(w.Ctl), w.Original);
  ASSERT_FALSE(w.Host.Messages.empty());
  EXPECT_NE(w.Host.Messages.back().Text.find("were not written into"), std::string::npos);
}

}  // namespace
}  // namespace vestan
