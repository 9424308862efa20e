// The workpiece commands whose dialogs this folder makes, through the
// dispatcher as the window sends them: the dialogs' port over the headless
// one, its view answering as a person would; the workpiece saved as a DME
// file and read back, its columns checked against the cut they should show.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "definitions/settings_writer.h"
#include "dialogs/model_dialogs.h"
#include "dialogs/stock_dialogs.h"
#include "machine/composed_work_frame.h"
#include "model/model_flag_passes.h"
#include "model/model_history.h"
#include "modelfiles/dme_file.h"
#include "platform/profile_file.h"
#include "shell/core/command_dispatcher.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"
#include "support/current_folder.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"
#include "support/session_records.h"

namespace vestan {
namespace {

using enum CommandId;

// Answers each dialog with Act (by default OK at once) and keeps the titles
// shown.
class ScriptedView final : public DialogView {
 public:
  std::function<int32_t(DialogModel&)> Act = [](DialogModel& d) { return d.Click(kIdOk); };
  std::vector<std::string> Shown;
  bool Present = true;
  bool PersonPresent() const override { return Present; }
  int32_t Show(DialogModel& dialog) override {
    Shown.push_back(dialog.Title());
    return Act(dialog);
  }
};

struct World {
  testing::ScratchFolder Folder;
  testing::CurrentFolder Here{Folder.Path()};
  RecordingHost Host;
  std::unique_ptr<Session> Owned;
  std::unique_ptr<SessionPorts> Ports;
  ShellState Shell;
  ScriptedView* View = nullptr;
  std::unique_ptr<ModelDialogs> Dialogs;
  std::unique_ptr<CommandDispatcher> D;

  World() {
    std::filesystem::copy(VESTAN_DATA_DIR, Folder / "data", std::filesystem::copy_options::recursive);
    Owned = std::make_unique<Session>(Host);
    Session& s = *Owned;
    testing::ReadSettingsOf(s, {Folder.Path(), Folder / "data/vestan9", 0});
    EXPECT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead);
    EXPECT_EQ(ReadControllerInto(testing::DefinitionReadsOf(s)).State, kFileRead);
    EXPECT_EQ(ReadMachineInto(testing::DefinitionReadsOf(s), 1).State, kFileRead);
    s.App.EnglishMode = 1;
    auto view = std::make_unique<ScriptedView>();
    View = view.get();
    Ports = std::make_unique<SessionPorts>(s);
    Dialogs = std::make_unique<ModelDialogs>(
        Ports->Dialogs, Ports->ControlPoint, Ports->AfterDialog,
        std::make_unique<HeadlessDialogs>(s.CommandLine), std::move(view));
    D = std::make_unique<CommandDispatcher>(Ports->Commands, Ports->Documents, Shell, *Dialogs);
    EnableNcMenuItems(Shell.Menu, false);
    // A 100 x 100 x 30 box at pitch 2, then cut: a corner notch 10 deep
    // (x > 0, y > 0 down to Z100), taken by an XYZ cut removing its inside.
    PitchSettings& p = s.Defs.Settings.Pitch;
    p.AutoPitch = 0;
    p.WorkPitchSetting = p.WorkPitch = 2.0;
    s.Defs.Settings.Stock.Box = {-50, -50, 80, 50, 50, 110};
    s.CommandLine.stockShapeKind.store(1);
    s.Defs.Paths.WorkLoad.clear();
    D->Automation.store(1);
    EXPECT_EQ(D->Execute(kLoadWork, 0), 1);
    D->Automation.store(0);
    EXPECT_EQ(XyzCut({0, 0, 100}, {60, 60, 120}, true), 1);
  }
  Session& S() { return *Owned; }
  DexelModel& Work() { return S().Records.Work().Workpiece(); }

  // The XYZ cut of the box low..high, removing its inside or its outside.
  int64_t XyzCut(const Vec3& low, const Vec3& high, bool removeInside) {
    View->Act = [&](DialogModel& d) {
      constexpr int32_t kMax[3] = {1016, 1018, 1019}, kMin[3] = {1015, 1017, 1020};
      for (int32_t a = 0; a < 3; ++a) {
        d.Edit(kMax[a], std::to_string(high[a]));
        d.Edit(kMin[a], std::to_string(low[a]));
      }
      if (d.IsChecked(1524) != removeInside) d.Click(1524);
      return d.Click(kIdOk);
    };
    return D->Execute(kXyzCut, 0);
  }
  // The workpiece saved by the save command and read back.
  DexelModel SavedAndRead(const std::string& name) {
    const std::string path = Folder / name;
    S().Defs.Paths.WorkSave = path;
    Shell.PathPreset = 1;
    EXPECT_EQ(D->Execute(kSaveWork, 0), 1);
    DexelModel read;
    EXPECT_EQ(LoadDmeFile(read, path, 0, S().Frame), kModelOk);
    return read;
  }
};

// The Z column at machine (x, y) of a model placed as it is: its values.
std::vector<double> ZColumnAt(const DexelModel& m, double x, double y) {
  for (int32_t i = 0; i < m.CountX; ++i)
    for (int32_t j = 0; j < m.CountY; ++j)
      if (std::fabs(m.GridX[i] - x) < 1e-9 && std::fabs(m.GridY[j] - y) < 1e-9) {
        const auto values = DexelColumnValues(m.ZSet(), ColumnIndexZ(m, i, j));
        return {values.begin(), values.end()};
      }
  ADD_FAILURE() << "no column at " << x << ", " << y;
  return {};
}

// Every Z column of the model against expected, but those on the stock's
// sides and the cuts' edges, where a column on a bound follows its own rule.
void ExpectZColumns(const DexelModel& m,
                    const std::function<std::vector<double>(double, double)>& expected,
                    std::vector<double> edges, const char* what) {
  edges.insert(edges.end(), {-50.0, 50.0});
  int32_t checked = 0;
  for (int32_t i = 0; i < m.CountX; ++i)
    for (int32_t j = 0; j < m.CountY; ++j) {
      const double x = m.GridX[i], y = m.GridY[j];
      bool onEdge = false;
      for (double e : edges) onEdge = onEdge || std::fabs(x - e) < 1e-9 || std::fabs(y - e) < 1e-9;
      if (onEdge) continue;
      const auto values = DexelColumnValues(m.ZSet(), ColumnIndexZ(m, i, j));
      const std::vector<double> want =
          std::fabs(x) > 50 || std::fabs(y) > 50 ? std::vector<double>{} : expected(x, y);
      EXPECT_EQ(std::vector<double>(values.begin(), values.end()), want)
          << what << " at " << x << ", " << y;
      ++checked;
    }
  EXPECT_GT(checked, 100) << what;
}

TEST(XyzCutCommand, ClipsTheCutWorkpieceAndUndoGivesItBack) {
  World w;
  ASSERT_TRUE(w.Work().Allocated());
  const std::string before = BuildDmeImage(w.Work(), 0, w.S().Frame);

  // Keep the inside of a box that takes in the notch's corner.
  ASSERT_EQ(w.XyzCut({-20, -20, 85}, {20, 20, 105}, false), 1);
  EXPECT_EQ(w.View->Shown.back(), "XYZ cut");
  const DexelModel read = w.SavedAndRead("cut.dme");
  const auto expected = [](double x, double y) -> std::vector<double> {
    if (std::fabs(x) > 20 || std::fabs(y) > 20) return {};
    return {85.0, x > 0 && y > 0 ? 100.0 : 105.0};
  };
  ExpectZColumns(read, expected, {-20, 0, 20}, "kept inside");
  EXPECT_EQ(ZColumnAt(read, 10, 10), (std::vector<double>{85.0, 100.0}));
  EXPECT_EQ(ZColumnAt(read, -10, 10), (std::vector<double>{85.0, 105.0}));
  EXPECT_EQ(ZColumnAt(read, 30, 0), std::vector<double>{});

  PopModelHistory(w.Work());
  EXPECT_TRUE(BuildDmeImage(w.Work(), 0, w.S().Frame) == before);
}

TEST(XyzCutCommand, CancelAndOkAtOnceLeaveTheWorkpiece) {
  World w;
  const std::string before = BuildDmeImage(w.Work(), 0, w.S().Frame);
  w.View->Act = [](DialogModel& d) { return d.Click(kIdCancel); };
  EXPECT_EQ(w.D->Execute(kXyzCut, 0), 0);
  // The notch's cut left "remove the inside" ticked: OK at once with it
  // off keeps everything.
  w.View->Act = [](DialogModel& d) {
    EXPECT_TRUE(d.IsChecked(1524));
    d.Click(1524);
    return d.Click(kIdOk);
  };
  EXPECT_EQ(w.D->Execute(kXyzCut, 0), 1);
  EXPECT_TRUE(BuildDmeImage(w.Work(), 0, w.S().Frame) == before);
  // Nobody at the window: the command is cancelled as before.
  w.View->Present = false;
  const size_t shown = w.View->Shown.size();
  EXPECT_EQ(w.D->Execute(kXyzCut, 0), 0);
  EXPECT_EQ(w.View->Shown.size(), shown);
}

TEST(OffsetCommand, GrowsTheCutWorkpieceAlongZAndUndoGivesItBack) {
  World w;
  const int32_t oldCount = w.Work().CountX;
  Vec3 oldMin, oldMax;
  ComputeMaterialBounds(w.Work(), oldMin, oldMax);
  std::vector<std::vector<double>> oldColumns;
  for (double x : {-30.0, 30.0}) oldColumns.push_back(ZColumnAt(w.Work(), x, 30.0));

  w.View->Act = [](DialogModel& d) {
    d.Click(205);  // Z
    d.Edit(206, "4");
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kOffsetWork, 0), 1);
  EXPECT_EQ(w.View->Shown.back(), "Offset");
  EXPECT_EQ(w.Shell.OffsetDirection, 2);
  EXPECT_EQ(w.S().Defs.Settings.OffsetValue, 4.0);
  const DexelModel read = w.SavedAndRead("offset.dme");
  // Two cells more on every side: the grid holds the growth.
  EXPECT_EQ(read.CountX, oldCount + 4);
  const auto expected = [](double x, double y) -> std::vector<double> {
    return {76.0, x > 0 && y > 0 ? 104.0 : 114.0};
  };
  ExpectZColumns(read, expected, {0}, "grown along Z");
  EXPECT_EQ(ZColumnAt(read, -52, 0), std::vector<double>{});

  PopModelHistory(w.Work());
  Vec3 min, max;
  ComputeMaterialBounds(w.Work(), min, max);
  EXPECT_EQ(min, oldMin);
  EXPECT_EQ(max, oldMax);
  EXPECT_EQ(ZColumnAt(w.Work(), -30, 30), oldColumns[0]);
  EXPECT_EQ(ZColumnAt(w.Work(), 30, 30), oldColumns[1]);
}

TEST(OffsetCommand, AnEmptyValueOrCancelOffsetsNothing) {
  World w;
  const std::string before = BuildDmeImage(w.Work(), 0, w.S().Frame);
  w.View->Act = [](DialogModel& d) {
    d.Edit(206, "");
    return d.Click(kIdOk);
  };
  EXPECT_EQ(w.D->Execute(kOffsetWork, 0), 0);
  EXPECT_EQ(w.S().Defs.Settings.OffsetValue, 0.0);
  w.View->Act = [](DialogModel& d) {
    d.Edit(206, "3");
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(w.D->Execute(kOffsetWork, 0), 0);
  EXPECT_EQ(w.S().Defs.Settings.OffsetValue, 0.0);
  EXPECT_TRUE(BuildDmeImage(w.Work(), 0, w.S().Frame) == before);
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// The stock commands from their dialogs: the origin box built with both
// margins, the reversed corners of the two-point box refused, a cylinder of
// negative length laid from its base backwards.
TEST(StockCommands, BuildWhatTheDialogsSay) {
  World w;
  w.View->Act = [](DialogModel& d) {
    d.Click(1461);
    d.Edit(1464, "100");
    d.Edit(1466, "5");
    d.Edit(1468, "5");
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kOriginBoxStock, 0), 1);
  EXPECT_EQ(w.View->Shown.back(), "Define Work by Origin Point");
  Vec3 min, max;
  ComputeMaterialBounds(w.Work(), min, max);
  const double originX = w.S().Memory.Offsets.ActiveWorkOffset[0];
  EXPECT_NEAR(min[0] - originX, -55.0, 1e-9);
  EXPECT_NEAR(max[0] - originX, 55.0, 1e-9);

  w.View->Act = [](DialogModel& d) {
    d.Edit(144, "10");
    d.Edit(147, "10");
    return d.Click(kIdOk);
  };
  EXPECT_EQ(w.D->Execute(kTwoPointStock, 0), 0);
  const std::vector<std::string> boxes = w.Host.Texts(RecordingHost::Call::kMessage);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "The maximum and the minimum of Z value are reversed.");
}

// A stock dialog's "Control Point" button: the point dialog over the
// specified point, whose OK keeps the point and writes it to the settings
// at once, even when the stock dialog is then cancelled; the box dialogs
// show it, and "Specify" puts the control point there.
TEST(StockCommands, TheControlPointButtonSetsAndSavesTheSpecifiedPoint) {
  World w;
  Session& s = w.S();
  const auto savedPoint = [&s] {
    std::ifstream saved(s.Defs.Paths.SettingsFile);
    const ProfileFile profile{std::string(std::istreambuf_iterator<char>(saved), {})};
    return profile.GetString("Define", "SPECIFIED POINT", "");
  };
  const DexelModel before = w.Work();
  // The cylinder's: typed in work coordinates, then the stock cancelled.
  int32_t pointDialogs = 0;
  w.View->Act = [&](DialogModel& d) {
    if (d.Title() == "Control Point") {
      ++pointDialogs;
      EXPECT_TRUE(d.IsChecked(1399));
      d.Edit(156, "12.5");
      d.Edit(157, "-3");
      d.Edit(158, "77.25");
      return d.Click(kIdOk);
    }
    EXPECT_TRUE(d.IsEnabled(1245));
    EXPECT_EQ(d.Click(1245), kDialogStays);
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(w.D->Execute(kCylinderStock, 0), 0);
  EXPECT_EQ(pointDialogs, 1);
  EXPECT_EQ(s.Defs.Settings.SpecifiedPoint, (std::array<double, 3>{12.5, -3, 77.25}));
  EXPECT_EQ(savedPoint(), "(12.500,-3.000,77.250)");
  EXPECT_EQ(w.Work().CountX, before.CountX);

  // The two-point box's: the point dialog shown in machine coordinates and
  // back, then cancelled; then OK on the point unchanged, which the box
  // dialog shows; "Specify" and OK put the control point there.
  const AxisPosition offset = s.Memory.Offsets.ActiveWorkOffset;
  std::vector<std::string> pointTexts;
  w.View->Act = [&](DialogModel& d) {
    if (d.Title() == "Control Point") {
      d.Click(1400);
      EXPECT_NE(d.TextOf(156), "   12.500");
      d.Edit(156, "999");
      const bool first = pointDialogs++ == 1;
      if (first) return d.Click(kIdCancel);
      d.Edit(156, FormatDialogNumber(12.5 + offset[0], 9, 3));
      d.Click(1399);
      EXPECT_EQ(d.TextOf(156), "   12.500");
      return d.Click(kIdOk);
    }
    pointTexts.push_back(d.TextOf(1246));
    d.Click(1245);
    pointTexts.push_back(d.TextOf(1246));
    d.Click(1245);
    pointTexts.push_back(d.TextOf(1246));
    d.Click(1244);
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kTwoPointStock, 0), 1);
  EXPECT_EQ(pointDialogs, 3);
  ASSERT_EQ(pointTexts.size(), 3u);
  EXPECT_EQ(pointTexts[0], "( 12.500, -3.000, 77.250 )");
  EXPECT_EQ(pointTexts[1], pointTexts[0]);  // cancelled: as it was
  EXPECT_EQ(pointTexts[2], "(12.500,-3.000,77.250)");
  EXPECT_EQ(s.Defs.Settings.SpecifiedPoint, (std::array<double, 3>{12.5, -3, 77.25}));
  EXPECT_EQ(savedPoint(), "(12.500,-3.000,77.250)");
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(s.Records.Nc().Position.ProgramPosition[i], s.Defs.Settings.SpecifiedPoint[i], 1e-9)
        << i;

  // With no point dialog to open (no one there) the button is greyed.
  StockDefinition stock = s.Defs.Settings.Stock;
  int32_t mode = 0, system = 0;
  const StockEditing editing{stock, mode, system, s.Defs.Settings.Pitch,
                             s.Defs.Settings.SpecifiedPoint};
  EXPECT_FALSE(StockDialog(148, editing, true).IsEnabled(1245));
}

// On a table machine whose work offset turns the table, a new stock turns
// with it only where its definition is in work coordinates: the cylinder
// and the two-point box typed in work coordinates, the origin box always;
// with the table not turned no stock is.
TEST(StockCommands, ANewStockTurnsWithTheTableOnlyWhereAsked) {
  World w;
  Session& s = w.S();
  s.Defs.Paths.Machine = w.Folder / "data/oguma5x.mtl";
  ASSERT_EQ(ReadMachineInto(testing::DefinitionReadsOf(s), 1).State, kFileRead);
  s.Defs.Settings.Stock.Cylinder = {0, 0, 80, 30, 40, 0};
  s.Defs.Settings.Stock.CylinderAxis = 2;
  s.Defs.Settings.Stock.Box = {-20, -20, 80, 20, 20, 110};
  struct Case {
    CommandId Command;
    double TableC;   // G54's C
    int32_t System;  // 0 machine, 1 work coordinates
    bool Turned;
  };
  const std::vector<Case> cases{
      {kCylinderStock, 90, 0, false}, {kCylinderStock, 90, 1, true},
      {kTwoPointStock, 90, 0, false}, {kTwoPointStock, 90, 1, true},
      {kOriginBoxStock, 90, 0, true}, {kOriginBoxStock, 90, 1, true},
      {kCylinderStock, 0, 1, false},  {kTwoPointStock, 0, 1, false},
      {kOriginBoxStock, 0, 0, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(CommandNumber(c.Command)) + " C" +
                             std::to_string(static_cast<int>(c.TableC)) + " system " +
                             std::to_string(c.System);
    s.Memory.Offsets.WorkOffsets[1][4] = c.TableC;
    ComposeWorkOffset(s.Memory.Offsets);
    s.Frame = ComputeWorkOffsetFrame(s.Memory.Offsets.ActiveWorkOffset, s.Defs.Kinematics,
                                     s.Defs.Controller);
    ASSERT_EQ(s.Frame.FrameRotated, c.TableC != 0 ? 1 : 0) << what;
    s.Defs.Settings.InputInWork = 1 - c.System;
    w.View->Act = [&c](DialogModel& d) {
      if (d.Find(1423) != nullptr) d.Click(c.System == 0 ? 1423 : 1424);
      return d.Click(kIdOk);
    };
    ASSERT_EQ(w.D->Execute(c.Command, 0), 1) << what;
    EXPECT_EQ(s.Defs.Settings.InputInWork, c.Command == kOriginBoxStock ? 1 - c.System : c.System)
        << what;
    const DexelModel& model = w.Work();
    EXPECT_EQ(model.Placed, c.Turned ? 1 : 0) << what;
    // A quarter turn of the table: the model's X runs along the world's Y.
    if (c.Turned) {
      EXPECT_NEAR(std::fabs(model.Placement[1]), 1.0, 1e-12) << what;
      EXPECT_NEAR(model.Placement[0], 0.0, 1e-12) << what;
    }
  }
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// The control point typed in work coordinates: the tool stands there and
// cuts what it meets; a position past the stroke keeps the dialog open.
TEST(ControlPointCommand, PutsTheToolThereAndCutsItIntoTheWorkpiece) {
  World w;
  Session& s = w.S();
  ASSERT_EQ(s.Memory.Offsets.ActiveWorkOffset[2], 110.0);
  // Down 5 into the top at the box's middle (program Z 0 is the top at
  // machine Z 110).
  w.View->Act = [](DialogModel& d) {
    d.Click(1399);
    d.Edit(156, "20");
    d.Edit(157, "20");
    d.Edit(158, "-5");
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kControlPoint, 0), 1);
  EXPECT_EQ(w.View->Shown.back(), "Control Point");
  EXPECT_EQ(s.Records.Nc().Position.ProgramPosition[2], -5.0);
  EXPECT_EQ(s.Records.Nc().Position.ToolTip, (Vec3{-30, -30, 105}));
  EXPECT_GT(s.Records.Run().PoseRemovedVolume, 0.0);
  EXPECT_EQ(ZColumnAt(w.Work(), -30, -30), (std::vector<double>{80.0, 105.0}));

  // Far past the stroke: shown, nothing cut, the dialog still open (the
  // person then cancels).
  int32_t oks = 0;
  w.View->Act = [&](DialogModel& d) {
    d.Click(1400);
    d.Edit(156, "100000");
    if (d.Click(kIdOk) == kDialogStays) ++oks;
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(w.D->Execute(kControlPoint, 0), 0);
  EXPECT_EQ(oks, 1);
  const std::vector<std::string> boxes = w.Host.Texts(RecordingHost::Call::kMessage);
  ASSERT_FALSE(boxes.empty());
}

// Machine Z past its stroke, OK refused with the message, then Cancel: the
// control point stands where the dialog found it, the panes' position and
// the tool tip too; nothing was cut.
TEST(ControlPointCommand, CancelAfterARefusedPositionPutsTheMachineBack) {
  World w;
  Session& s = w.S();
  const MachinePositionState before = s.Records.Nc().Position;
  const AxisPosition modal = s.Records.Nc().Modal.ProgramPosition;
  const double removed = s.Records.Run().PoseRemovedVolume;
  double refusedZ = 0.0;
  w.View->Act = [&](DialogModel& d) {
    d.Click(1400);
    d.Edit(158, "1000");
    EXPECT_EQ(d.Click(kIdOk), kDialogStays);
    refusedZ = s.Records.Nc().Position.MachinePosition[2];
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(w.D->Execute(kControlPoint, 0), 0);
  EXPECT_EQ(refusedZ, 1000.0);
  ASSERT_FALSE(w.Host.Messages.empty());
  EXPECT_NE(w.Host.Messages.back().Caption.find("Over Stroke of Z-axis!"), std::string::npos);
  const MachinePositionState& now = s.Records.Nc().Position;
  EXPECT_EQ(now.ProgramPosition, before.ProgramPosition);
  EXPECT_EQ(now.MachinePosition, before.MachinePosition);
  EXPECT_EQ(now.ToolTip, before.ToolTip);
  EXPECT_EQ(s.Records.Nc().Modal.ProgramPosition, modal);
  EXPECT_EQ(s.Records.Run().PoseRemovedVolume, removed);
}

// OK on the values the dialog shows moves nothing, whichever tool is in the
// spindle (its reach over the reference tool is in the machine position)
// and on the 5-axis machine too; the panes' machine display opens it in
// machine coordinates, and switching there and back changes nothing either.
TEST(ControlPointCommand, OkOnTheShownValuesMovesNothingOnEveryToolAndMachine) {
  World w;
  Session& s = w.S();
  int32_t display = 1;
  w.Dialogs->CoordinateDisplay = [&display] { return display; };
  struct Case {
    const char* Machine;
    int32_t Tool;
    int32_t Display;
    bool SwitchTwice;
  };
  const std::vector<Case> cases{{"oguma.mtl", 1, 1, false},  {"oguma.mtl", 3, 2, true},
                                {"oguma.mtl", 7, 0, true},   {"oguma.mtl", 12, 1, false},
                                {"oguma5x.mtl", 1, 1, true}, {"oguma5x.mtl", 7, 2, false},
                                {"oguma5x.mtl", 12, 0, true}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.Machine) + " T" + std::to_string(c.Tool);
    if (s.Defs.Paths.Machine.find(c.Machine) == std::string::npos) {
      s.Defs.Paths.Machine = w.Folder / ("data/" + std::string(c.Machine));
      ASSERT_EQ(ReadMachineInto(testing::DefinitionReadsOf(s), 1).State, kFileRead) << what;
      ASSERT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead) << what;
    }
    // A manual tool change, as the tool list's ready box makes it.
    s.Records.Nc().Modal.Tools.CurrentToolNumber = c.Tool;
    ApplyToolChange(testing::CurrentToolOf(s), c.Tool, s.Defs.Settings.Pitch.WorkPitch,
                    LengthBooking::kLengthOnly);
    s.Records.Nc().Position.ProgramPosition = {10, 20, 80, 0, 0};
    testing::UpdatePositionOf(s);
    const AxisPosition program = s.Records.Nc().Position.ProgramPosition;
    const AxisPosition machine = s.Records.Nc().Position.MachinePosition;
    ASSERT_NE(machine[2] - program[2], s.Memory.Offsets.ActiveWorkOffset[2]) << what;
    display = c.Display;
    bool openedInMachine = false;
    w.View->Act = [&](DialogModel& d) {
      openedInMachine = d.IsChecked(1400);
      if (c.SwitchTwice) {
        d.Click(openedInMachine ? 1399 : 1400);
        d.Click(openedInMachine ? 1400 : 1399);
      }
      return d.Click(kIdOk);
    };
    ASSERT_EQ(w.D->Execute(kControlPoint, 0), 1) << what;
    EXPECT_EQ(openedInMachine, c.Display != 0) << what;
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(s.Records.Nc().Position.ProgramPosition[i], program[i], 1e-9)
          << what << " axis " << i;
      EXPECT_NEAR(s.Records.Nc().Position.MachinePosition[i], machine[i], 1e-9)
          << what << " axis " << i;
    }
  }
  // OK takes no coordinate choice into the settings' control point flag.
  EXPECT_EQ(s.Defs.Settings.ControlPointMachine, 0);
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// The pitch set through the stock dialog's "Detail" button is the pitch
// the stock is built at, and the model saved keeps it; the pitch command's
// own dialog waits for the next stock while a workpiece is there.
TEST(PitchCommands, ThePitchSetInItsDialogBuildsTheNextStock) {
  World w;
  Session& s = w.S();
  ASSERT_EQ(w.Work().Pitch, 2.0);
  const auto pitchThen = [&w](const char* pitch) {
    w.View->Act = [&w, pitch](DialogModel& d) {
      if (d.Title() == "Setting of Pitch") {
        d.Edit(140, pitch);
        return d.Click(kIdOk);
      }
      EXPECT_EQ(d.Click(1358), kDialogStays);
      EXPECT_EQ(d.TextOf(140), FormatDialogNumber(ReadDialogNumber(pitch), 5, 3));
      return d.Click(kIdOk);
    };
  };
  pitchThen("0.5");
  ASSERT_EQ(w.D->Execute(kTwoPointStock, 0), 1);
  EXPECT_EQ(w.View->Shown, (std::vector<std::string>{"XYZ cut", "Define Work by 2-Points",
                                                     "Setting of Pitch"}));
  EXPECT_EQ(w.Work().Pitch, 0.5);
  EXPECT_EQ(w.SavedAndRead("fine.dme").Pitch, 0.5);

  w.View->Act = [](DialogModel& d) {
    d.Edit(140, "1");
    return d.Click(kIdOk);
  };
  EXPECT_EQ(w.D->Execute(kPitch, 0), 1);
  const std::vector<std::string> boxes = w.Host.Texts(RecordingHost::Call::kMessage);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Work pitch is reflected, When redefining work.");
  EXPECT_EQ(s.Defs.Settings.Pitch.WorkPitch, 0.5);
  w.View->Act = [](DialogModel& d) { return d.Click(kIdOk); };
  ASSERT_EQ(w.D->Execute(kTwoPointStock, 0), 1);
  EXPECT_EQ(w.SavedAndRead("coarse.dme").Pitch, 1.0);

  // A pitch of 0 keeps the dialog open; the person cancels.
  int32_t refused = 0;
  w.View->Act = [&refused](DialogModel& d) {
    d.Edit(140, "0");
    if (d.Click(kIdOk) == kDialogStays) ++refused;
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(w.D->Execute(kPitch, 0), 0);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(s.Defs.Settings.Pitch.WorkPitchSetting, 1.0);
}

// Each setting command's OK reaches the record the program reads.
TEST(SettingCommands, OkWritesWhatTheProgramReads) {
  World w;
  Session& s = w.S();
  const auto answer = [&w](std::function<void(DialogModel&)> act) {
    w.View->Act = [act](DialogModel& d) {
      act(d);
      return d.Click(kIdOk);
    };
  };
  answer([](DialogModel& d) { d.Edit(164, "2"); });
  EXPECT_EQ(w.D->Execute(kExpandRate, 0), 1);
  EXPECT_EQ(s.Defs.Settings.ExpandRate, 2.0);
  answer([](DialogModel& d) { d.Click(1170); });
  EXPECT_EQ(w.D->Execute(kOptionalBlockSkip, 0), 1);
  EXPECT_EQ(s.Defs.Controller.Tables.SkipLevels[2], 1);
  EXPECT_EQ(s.Defs.Controller.Tables.AnySkipLevel, 1);
  answer([](DialogModel& d) { d.Click(131); });
  EXPECT_EQ(w.D->Execute(kResizeWork, 0), 1);
  EXPECT_EQ(s.Defs.Settings.PanesFollowMove, 0);
  EXPECT_EQ(s.Defs.Settings.PanesFollowResize, 1);
  answer([](DialogModel& d) { d.Edit(133, "4"); });
  EXPECT_EQ(w.D->Execute(kToolParameter, 0), 1);
  EXPECT_EQ(s.Defs.Settings.ToolTrace.PaperDepth, 4.0);
  // The start-up state is what the settings keep at exit.
  const int32_t viewP = s.Defs.Settings.ViewP;
  answer([](DialogModel& d) {
    d.Click(210);
    if (d.IsChecked(212)) d.Click(212);
  });
  EXPECT_EQ(w.D->Execute(kInitialCondition, 0), 1);
  EXPECT_EQ(w.View->Shown.back(), "Initial Condition");
  ASSERT_EQ(SaveSettings(s.Defs.Settings, s.Defs.Colors, s.Defs.Paths, nullptr, w.Host, 1),
            kSettingsSaved);
  std::ifstream saved(s.Defs.Paths.SettingsFile);
  const ProfileFile profile{std::string(std::istreambuf_iterator<char>(saved), {})};
  EXPECT_EQ(profile.GetInt("Save", "VIEW_P", -1), viewP ^ 1);
  EXPECT_EQ(profile.GetInt("Save", "BACKGROUND", -1), 0);

  // With no one to ask they are cancelled, as before.
  w.View->Present = false;
  EXPECT_EQ(w.D->Execute(kExpandRate, 0), 0);
  EXPECT_EQ(s.Defs.Settings.ExpandRate, 2.0);
}

}  // namespace
}  // namespace vestan
