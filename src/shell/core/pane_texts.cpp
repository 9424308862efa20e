/*
 * Builds the plain texts and pane looks of the main window's information panes from small fact
 * records, choosing English or Japanese through InLanguage by EnglishMode. The coordinate labels
 * come in two steps: InitStatusTextTable fills a table once from the axis letters, then
 * DrawStatusTexts picks one row of it through StatusTextRow whenever the modes change. The other
 * functions build their panes fresh from their facts on each call and keep no state between calls.
 */
#include "shell/core/pane_texts.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "foundation/number_text.h"
#include "shell/core/language_text.h"

namespace vestan {

namespace {

// Only the look is set here; colour stays normal and the pane stays shown.
Pane Raised(std::string text) { return Pane{std::move(text), PaneLook::kRaised}; }
Pane Sunken(std::string text) { return Pane{std::move(text), PaneLook::kSunken}; }

// The axis letter of a slot: what follows the slot's tab.
std::string Letter(const StatusAxisLabels& letters, size_t axis) {
  const std::string& label = letters.Labels[axis];
  // A label holding only its tab, or nothing, yields one blank, so no slot's label is empty.
  return label.size() > 1 ? label.substr(1) : std::string(" ");
}

}  // namespace

StatusTextTable InitStatusTextTable(const StatusAxisLabels& letters, int32_t productCode) {
  std::array<std::string, kCoordinatePanes> axis;
  // The letters are taken without their tabs so suffixes can follow them; the tab is put back in
  // front when the table is filled.
  for (size_t i = 0; i < kCoordinatePanes; ++i) axis[i] = Letter(letters, i);
  const std::string& x = axis[0];
  const std::string& y = axis[1];
  const std::string& z = axis[2];
  const std::string& a = axis[3];
  const std::string& b = axis[4];
  using Row = std::array<std::string, kCoordinatePanes>;
  // The row order matches the numbers StatusTextRow returns. In the machine tool point row the
  // rotary panes keep plain "m". The two cylindrical rows put "C(c)" in place of X or of Y.
  // Example: letter "X" in the tool-tip row gives "X(t)", stored as "\tX(t)".
  const std::array<Row, kStatusTextRows> rows = {{
      {x, y, z, a, b},
      {x + "m", y + "m", z + "m", a + "m", b + "m"},
      {x + "mt", y + "mt", z + "mt", a + "m", b + "m"},
      {x + "(t)", y + "(t)", z + "(t)", a, b},
      {x + "(w)", y + "(w)", z + "(w)", a, b},
      {x + "(r)", y + "(r)", z + "(r)", a, b},
      {x + "(p)", productCode == 1 ? "Y(p)" : "C(p)", z, a, "-"},
      {"C(c)", x, "Z(c)", a, "CR"},
      {x, "C(c)", "Z(c)", a, "CR"},
      {x + "h", y + "h", z + "h", a, b},
      {x + "hr", y + "hr", z + "hr", a, b},
  }};
  StatusTextTable table;
  for (size_t r = 0; r < kStatusTextRows; ++r)
    for (size_t i = 0; i < kCoordinatePanes; ++i) table.Rows[r][i] = "\t" + rows[r][i];
  return table;
}

int32_t StatusTextRow(const StatusRowFacts& f) {
  // Display choices 1 and 2 are returned as the row numbers themselves and win over every mode
  // flag.
  if (f.CoordinateDisplay == kDisplayMachineControlPoint ||
      f.CoordinateDisplay == kDisplayMachineToolPoint)
    return f.CoordinateDisplay;
  if (f.ToolTipControl != 0) return 3;
  if (f.InclinedPlane != 0) return 4;
  if (f.RotationCorrection != 0) return f.CoordinateRotation != 0 ? 10 : 9;
  if (f.CoordinateRotation != 0) return 5;
  if (f.Polar != 0) return 6;
  // abs makes plane code -18 choose row 7 as well; 17 or 19 choose row 8.
  if (f.Cylindrical != 0) return std::abs(f.PlaneCode) == 18 ? 7 : 8;
  return 0;
}

std::array<std::string, kCoordinatePanes> DrawStatusTexts(const StatusTextTable& table,
                                                          const StatusRowFacts& facts) {
  // StatusTextRow returns only 0 to 10, so the index stays inside the eleven rows.
  return table.Rows[static_cast<size_t>(StatusTextRow(facts))];
}

std::string FormatCoordinateLabels(int32_t display, int32_t en) {
  switch (display) {
    case kDisplayMachineControlPoint:
      return std::string(InLanguage(en, "\tMachine(Ctrl-Pt)", "\t機械座標(指令位置)"));
    case kDisplayMachineToolPoint:
      return std::string(InLanguage(en, "\tMachine(Tool-Pt)", "\t機械座標(工具先端)"));
    default:
      return std::string(InLanguage(en, "\tControl Point", "\t制御点座標値"));
  }
}

std::array<std::string, 6> FormatMinMaxLabels(bool work) {
  const char* frame = work ? "w" : "m";
  std::array<std::string, 6> labels;
  const char* axes = "XYZ";
  for (size_t i = 0; i < 3; ++i) {
    // With work true, slot 0 is "\tMaxXw" and slot 3 is "\tMinXw".
    labels[i] = std::string("\tMax") + axes[i] + frame;
    labels[3 + i] = std::string("\tMin") + axes[i] + frame;
  }
  return labels;
}

std::array<std::string, 3> DrawAxisLabels(bool work) {
  const char* frame = work ? "w" : "m";
  return {std::string("\tX") + frame, std::string("\tY") + frame, std::string("\tZ") + frame};
}

StopModePanes FormatStopModeLabels(const StopModeFacts& f) {
  const int32_t en = f.EnglishMode;
  const std::array<std::string_view, 4> texts = {"\tM01", InLanguage(en, "\tSingle", "\tｼﾝｸﾞﾙ"),
                                                 InLanguage(en, "\tDefine", "\t指定"),
                                                 InLanguage(en, "\tNone", "\tﾉﾝｽﾄｯﾌﾟ")};
  StopModePanes panes;
  for (size_t i = 0; i < texts.size(); ++i) {
    // The pane whose entry in kStopModePaneOptions equals StopOption is sunken. Option 3 sinks the
    // single-block pane. An option matching none of the four leaves all four raised.
    panes.Modes[i] = kStopModePaneOptions[i] == f.StopOption ? Sunken(std::string(texts[i]))
                                                             : Raised(std::string(texts[i]));
  }
  // Having no run is tested before the hold, so HeldAtStop and BlinkOn count only during a run.
  if (f.RunActive == 0) {
    panes.Stop = Sunken("\tSTOP");
    panes.Escape = Sunken("\tESC");
  } else if (f.HeldAtStop != 0) {
    // With the blink off both texts are empty, so GO and ESC flash in step with the blink.
    panes.Stop = Raised(f.BlinkOn != 0 ? "\tGO" : "");
    panes.Escape = Raised(f.BlinkOn != 0 ? "\tESC" : "");
  } else {
    // During a run that is not held, the looks come as the run control left them.
    panes.Stop = Pane{"\tSTOP", f.Stop};
    panes.Escape = Pane{"\tESC", f.Escape};
  }
  return panes;
}

NcInfoPanes FormatNcInfo(const NcInfoFacts& f) {
  const int32_t en = f.EnglishMode;
  NcInfoPanes panes;
  char text[64];
  switch (f.State) {
    case NcInfoState::kNoProgram:
      panes.Label.Text = InLanguage(en, "\tNcdata\t", "\tNCﾃﾞｰﾀ\t");
      panes.Text.Text = InLanguage(en, "- Not Selected -", "- 未選択 -");
      break;
    case NcInfoState::kSelected:
      panes.Label.Text = InLanguage(en, "\tNcdata\t", "\tNCﾃﾞｰﾀ\t");
      panes.Text.Text = f.ProgramPath;
      break;
    case NcInfoState::kRunning:
      if (f.Subprogram.empty()) {
        std::snprintf(text, sizeof text, "\t\t%ld:", static_cast<long>(f.Line));
        panes.Label.Text = text;
        panes.Text.Text = f.BlockText;
      } else {
        panes.Label.Text = "\t\t" + f.Subprogram;
        // With a subprogram, its name takes the label and the line number moves in front of the
        // block, padded to eight: 120 gives "     120:".
        std::snprintf(text, sizeof text, "%8ld:", static_cast<long>(f.Line));
        panes.Text.Text = text + f.BlockText;
      }
      break;
    case NcInfoState::kNotCut:
      panes.Text.Text = InLanguage(en, "Not Cut", "そこは選択中のNCデータで切削されていません");
      break;
    case NcInfoState::kDash:
      panes.Text.Text.assign(1, '-');
      break;
    // Both panes keep their defaults: empty text, sunken.
    case NcInfoState::kEmpty:
      break;
    case NcInfoState::kPicked: {
      const long line = f.PickedLine;
      // The sign is dropped from the text: -42 prints "42: " in yellow, 42 prints "42: " in red,
      // and 0 is yellow.
      std::snprintf(text, sizeof text, "%ld: ", line < 0 ? -line : line);
      panes.Label.Text = text;
      panes.Label.Colour = f.PickedLine <= 0 ? PaneColour::kYellow : PaneColour::kRed;
      panes.Text.Text = f.PickedText;
      break;
    }
  }
  return panes;
}

InfoPaneLabels DrawInfoPane(const InfoPaneFacts& f) {
  const int32_t en = f.EnglishMode;
  InfoPaneLabels l;
  l.DCode = InLanguage(en, "\tD-Code", "\t径補正値");
  l.HCode = InLanguage(en, "\tH-Code", "\t長補正値");
  l.Workpiece = InLanguage(en, "\tWorkpiece", "\tﾜｰｸ座標");
  if (f.SyncGet != 0) l.Get = "\tGET";
  if (f.SyncPut != 0) l.Put = "\tPUT";
  l.MeasuredData = InLanguage(en, "\tMeasured Data", "\t計測位置のデータ");
  l.Count = InLanguage(en, "\tCount", "\t点数");
  l.Results = {std::string(InLanguage(en, "\tDelta-X", "\tX増分")),
               std::string(InLanguage(en, "\tDelta-Y", "\tY増分")),
               std::string(InLanguage(en, "\tDelta-Z", "\tZ増分")),
               std::string(InLanguage(en, "\tDis", "\t距離")),
               "\tR(2D-X)",
               "\tR(2D-Y)",
               "\tR(2D-Z)",
               "\tR(3D)"};
  l.WorkLine = InLanguage(en, "\tWork\t", "\t被切削材\t");
  // "%5.3f" in the C locale, whatever the window's.
  std::string pitch;
  AppendFixed(pitch, f.WorkPitch, 3);
  // The left padding gives the five-character width, so 12.5 becomes "\tPitch:12.500\t".
  if (pitch.size() < 5) pitch.insert(0, 5 - pitch.size(), ' ');
  l.Pitch = std::string(InLanguage(en, "\tPitch:", "\t精度:")) + pitch + "\t";
  return l;
}

std::array<std::string, 2> MeasureMessageTexts(bool picked, int32_t pickState, int32_t en) {
  // The first cell is always empty; only the second carries a message.
  if (!picked) return {"", std::string(InLanguage(en, "Cannot measure there", "そこは計測不能です"))};
  if (pickState == 2) return {"", std::string(InLanguage(en, "Measured OK", "計測OK"))};
  return {"", ""};
}

}  // namespace vestan
