// The title and status bar texts, from their facts and from a session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_host.h"
#include "shell/core/window_texts.h"
#include "simulation/session.h"

namespace vestan {
namespace {

// Title facts with one check on: the controller path uses backslashes yet still shows as "hanuc",
// so both separator kinds are stripped along with the extension.
TitleFacts ShippedTitle() {
  TitleFacts f;
  f.MachineName = "OGUMA";
  f.ToolTable = "/data/atc.ttl";
  f.Controller = "C:\\defs\\hanuc.ctl";
  f.Machine = "oguma";
  f.Checks = {1, 0, 0, 0};
  return f;
}

TEST(WindowTitle, NamesTheFilesTheRunAndTheChecks) {
  TitleFacts f = ShippedTitle();
  // With no NC program the title says so in the chosen language; the Japanese form puts a space
  // before the check label, the English one joins it directly.
  EXPECT_EQ(UpdateWindowTitle(f), "OGUMA - NCデータ未選択(atc,hanuc,oguma) 干渉チェック-YNNN");
  f.EnglishMode = 1;
  EXPECT_EQ(UpdateWindowTitle(f), "OGUMA - Not Selected(atc,hanuc,oguma)Check-YNNN");

  // The NC program keeps its full name, inner dot included, and the work file is joined after a
  // slash; the progress label follows after " - ".
  f.NcProgram = "/work/nc/part.a.nc";
  f.WorkFile = "/work/w.dme";
  f.ProgressLabel = "Reading WORK";
  EXPECT_EQ(UpdateWindowTitle(f),
            "OGUMA - part.a.nc/w.dme(atc,hanuc,oguma) - Reading WORKCheck-YNNN");
  // During a run the mode replaces the progress label.
  struct Case {
    int32_t Mode;
    const char* Text;
  };
  // Mode 1 shows SkipView and mode 2 shows SkipBlock; mode 3 shows neither, and mode 4 leaves only
  // the separator.
  for (const Case& c : std::vector<Case>{{1, " - Cutting : Real:7"},
                                         {2, " - Cutting : Skip:9"},
                                         {3, " - Cutting : Result"},
                                         {4, " - "}}) {
    f.CuttingMode = c.Mode;
    f.SkipView = 7;
    f.SkipBlock = 9;
    EXPECT_EQ(UpdateWindowTitle(f),
              std::string("OGUMA - part.a.nc/w.dme(atc,hanuc,oguma)") + c.Text + "Check-YNNN")
        << c.Mode;
  }
  // Minimised during a run: the title stays as it was.
  f.DisplaySuspended = 1;
  // No title while minimised during a run tells the caller to keep the old one.
  EXPECT_EQ(UpdateWindowTitle(f), std::nullopt);
  // Once there is no run and no label, a title is returned again, even though DisplaySuspended
  // stays 1.
  f.CuttingMode = 0;
  f.ProgressLabel.clear();
  EXPECT_TRUE(UpdateWindowTitle(f).has_value());
}

TEST(WindowTitle, CheckLettersFollowEachSettingsTable) {
  // Per value 0..4, the letters of INTERFERENCE, ARBOR, HEIGHT, CHIP-W.
  const char* expected[] = {"NNNN", "YOOO", "SCYY", "SYSS", "SSSS"};
  for (int32_t v = 0; v <= 4; ++v) {
    EXPECT_EQ(CheckLetters({v, v, v, v}), expected[v]) << v;
  }
  // Values outside 0..4 give 'S'. Here -1 and 99 give "SS", HEIGHT at 2 takes 'Y' from "SCYY", and
  // CHIP-W at 0 gives 'N'.
  EXPECT_EQ(CheckLetters({-1, 99, 2, 0}), "SSYN");
}

TEST(StatusBar, WorkCoordinateTexts) {
  struct Case {
    int32_t Number, Product, English;
    const char* Text;
  };
  // Numbers 1..6 map to G54..G59, and from 7 on to P(n-6), so 54 gives P48. Zero or a negative
  // number means none. With the product flag set, only the number is appended.
  for (const Case& c : std::vector<Case>{{0, 0, 1, "No Workpiece"},
                                         {1, 0, 1, "Workpiece(G54)"},
                                         {6, 0, 1, "Workpiece(G59)"},
                                         {7, 0, 1, "Workpiece(P1)"},
                                         {54, 0, 0, "座標系(P48)"},
                                         {0, 0, 0, "座標系なし"},
                                         {3, 1, 1, "Workpiece3"},
                                         {-2, 0, 1, "No Workpiece"}}) {
    EXPECT_EQ(WorkCoordinateText(c.Number, c.Product, c.English), c.Text) << c.Number;
  }
}

// Parts 2 to 8 end at part 1's edge plus k eighths of the width left,
// rounded; part 9 has the rest.
TEST(StatusBar, PartsTakeAnEighthEachPastPartOne) {
  struct Case {
    int32_t Width, Part1Edge;
    std::array<int32_t, 7> Edges;
  };
  // For 807 past 0, each part is 100.875 wide, so the fourth edge is 403.5, rounded up to 404, and
  // the fifth is 504.375, rounded down to 504.
  const Case cases[] = {
      {1024, 200, {303, 406, 509, 612, 715, 818, 921}},
      {1000, 100, {213, 325, 438, 550, 663, 775, 888}},  // 112.5 a part: halves round up
      {807, 0, {101, 202, 303, 404, 504, 605, 706}},
      {200, 200, {200, 200, 200, 200, 200, 200, 200}},  // no room left
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatusPartEdges(c.Width, c.Part1Edge), c.Edges) << c.Width << " past " << c.Part1Edge;
}

TEST(StatusBar, MachiningModeTakesTheFirstThatApplies) {
  struct Case {
    const char* Name;
    // A function pointer, so each case's setter must be a captureless lambda.
    void (*Set)(StatusFacts&);
    const char* English;
    const char* Japanese;
  };
  // The order shows the precedence: tool centre type first, then work plane, OSP angle correction,
  // OSP rotation, polar and cylindrical. Angle correction without OSP falls back to normal.
  const std::vector<Case> cases = {
      {"normal", [](StatusFacts&) {}, "Normal", "通常加工モード"},
      {"type 1 over everything",
       [](StatusFacts& f) { f.ToolCentreType = 1, f.WorkPlane = 1, f.Polar = 1; }, "TCL TYPE1",
       "先端点制御タイプ1"},
      {"type 1 SIEMENS", [](StatusFacts& f) { f.ToolCentreType = 1, f.Siemens = 1; },
       "TCL(AXIS-ROT)", "先端点制御(AXIS-ROT)"},
      {"type 2 SIEMENS RPY2",
       [](StatusFacts& f) { f.ToolCentreType = 2, f.Siemens = 1, f.OrientationForm = 3; },
       "TCL(RPY2)", "先端点制御(RPY2)"},
      {"type 2 SIEMENS Euler",
       [](StatusFacts& f) { f.ToolCentreType = 2, f.Siemens = 1, f.OrientationForm = 1; },
       "TCL(EULER)", "TCL(EULER)"},
      {"work plane over rotation", [](StatusFacts& f) { f.WorkPlane = 1, f.CoordinateRotation = 1; },
       "Work Plane", "傾斜面加工"},
      {"OSP angle correction with rotation",
       [](StatusFacts& f) { f.Osp = 1, f.AngleCorrection = 1, f.CoordinateRotation = 1; },
       "Angle Hosei(Rot)", "旋回補正(回転)"},
      {"angle correction outside OSP", [](StatusFacts& f) { f.AngleCorrection = 1; }, "Normal",
       "通常加工モード"},
      {"OSP rotation", [](StatusFacts& f) { f.Osp = 1, f.CoordinateRotation = 1; },
       "Coordinate Rotation", "傾斜加工"},
      {"polar", [](StatusFacts& f) { f.Polar = 1; }, "Polar Coordinate", "極座標補間"},
      {"cylindrical ZX reversed", [](StatusFacts& f) { f.Cylindrical = 1, f.PlaneCode = -18; },
       "Cylindrical(Z-C)", "円筒補間(ZC)"},
      {"OSP cylindrical XY", [](StatusFacts& f) { f.Cylindrical = 1, f.Osp = 1; },
       "Cylindrical(C-Z)", "側面創成加工(外面選択)"},
  };
  for (const Case& c : cases) {
    // Each case starts from default facts, so no setting leaks into the next case.
    StatusFacts f;
    c.Set(f);
    EXPECT_EQ(MachiningModeText(f), c.Japanese) << c.Name;
    f.EnglishMode = 1;
    EXPECT_EQ(MachiningModeText(f), c.English) << c.Name;
  }
}

TEST(StatusBar, StopReasonBasicModelAndDisplayMarks) {
  StatusFacts f;
  f.EnglishMode = 1;
  MacroStatus macro;
  // With default facts only parts 7 and 8 carry text: no basic model, and the default display
  // marks.
  StatusBarTexts parts = UpdateStatusBar(f, macro);
  EXPECT_EQ(parts[3], "");
  EXPECT_EQ(parts[7], "Basic:NONE");
  EXPECT_EQ(parts[8], "Disp|○ ");
  EXPECT_EQ(parts[0] + parts[1] + parts[2] + parts[4] + parts[9], "");

  // Held at a stop with the blink on, part 3 shows the interference text and part 4 prompts for
  // the key. Paint mode 1 adds " + -" after the basic model's name.
  f.HeldAtStop = 1;
  f.StopBlinkOn = 1;
  f.InterferenceStopText = "Holder interference";
  f.BasicModelTitle = "basic.stl";
  f.DifferencePaintMode = 1;
  f.DisplayFlags = {1, 1, 1};
  f.Perspective = 1;
  parts = UpdateStatusBar(f, macro);
  EXPECT_EQ(parts[3], "Holder interference");
  EXPECT_EQ(parts[4], "G or ESC");
  EXPECT_EQ(parts[7], "Basic:basic.stl + -");
  EXPECT_EQ(parts[8], "Disp[◎]");

  // A radius offset alarm takes part 3 over the interference text. With the blink off, part 4
  // empties, and paint mode 5 leaves only " -".
  f.RadiusOffsetAlarm = 1;
  f.StopBlinkOn = 0;
  f.DifferencePaintMode = 5;
  f.DisplayFlags = {1, 0, 0};
  f.ViewLayout = 1;
  parts = UpdateStatusBar(f, macro);
  EXPECT_EQ(parts[3], "OFFSET ALARM");
  EXPECT_EQ(parts[4], "");
  EXPECT_EQ(parts[7], "Basic:basic.stl -");
  EXPECT_EQ(parts[8], "Disp ◎|");

  // Reset to Japanese defaults, a held stop reads 停止.
  f = StatusFacts{};
  f.HeldAtStop = 1;
  EXPECT_EQ(UpdateStatusBar(f, macro)[3], "停止");
}

TEST(StatusBar, AFinishedMacroIsReportedOnce) {
  StatusFacts f;
  f.EnglishMode = 1;
  MacroStatus macro;
  macro.Name = "job.mac";
  macro.Running = 1;
  macro.Completed = 1;
  // While running, part 9 names the macro.
  EXPECT_EQ(UpdateStatusBar(f, macro)[9], "Runnning MAC:job.mac");
  macro.Running = 0;
  // Not while minimised: the report waits for the window.
  f.DisplaySuspended = 1;
  EXPECT_EQ(UpdateStatusBar(f, macro)[9], "");
  f.DisplaySuspended = 0;
  // The first unsuspended call reports completion and the next returns empty, so the report is
  // given only once.
  EXPECT_EQ(UpdateStatusBar(f, macro)[9], "Complete Macro");
  EXPECT_EQ(UpdateStatusBar(f, macro)[9], "");
  macro.Broken = 1;
  f.EnglishMode = 0;
  // A broken macro is likewise reported once, with its name.
  EXPECT_EQ(UpdateStatusBar(f, macro)[9], "マクロ中断:job.mac");
  EXPECT_EQ(UpdateStatusBar(f, macro)[9], "");
}

// Title and status facts are read from a live session rather than set by hand.
TEST(WindowTexts, FactsComeFromTheSession) {
  RecordingHost host;
  Session s(host);
  SessionPorts ports(s);
  s.App.EnglishMode = 1;
  s.Defs.Machine.Name = "M1";
  s.Defs.Paths.ToolTable = "t.ttl";
  s.Defs.Paths.Controller = "c.ctl";
  s.Defs.Paths.Machine = "m.mtl";
  s.Defs.Paths.WorkLoad = "w.dme";  // no workpiece: not shown
  s.Defs.Checks.Interference = 2;
  s.Defs.Checks.ArborCheck = 3;
  s.Memory.Offsets.SelectedWorkOffset = 7;
  s.Records.Nc().Modal.Polar.On = 1;
  s.Defs.Paths.BasicModelTitle = "b.stl";
  // Interference 2 reads 'S' from "SCYY", arbor 3 reads 'Y' from "SYSS", and the two checks left
  // at 0 give "NN". The work path alone, without a workpiece, still shows as not selected.
  EXPECT_EQ(UpdateWindowTitle(TitleFactsOf(ports.Window)), "M1 - Not Selected(t,c,m)Check-SYNN");
  MacroStatus macro;
  const StatusBarTexts parts = UpdateStatusBar(
      StatusFactsOf(ports.Window, ModalStatesOf(s.Records.Nc(), s.Memory, s.Control)), macro);
  // Offset 7 maps to P1, as in the table above.
  EXPECT_EQ(parts[5], "Workpiece(P1)");
  EXPECT_EQ(parts[6], "Polar Coordinate");
  EXPECT_EQ(parts[7], "Basic:b.stl");

  int32_t paintMode = 2;
  // With no workpiece record, a nonzero paint mode is reset to 0, the basic model title is
  // cleared, and a prompt is returned.
  EXPECT_EQ(ResetDifferencePaint(s.Records.Work(), s.Defs, s.App.EnglishMode, paintMode, true),
            "When you use function of [Paint Difference]. Please respecify Basic Model.");
  EXPECT_EQ(paintMode, 0);
  EXPECT_EQ(s.Defs.Paths.BasicModelTitle, "");
  // With the mode already 0 and the last argument false, nothing is reported.
  EXPECT_EQ(ResetDifferencePaint(s.Records.Work(), s.Defs, s.App.EnglishMode, paintMode, false),
            "");
}

}  // namespace
}  // namespace vestan
