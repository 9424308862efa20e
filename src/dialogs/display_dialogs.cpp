/*
 * Two dialog models over records the caller owns. The display control dialog keeps a working mode
 * and a scroll position in tenths for each of the four objects in kObjects. Radio clicks and
 * scroll moves change only these copies, and ShowModes then redraws every radio and bar from them.
 * OK's Apply writes back just the objects that differ and flags the lists that show them. The
 * difference painting dialog keeps its side, colouring and clear flag in members that ShowChoices
 * reflects; it reads its three edits only on OK, where a bad pen number keeps it open.
 */
#include "dialogs/display_dialogs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/single_precision.h"
#include "foundation/text_fields.h"

namespace vestan {

namespace {

using enum ControlKind;

// --- Display control ----------------------------------------------------------

// One object of the dialog: its group, its ON, OFF and translucent radios,
// its scroll bar with the label above it, and the settings it edits.
struct DisplayEntry {
  int32_t Group;
  std::array<int32_t, 3> Radios;  // ON, OFF, translucent
  int32_t Bar;
  int32_t Label;
  const char* Japanese;
  const char* English;
  // Members reached through .*, so one loop reads and writes all four objects' mode and alpha.
  int32_t Settings::*Mode;
  float ColorSettings::*Alpha;
};

// Indexes into kObjects, modes_ and positions_ alike; Apply names the objects by them.
enum : size_t { kWork, kBase, kTool, kMachine };

constexpr std::array<DisplayEntry, 4> kObjects{{
    {1389,
     {1390, 1393, 1394},
     1395,
     1449,
     "被切削材(ワーク)の表示制御  (常時「A」キー)",
     "Work  (Always A key)",
     &Settings::WorkDisplay,
     &ColorSettings::WorkAlpha},
    {1402,
     {1403, 1404, 1405},
     1406,
     1450,
     "基準形状の表示制御  (常時「^」キー)",
     "Basic Work  (Always ^ key)",
     &Settings::BaseDisplay,
     &ColorSettings::BaseAlpha},
    {1388,
     {1391, 1396, 1398},
     1399,
     1451,
     "工具/ホルダーの表示制御  (常時「T」キー)",
     "Tool  (Always T key)",
     &Settings::ToolDisplay,
     &ColorSettings::ToolAlpha},
    {1387,
     {1392, 1397, 1400},
     1401,
     1452,
     "機械(ヘッド/テーブル)の表示制御  (常時「Q」キー)",
     "Machine  (Always Q key)",
     &Settings::MachineDisplay,
     &ColorSettings::MachineAlpha},
}};
// The mode each radio gives.
constexpr std::array<int32_t, 3> kRadioModes{1, 0, 2};
// Ten steps, so position p stands for alpha p/10: position 4 is written back as
// RoundToSingle(0.4).
constexpr int32_t kMaxPosition = 10;

// The scroll bar's position of an alpha: its tenths, to the nearest (0.7,
// held as 0.69999999 in single precision, is 7).
int32_t PositionOf(float alpha) {
  // The multiply is done in double and lround rounds halves away from zero; an alpha outside 0-1,
  // such as 1.5 (15), is clamped to 10.
  return std::clamp(static_cast<int32_t>(std::lround(static_cast<double>(alpha) * 10.0)), 0,
                    kMaxPosition);
}

}  // namespace

// r_ holds references, so Apply writes straight into the caller's Settings, ColorSettings and list
// table.
DisplayControlDialog::DisplayControlDialog(const DisplayControlRecords& records, bool english)
    : r_(records) {
  SetTitle(english ? "Display ON/OFF/Semitransparent" : "表示ON/OFF/半透明制御");
  for (size_t o = 0; o < kObjects.size(); ++o) {
    const DisplayEntry& e = kObjects[o];
    // Group o sits on dialog row o, two columns wide; inside it the radios fill row 0 and the
    // label stands over the bar in column 3.
    Add(e.Group, kGroup, 0, static_cast<int32_t>(o), 0, e.Japanese, e.English, english, 2);
    Add(e.Radios[0], kRadio, e.Group, 0, 0, "ON", "ON", english);
    Add(e.Radios[1], kRadio, e.Group, 0, 1, "OFF", "OFF", english);
    Add(e.Radios[2], kRadio, e.Group, 0, 2, "半透明表示", "Transparency", english);
    Add(e.Label, kStatic, e.Group, 0, 3, "高     透明度     低", "High   Level   Low", english);
    DialogControl& bar = Add(e.Bar, kScrollBar, e.Group, 1, 3, "", "", english);
    bar.Minimum = 0;
    bar.Maximum = kMaxPosition;
    // Clicks and scrolls change only these copies; the records are untouched until OK.
    modes_[o] = r_.Modes.*e.Mode;
    positions_[o] = PositionOf(r_.Alphas.*e.Alpha);
  }
  // Row 4 comes after the four object groups on rows 0-3.
  AddOkCancel(4, "&OK", "&OK", "&CANCEL", english);
  ShowModes();
}

void DisplayControlDialog::ShowModes() {
  for (size_t o = 0; o < kObjects.size(); ++o) {
    // A stored mode other than 0, 1 or 2 leaves all three radios unticked.
    for (size_t r = 0; r < 3; ++r) SetChecked(kObjects[o].Radios[r], modes_[o] == kRadioModes[r]);
    if (DialogControl* bar = FindMutable(kObjects[o].Bar)) bar->Value = positions_[o];
  }
}

void DisplayControlDialog::OnScroll(int32_t id, ScrollAction action, int32_t position) {
  for (size_t o = 0; o < kObjects.size(); ++o) {
    // The four bar ids differ, so at most one object moves; an id that no bar has only redraws.
    if (kObjects[o].Bar != id) continue;
    int32_t& at = positions_[o];
    switch (action) {
      case ScrollAction::kLineLeft:
      case ScrollAction::kPageLeft:
        // A page step moves one tenth, as a line step does; from 0 a left step stays at 0, and
        // from 10 a right step stays at 10.
        at = std::max(0, at - 1);
        break;
      case ScrollAction::kLineRight:
      case ScrollAction::kPageRight:
        at = std::min(kMaxPosition, at + 1);
        break;
      case ScrollAction::kThumbPosition:
        // The released thumb is clamped: 14 gives 10, and -2 gives 0.
        at = std::clamp(position, 0, kMaxPosition);
        break;
      case ScrollAction::kThumbTrack:
        // Only the thumb's release counts.
        break;
    }
  }
  ShowModes();
}

int32_t DisplayControlDialog::Command(int32_t id) {
  if (id == kIdOk) {
    Apply();
    return 1;
  }
  if (id == kIdCancel) return 0;
  // A radio sets its object's mode; any other id changes nothing but still redraws and stays open.
  for (size_t o = 0; o < kObjects.size(); ++o)
    for (size_t r = 0; r < 3; ++r)
      if (id == kObjects[o].Radios[r]) modes_[o] = kRadioModes[r];
  ShowModes();
  return kDialogStays;
}

void DisplayControlDialog::Apply() {
  Settings& modes = r_.Modes;
  ColorSettings& alphas = r_.Alphas;
  DisplayListTable& lists = r_.Lists;
  // Whether an object's bar moved away from its alpha, and its new alpha.
  const auto moved = [&](size_t o) {
    // The comparison is in tenths, not floats, so a stored 0.69999999 under a bar still at 7
    // counts as unmoved and keeps its exact value.
    return positions_[o] != PositionOf(alphas.*kObjects[o].Alpha);
  };
  const auto take = [&](size_t o) {
    // Position 7 becomes 0.7 rounded to single precision.
    alphas.*kObjects[o].Alpha = RoundToSingle(positions_[o] / 10.0);
  };
  const auto unchanged = [&](size_t o) {
    // An object with the same mode and an unmoved bar is skipped whole: no alpha, mode or list
    // changes.
    return modes_[o] == modes.*kObjects[o].Mode && !moved(o);
  };
  // Translucent at the ends of the bar is opaque or hidden.
  const auto settle = [](int32_t mode, float alpha) {
    if (mode != 2) return mode;
    // This runs after take, so translucent with the bar at 10 stores alpha 1.0 and mode 1, and
    // with the bar at 0 stores mode 0.
    if (alpha == 1.0f) return 1;
    if (alpha == 0.0f) return 0;
    return mode;
  };
  if (!unchanged(kWork)) {
    if (moved(kWork)) {
      take(kWork);
      // The work and base lists are flagged only when the bar moved and the model exists; a mode
      // change alone rebuilds neither.
      if (r_.WorkModel) lists.RequestRebuild(kWorkpieceStyle);
    }
    modes.WorkDisplay = settle(modes_[kWork], alphas.WorkAlpha);
  }
  if (!unchanged(kBase)) {
    if (moved(kBase)) {
      if (r_.BaseModel) lists.RequestRebuild(kListExtraModel);
      take(kBase);
    }
    modes.BaseDisplay = settle(modes_[kBase], alphas.BaseAlpha);
  }
  if (!unchanged(kTool)) {
    // The tool's list is flagged on any change, of mode or of bar.
    lists.RequestRebuild(kListTool);
    if (moved(kTool)) take(kTool);
    // The tool stays translucent at either end.
    modes.ToolDisplay = modes_[kTool];
  }
  if (!unchanged(kMachine)) {
    // The axes with every machine part.
    lists.RequestRebuild(kListCoordinateAxes);
    lists.RequestRebuild(kMachineColourLists);
    if (moved(kMachine)) take(kMachine);
    modes.MachineDisplay = modes_[kMachine];
  }
}

// --- Difference painting ------------------------------------------------------

namespace {

constexpr int32_t kAreaGroup = 1327;
constexpr int32_t kPlusRadio = 1322;
constexpr int32_t kMinusRadio = 1323;
constexpr int32_t kMarginLabel = 1328;
constexpr int32_t kMarginEdit = 1324;
constexpr int32_t kColourGroup = 1330;
constexpr int32_t kPenkiRadio = 1359;
constexpr int32_t kPenRadio = 1360;
constexpr int32_t kPenEdit = 1361;
constexpr int32_t kKeepBox = 1419;
constexpr int32_t kWidthLabel = 1421;
constexpr int32_t kWidthEdit = 1420;

}  // namespace

DifferencePaintDialog::DifferencePaintDialog(DifferenceSettings& settings, bool english)
    : settings_(settings),
      side_(settings.Area),
      colourKind_(settings.PenColouring),
      clearSame_(settings.ClearPrevious) {
  SetTitle(english ? "Penki of Difference" : "差分塗り");
  Add(kAreaGroup, kGroup, 0, 0, 0, "塗る場所", "Area", english, 4);
  Add(kPlusRadio, kRadio, kAreaGroup, 0, 0, "プラス側", "Plus", english);
  Add(kMinusRadio, kRadio, kAreaGroup, 0, 1, "マイナス側", "Minus", english);
  Add(kMarginLabel, kStatic, 0, 1, 0, "指定値を越える差分を対象", "Difference Margin", english, 2);
  Add(kMarginEdit, kEdit, 0, 1, 2, "", "", english);
  Add(kColourGroup, kGroup, 0, 2, 0, "色", "Color", english, 4);
  Add(kPenkiRadio, kRadio, kColourGroup, 0, 0, "ペンキ", "Penki", english);
  Add(kPenRadio, kRadio, kColourGroup, 0, 1, "ペン", "Pen", english);
  Add(0, kStatic, kColourGroup, 0, 2, " : No(", " : No(", english);
  Add(kPenEdit, kEdit, kColourGroup, 0, 3, "", "", english);
  Add(0, kStatic, kColourGroup, 0, 4, ")", ")", english);
  Add(kKeepBox, kCheckBox, 0, 3, 0, "元の同色部分は維持", "Keep Original Color", english, 2);
  Add(kWidthLabel, kStatic, 0, 4, 0, "強調範囲:", "Width : ", english);
  Add(kWidthEdit, kEdit, 0, 4, 2, "", "", english);
  AddOkCancel(5, "OK(&O)", "OK(&O)", "CANCEL(&C)", english);
  SetText(kPenEdit, std::to_string(settings.Pen));
  // The margin is shown as %8.4f (0.05 gives "  0.0500") and the width as %8.3f.
  SetText(kMarginEdit, FormatDialogNumber(settings.Margin, 8, 4));
  SetText(kWidthEdit, FormatDialogNumber(settings.EmphasisWidth, 8, 3));
  ShowChoices();
}

void DifferencePaintDialog::ShowChoices() {
  // Only 1 and -1 tick a radio; any other stored side leaves both unticked.
  SetChecked(kPlusRadio, side_ == 1);
  SetChecked(kMinusRadio, side_ == -1);
  SetChecked(kPenkiRadio, colourKind_ == 0);
  // Any positive colouring counts as Pen, and the pen edit is greyed only for Penki (0).
  SetChecked(kPenRadio, colourKind_ > 0);
  SetEnabled(kPenEdit, colourKind_ != 0);
  // The box is ticked when clearSame_ is 0, so the tick means keep.
  SetChecked(kKeepBox, clearSame_ == 0);
}

int32_t DifferencePaintDialog::Command(int32_t id) {
  switch (id) {
    case kPlusRadio:
      side_ = 1;
      break;
    case kMinusRadio:
      side_ = -1;
      break;
    case kPenkiRadio:
      colourKind_ = 0;
      break;
    case kPenRadio:
      colourKind_ = 1;
      break;
    case kKeepBox:
      // Flips 0 and 1.
      clearSame_ = 1 - clearSame_;
      break;
    case kIdOk: {
      const std::string penText = TextOf(kPenEdit);
      const int32_t pen = ConvertInteger(std::string_view(penText).substr(0, 24));
      // The range is checked only with Pen chosen; with Penki, whatever number was read is stored.
      // On a refusal nothing is stored and the view shows the warning.
      if (colourKind_ != 0 && (pen < 1 || pen > 15)) {
        Tell("Pen No = 1-15", "Warning");
        return kDialogStays;
      }
      const double margin = ReadDialogNumber(TextOf(kMarginEdit));
      const double width = ReadDialogNumber(TextOf(kWidthEdit));
      settings_.Pen = pen;
      settings_.Area = side_;
      // A margin or width that reads as infinite or NaN is stored as 0.
      settings_.Margin = std::isfinite(margin) ? margin : 0.0;
      settings_.PenColouring = colourKind_;
      settings_.EmphasisWidth = std::isfinite(width) ? width : 0.0;
      settings_.ClearPrevious = clearSame_;
      return 1;
    }
    case kIdCancel:
      return 0;
    default:
      // Other ids keep the dialog open and skip the redraw below.
      return kDialogStays;
  }
  ShowChoices();
  return kDialogStays;
}

}  // namespace vestan
