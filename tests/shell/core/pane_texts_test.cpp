// The information panes' texts: the coordinate labels by row, the position
// cells by unit scale and coordinate display, the min/max, measured and
// point cells, the stop-mode panes, the NC data panes and the information
// pane's labels.
#include "shell/core/pane_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/status_cells.h"

namespace vestan {
namespace {

using Slots = std::array<std::string, kCoordinatePanes>;

// Slots 3 and 4 take the given letters; the first three keep their own, which row 0 shows as X, Y
// and Z.
StatusAxisLabels Letters(char a, char b) {
  StatusAxisLabels letters;
  letters.Set(3, a);
  letters.Set(4, b);
  return letters;
}

// Rows 1 and 2 suffix X, Y and Z with m and mt, but both give the rotaries Am and Cm. Rows 7 and 8
// put C(c) in X's or Y's slot and CR in the last. With product code 0, row 6 shows C(p) in Y's
// slot.
TEST(StatusTextTable, RowsFromTheAxisLetters) {
  const StatusTextTable table = InitStatusTextTable(Letters('A', 'C'), 0);
  const std::vector<std::pair<size_t, Slots>> rows = {
      {0, {"\tX", "\tY", "\tZ", "\tA", "\tC"}},
      {1, {"\tXm", "\tYm", "\tZm", "\tAm", "\tCm"}},
      {2, {"\tXmt", "\tYmt", "\tZmt", "\tAm", "\tCm"}},
      {3, {"\tX(t)", "\tY(t)", "\tZ(t)", "\tA", "\tC"}},
      {4, {"\tX(w)", "\tY(w)", "\tZ(w)", "\tA", "\tC"}},
      {5, {"\tX(r)", "\tY(r)", "\tZ(r)", "\tA", "\tC"}},
      {6, {"\tX(p)", "\tC(p)", "\tZ", "\tA", "\t-"}},
      {7, {"\tC(c)", "\tX", "\tZ(c)", "\tA", "\tCR"}},
      {8, {"\tX", "\tC(c)", "\tZ(c)", "\tA", "\tCR"}},
      {9, {"\tXh", "\tYh", "\tZh", "\tA", "\tC"}},
      {10, {"\tXhr", "\tYhr", "\tZhr", "\tA", "\tC"}},
  };
  for (const auto& [row, slots] : rows) EXPECT_EQ(table.Rows[row], slots) << "row " << row;
  // Product code 1: polar interpolation shows Y(p).
  EXPECT_EQ(InitStatusTextTable(Letters('A', 'C'), 1).Rows[6][1], "\tY(p)");
}

// Machine display, tool tip, inclined plane, rotation correction, coordinate rotation, polar, then
// cylindrical: the first that holds picks the row. For example, correction with rotation gives 10,
// but correction with polar and cylindrical gives 9.
TEST(StatusTextTable, RowChoiceFirstMatchWins) {
  struct Case {
    const char* Name;
    StatusRowFacts Facts;
    int32_t Row;
  };
  // The arguments follow the field order of StatusRowFacts. The last is 17 unless a case concerns
  // the cylindrical rows, which 18 or -18 sends to row 7 and 19 to row 8.
  const auto facts = [](int32_t display, int32_t tip, int32_t plane, int32_t correction,
                        int32_t rotation, int32_t polar, int32_t cylinder, int32_t code) {
    return StatusRowFacts{display, tip, plane, correction, rotation, polar, cylinder, code};
  };
  const Case cases[] = {
      {"nothing", facts(0, 0, 0, 0, 0, 0, 0, 17), 0},
      {"machine display over every mode", facts(1, 1, 1, 1, 1, 1, 1, 17), 1},
      {"machine tool point", facts(2, 1, 0, 0, 0, 0, 0, 17), 2},
      {"tool-tip control over the plane", facts(0, 1, 1, 1, 0, 0, 0, 17), 3},
      {"inclined plane", facts(0, 0, 1, 1, 1, 1, 0, 17), 4},
      {"rotation correction", facts(0, 0, 0, 1, 0, 1, 1, 17), 9},
      {"rotation correction with rotation", facts(0, 0, 0, 1, 1, 0, 0, 17), 10},
      {"coordinate rotation over polar", facts(0, 0, 0, 0, 1, 1, 0, 17), 5},
      {"polar over cylindrical", facts(0, 0, 0, 0, 0, 1, 1, 18), 6},
      {"cylindrical in G18", facts(0, 0, 0, 0, 0, 0, 1, 18), 7},
      {"cylindrical in -18", facts(0, 0, 0, 0, 0, 0, 1, -18), 7},
      {"cylindrical in G19", facts(0, 0, 0, 0, 0, 0, 1, 19), 8},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusTextRow(c.Facts), c.Row) << c.Name;
}

// The scale sets the decimals (1000 to 3, 100 to 2, 10000 and 1 to 4), and the field after the two
// tabs is six wider than the decimals: "   12.500" is 9, "   12.50" 8. -1234.5678 rounds to
// -1234.568, and -0.004 keeps its sign as -0.00.
TEST(PositionCells, FormatByUnitScale) {
  struct Case {
    int32_t Unit;
    double Value;
    std::string Text;
  };
  const Case cases[] = {
      {1000, 12.5, "\t\t   12.500"},   {1000, -1234.5678, "\t\t-1234.568"},
      {100, 12.5, "\t\t   12.50"},     {100, -0.004, "\t\t   -0.00"},
      {10000, 12.5, "\t\t   12.5000"}, {1, 3.0, "\t\t    3.0000"},
  };
  for (const Case& c : cases) {
    PositionCellFacts f;
    f.UnitScale = c.Unit;
    f.Program = {c.Value, 0, 0, 0, 0};
    EXPECT_EQ(PaintStatusPosition(f)[0], c.Text) << c.Unit << " " << c.Value;
  }
}

TEST(PositionCells, CoordinateDisplaysAndModes) {
  PositionCellFacts f;
  f.Program = {1, 2, 3, 4, 5};
  f.Machine = {11, 12, 13, 14, 15};
  f.ToolTip = {21, 22, 23};
  // Each cell is cut to the digits between its leading tabs and spaces and its point, so the
  // displays compare by whole part.
  const auto values = [&f] {
    std::vector<std::string> shown;
    for (const std::string& cell : PaintStatusPosition(f)) {
      const size_t first = cell.find_first_not_of("\t ");
      shown.push_back(cell.substr(first, cell.find('.') - first));
    }
    return shown;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(values(), (V{"1", "2", "3", "4", "5"})) << "control point";
  f.CoordinateDisplay = kDisplayMachineControlPoint;
  EXPECT_EQ(values(), (V{"11", "12", "13", "14", "15"})) << "machine";
  f.CoordinateDisplay = kDisplayMachineToolPoint;
  // ToolTip has only three values: the tool point shows those for X, Y and Z and the machine's for
  // the rotaries.
  EXPECT_EQ(values(), (V{"21", "22", "23", "14", "15"})) << "tool point";
  f.CoordinateDisplay = kDisplayControlPoint;
  f.InclinedPlane = 1;
  EXPECT_EQ(values(), (V{"1", "2", "3", "14", "15"})) << "inclined plane: machine rotaries";

  // Cylindrical about X (plane 18): X's pane shows degrees, the last pane
  // the radius; unit 100 widens both cells by one.
  PositionCellFacts c;
  c.UnitScale = 100;
  c.Program = {31.4159265, 2, 3, 0, 0};
  c.Cylindrical = 1;
  c.CylinderSourceAxis = 0;
  c.CylinderDivisor = 0.314159265;  // radius 18: 2 pi 18 / 360 per degree
  const auto cells = PaintStatusPosition(c);
  // 31.4159265 / 0.314159265 = 100 degrees; the radius cell's 18 is 0.314159265 * 360 / 2 pi.
  EXPECT_EQ(cells[0], "\t\t   100.00");
  EXPECT_EQ(cells[1], "\t\t    2.00");
  EXPECT_EQ(cells[4], "\t\t    18.00");
}

TEST(StatusCells, WorkInfoMeasureAndPoint) {
  const auto undefined = PaintStatusWorkInfo(false, {}, {}, 1000);
  for (const std::string& cell : undefined) EXPECT_EQ(cell, "\tundefined");
  // Minimum (-1, -2, -3) and maximum (4, 5, 6) at scale 100, so two decimals.
  const auto work = PaintStatusWorkInfo(true, {-1, -2, -3}, {4, 5, 6}, 100);
  EXPECT_EQ(work[0], "\t\t    4.00");  // maximum X first
  EXPECT_EQ(work[5], "\t\t   -3.00");  // minimum Z last

  MeasuredPointList list;
  // An empty list shows "-" in every result cell; its point cells likewise, with a count of 0.
  for (const std::string& cell : PaintStatusMeasure(list, 1000)) EXPECT_EQ(cell, "\t-");
  BlockCellFacts block;
  block.MouseMode = 1;
  const BlockCells none = PaintStatusBlock(list, block);
  EXPECT_EQ(none.Count, "\t\t    0");
  EXPECT_EQ(none.Point[0], "\t-");

  list.Count = 3;
  // With Count 3, Points[2] is the last counted point, the one the point cells show.
  list.Points[2] = {1.5, 2, 3};
  list.Points[3] = {7, 8, 9};  // the uncounted pick of mode 5
  list.Step = {1, -2, 0};
  list.Distance = 2.2360679;
  list.PlaneRadii = {12000.0, 5.0, -12000.0};
  list.SpaceRadius = 0.0;
  const auto results = PaintStatusMeasure(list, 1000);
  EXPECT_EQ(results[1], "\t\t   -2.000");
  // Distance is sqrt(1 + 4 + 0) = 2.2360679, printed to three decimals.
  EXPECT_EQ(results[3], "\t\t    2.236");
  // A plane radius of magnitude 12000 reads as a plane whatever its sign; 5 is printed as it
  // stands.
  EXPECT_EQ(results[4], "\t*PLANE*");
  EXPECT_EQ(results[5], "\t\t    5.000");
  EXPECT_EQ(results[6], "\t*PLANE*");
  EXPECT_EQ(results[7], "\t-") << "a radius of exactly 0";
  list.SpaceRadius = 12000.0;
  EXPECT_EQ(PaintStatusMeasure(list, 1000)[7], "\t*LINE*");

  block.Locks = {1, 0, 0};
  const BlockCells counted = PaintStatusBlock(list, block);
  EXPECT_EQ(counted.Count, "\t\t    3");
  // A locked axis's cell starts with '*' in place of its first tab.
  EXPECT_EQ(counted.Point[0], "*\t\t    1.500") << "X locked";
  EXPECT_EQ(counted.Point[1], "\t\t    2.000");
  block.MouseMode = 5;
  // Mode 5 shows Points[3], the pick one past the count, so Z reads 9.
  EXPECT_EQ(PaintStatusBlock(list, block).Point[2], "\t\t    9.000") << "mode 5's pick";
  block.WorkCoordinates = true;
  block.Frame.Origin = {-50, -50, 110};
  // In work coordinates, Z is 9 - 110 = -101.
  EXPECT_EQ(PaintStatusBlock(list, block).Point[2], "\t\t -101.000") << "in work coordinates";
  // A full list has no pick after its points: nothing past its end is read.
  list.Count = kMaxMeasuredPoints;
  EXPECT_EQ(PaintStatusBlock(list, block).Point[0], "\t-");
}

TEST(PaneLabels, CoordinateMinMaxAndAxisLabels) {
  // The second argument is the English mode: 1 gives English, 0 Japanese.
  EXPECT_EQ(FormatCoordinateLabels(0, 1), "\tControl Point");
  EXPECT_EQ(FormatCoordinateLabels(1, 1), "\tMachine(Ctrl-Pt)");
  EXPECT_EQ(FormatCoordinateLabels(2, 0), "\t機械座標(工具先端)");
  // true gives the work labels (w), false the machine labels (m); the six run from MaxX to MinZ.
  EXPECT_EQ(FormatMinMaxLabels(true)[0], "\tMaxXw");
  EXPECT_EQ(FormatMinMaxLabels(false)[5], "\tMinZm");
  EXPECT_EQ(DrawAxisLabels(true)[1], "\tYw");
  EXPECT_EQ(DrawAxisLabels(false)[2], "\tZm");
}

TEST(PaneLabels, StopModePanes) {
  struct Case {
    const char* Name;
    StopModeFacts Facts;
    std::array<PaneLook, 4> Modes;
    Pane Stop;
    Pane Escape;
  };
  // Raised, sunken and flat stand here for a button up, down and held down.
  constexpr PaneLook R = PaneLook::kRaised;
  constexpr PaneLook S = PaneLook::kSunken;
  StopModeFacts single;
  single.EnglishMode = 1;
  single.StopOption = 3;
  StopModeFacts running = single;
  running.StopOption = 0;
  running.RunActive = 1;
  running.Stop = PaneLook::kFlat;
  StopModeFacts held = running;
  held.StopOption = 4;
  held.HeldAtStop = 1;
  held.BlinkOn = 1;
  StopModeFacts dark = held;
  dark.BlinkOn = 0;
  StopModeFacts m01 = single;
  m01.StopOption = 2;
  StopModeFacts m00 = single;
  m00.StopOption = 1;
  // The option sinks one mode pane: 2 the first, 3 the second, 4 the third, 0 the fourth; 1 sinks
  // none. Idle, STOP and ESC are sunken. Running keeps the Stop look of the facts and raises ESC.
  // Held at a stop shows GO, and a blink off blanks both texts.
  const Case cases[] = {
      {"single only sunken, idle", single, {R, S, R, R}, {"\tSTOP", S}, {"\tESC", S}},
      {"non-stop, running, STOP pressed", running, {R, R, R, S}, {"\tSTOP", PaneLook::kFlat},
       {"\tESC", R}},
      {"held, blink on", held, {R, R, S, R}, {"\tGO", R}, {"\tESC", R}},
      {"held, blink off", dark, {R, R, S, R}, {"", R}, {"", R}},
      {"M01", m01, {S, R, R, R}, {"\tSTOP", S}, {"\tESC", S}},
      {"M00 has no pane", m00, {R, R, R, R}, {"\tSTOP", S}, {"\tESC", S}},
  };
  for (const Case& c : cases) {
    const StopModePanes panes = FormatStopModeLabels(c.Facts);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(panes.Modes[i].Look, c.Modes[i]) << c.Name << " " << i;
    EXPECT_EQ(panes.Stop, c.Stop) << c.Name;
    EXPECT_EQ(panes.Escape, c.Escape) << c.Name;
  }
  const StopModePanes english = FormatStopModeLabels(single);
  const StopModePanes japanese = FormatStopModeLabels(StopModeFacts{});
  const std::vector<std::string> en = {english.Modes[0].Text, english.Modes[1].Text,
                                       english.Modes[2].Text, english.Modes[3].Text};
  const std::vector<std::string> ja = {japanese.Modes[0].Text, japanese.Modes[1].Text,
                                       japanese.Modes[2].Text, japanese.Modes[3].Text};
  // M01 reads the same in both languages; only the other three change.
  EXPECT_EQ(en, (std::vector<std::string>{"\tM01", "\tSingle", "\tDefine", "\tNone"}));
  EXPECT_EQ(ja, (std::vector<std::string>{"\tM01", "\tｼﾝｸﾞﾙ", "\t指定", "\tﾉﾝｽﾄｯﾌﾟ"}));
}

TEST(PaneLabels, NcDataPanes) {
  struct Case {
    const char* Name;
    NcInfoFacts Facts;
    std::string Label;
    std::string Text;
    PaneColour Colour = PaneColour::kNormal;
  };
  NcInfoFacts none;
  NcInfoFacts selected;
  selected.State = NcInfoState::kSelected;
  selected.EnglishMode = 1;
  selected.ProgramPath = "/nc/part.nc";
  NcInfoFacts running;
  running.State = NcInfoState::kRunning;
  running.Line = 120;
  running.BlockText = "G01 X10.";
  NcInfoFacts sub = running;
  sub.Subprogram = "O2000";
  sub.Line = 7;
  NcInfoFacts notCut;
  notCut.State = NcInfoState::kNotCut;
  notCut.EnglishMode = 1;
  NcInfoFacts dash;
  dash.State = NcInfoState::kDash;
  NcInfoFacts picked;
  picked.State = NcInfoState::kPicked;
  picked.PickedLine = -12;
  picked.PickedText = "G00 Z5.";
  NcInfoFacts pickedCut = picked;
  pickedCut.PickedLine = 12;
  // A running block's label is its line number. In a subprogram, the label is the subprogram's
  // name, and the line, padded to eight characters, heads the text. The picked line's sign picks
  // the colour, negative yellow and positive red, and the label shows its magnitude.
  const Case cases[] = {
      {"no program", none, "\tNCﾃﾞｰﾀ\t", "- 未選択 -"},
      {"selected", selected, "\tNcdata\t", "/nc/part.nc"},
      {"running", running, "\t\t120:", "G01 X10."},
      {"in a subprogram", sub, "\t\tO2000", "       7:G01 X10."},
      {"not cut", notCut, "", "Not Cut"},
      {"dash", dash, "", "-"},
      {"picked line -12", picked, "12: ", "G00 Z5.", PaneColour::kYellow},
      {"picked line 12", pickedCut, "12: ", "G00 Z5.", PaneColour::kRed},
  };
  for (const Case& c : cases) {
    const NcInfoPanes panes = FormatNcInfo(c.Facts);
    EXPECT_EQ(panes.Label.Text, c.Label) << c.Name;
    EXPECT_EQ(panes.Text.Text, c.Text) << c.Name;
    EXPECT_EQ(panes.Label.Colour, c.Colour) << c.Name;
  }
}

TEST(PaneLabels, InformationPane) {
  InfoPaneFacts f;
  f.WorkPitch = 0.2;
  InfoPaneLabels ja = DrawInfoPane(f);
  EXPECT_EQ(ja.DCode, "\t径補正値");
  EXPECT_EQ(ja.Workpiece, "\tﾜｰｸ座標");
  // The pitch is printed to three decimals between its label and a tab: 0.2 gives 0.200, 12.5
  // gives 12.500.
  EXPECT_EQ(ja.Pitch, "\t精度:0.200\t");
  EXPECT_EQ(ja.WorkLine, "\t被切削材\t");
  EXPECT_TRUE(ja.Get.empty() && ja.Put.empty()) << "no sync module";
  f.EnglishMode = 1;
  // Only SyncGet is set, so GET shows and PUT stays empty.
  f.SyncGet = 1;
  f.WorkPitch = 12.5;
  const InfoPaneLabels en = DrawInfoPane(f);
  EXPECT_EQ(en.Pitch, "\tPitch:12.500\t");
  EXPECT_EQ(en.Results[3], "\tDis");
  EXPECT_EQ(en.Get, "\tGET");
  EXPECT_TRUE(en.Put.empty());
}

// The measurement messages after a pick in the measure mode, in the
// interface's language: nothing there, a point found, a pick still open.
TEST(PaneLabels, MeasureMessages) {
  struct Case {
    bool Picked;
    int32_t PickState;
    int32_t English;
    std::string Want;
  };
  // Without a pick, the second text says nothing can be measured there. A pick in state 2 says
  // measured OK, other states say nothing, and the first text is empty in every case here.
  const Case cases[] = {
      {false, 0, 1, "Cannot measure there"}, {false, 0, 0, "そこは計測不能です"},
      {true, 2, 1, "Measured OK"},           {true, 2, 0, "計測OK"},
      {true, 1, 1, ""},                      {true, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const auto texts = MeasureMessageTexts(c.Picked, c.PickState, c.English);
    EXPECT_EQ(texts[0], "") << c.Want;
    EXPECT_EQ(texts[1], c.Want) << "picked " << c.Picked << " state " << c.PickState;
  }
}

}  // namespace
}  // namespace vestan
