/*
 * Builds a colour settings dialog from one table of entries, each pairing a swatch and a button
 * with the pen slot or ColorSet member it edits, and a pen clearing dialog of 15 tickable pens.
 * The colour dialog first saves the colours in use into the saved set. It then removes or greys
 * the controls for parts the ColourDialogMachine lacks or has no shape for. Each click on a button
 * or swatch hands the saved colour to the chooser and redraws the swatches. OK applies the saved
 * set and the two pen colour modes, and requests a display list rebuild when a mode changed. The
 * pen clearing dialog edits a PeelPenSelection in place and sets its Result on OK.
 */
#include "dialogs/colour_dialogs.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace vestan {

namespace {

using enum ControlKind;

// One colour of the dialog: its button and swatch, where they sit, and the
// colour they edit (a slot of the pen table, or a member of the set).
struct ColourEntry {
  int32_t Button, Swatch;
  // Column is one of the three entry columns. Each entry column takes two grid columns, the swatch
  // first and then the button.
  int32_t Column, Row;
  std::string Japanese;
  std::string English;
  int32_t Pen;  // 0 the work colour, 1-15 a pen; -1 a member
  // The ColorSet member edited when Pen is -1; it is null for the work colour and the pens, which
  // are reached through Pens.
  Colour ColorSet::*Member;
};

// Index i holds the ids for pen i+1. The pen clearing dialog reuses both arrays, so its tick boxes
// carry the same ids as this dialog's pen buttons.
constexpr std::array<int32_t, 15> kPenButtons{1020, 1021, 1022, 1047, 1044, 1045, 1046, 1068,
                                              1070, 1072, 1074, 1076, 1078, 1080, 1084};
constexpr std::array<int32_t, 15> kPenSwatches{1030, 1031, 1032, 1040, 1041, 1042, 1043, 1069,
                                               1071, 1073, 1075, 1077, 1079, 1081, 1085};

// Button ids of the machine's parts.
constexpr int32_t kHead1Button = 1091, kHead1Swatch = 1090;
constexpr int32_t kHead2Button = 1093, kHead2Swatch = 1092;
constexpr int32_t kTable1Button = 1095, kTable1Swatch = 1094;
constexpr int32_t kTable2Button = 1097, kTable2Swatch = 1096;
constexpr int32_t kHeadButton = 1104, kHeadSwatch = 1105;
constexpr int32_t kHeadStarButton = 1106, kHeadStarSwatch = 1112;
constexpr int32_t kHeadStarStarButton = 1109, kHeadStarStarSwatch = 1108;
constexpr int32_t kTableButton = 1102, kTableSwatch = 1103;
constexpr int32_t kTableStarButton = 1110, kTableStarSwatch = 1111;
constexpr int32_t kViceButton = 1098;
constexpr int32_t kBasicButton = 1099;
constexpr int32_t kTopPathButton = 1061, kTopPathSwatch = 1059;
constexpr int32_t kToolTopButton = 1049, kToolTopSwatch = 1048;
// The two pen colour mode check boxes, one for the top path and one for the tool top.
constexpr int32_t kPathModeBox = 1413;
constexpr int32_t kToolModeBox = 1414;

// The work colour, the 15 pens and PENKI in the first column; the base,
// paths, tool and background in the second; the machine in the third.
std::vector<ColourEntry> ColourEntries() {
  // The order of entries is the order in which AddControls creates the controls: the work colour,
  // pens 1-15, then the ColorSet members.
  std::vector<ColourEntry> entries;
  // The work colour has Pen 0 and no Member, so SavedColour reaches it as Pens[0].
  entries.push_back({1023, 1027, 0, 0, "← 被切削材(&W)", "<- Work(&W)", 0, nullptr});
  // Pens 1-9 take their digit as the accelerator.
  const auto pen = [](const char* prefix, int32_t number) {
    const std::string digits = std::to_string(number);
    // For example, pen 3 gives "<- Pen3(&3)" and pen 12 gives "<- Pen12".
    return prefix + digits + (number <= 9 ? "(&" + digits + ")" : "");
  };
  // Pen i+1 takes row i+1 of column 0, directly below the work colour in row 0.
  for (size_t i = 0; i < 15; ++i) {
    const int32_t number = static_cast<int32_t>(i) + 1;
    entries.push_back({kPenButtons[i], kPenSwatches[i], 0, number, pen("← ペン", number),
                       pen("<- Pen", number), number, nullptr});
  }
  const std::array<ColourEntry, 20> members{{
      {1025, 1029, 0, 16, "← ペンキ(&P)", "<- Penki(&P)", -1, &ColorSet::Penki},
      {1026, 1033, 1, 0, "← 背景(&B)", "<- Background(&B)", -1, &ColorSet::Background},
      {1086, 1087, 1, 1, "← 基準形状", "<- Base", -1, &ColorSet::Base},
      {kTopPathButton, kTopPathSwatch, 1, 2, "← パス表示(&I)", "<- Top Path(&I)", -1,
       &ColorSet::TopPath},
      {1063, 1062, 1, 3, "← パス表示2(&J)", "<- Top Path2(&J)", -1, &ColorSet::TopPath2},
      {1067, 1066, 1, 4, "← パス構成点(&C)", "<- Construction(&C)", -1, &ColorSet::Construction},
      {kToolTopButton, kToolTopSwatch, 1, 5, "← 工具有効刃(&T)", "<- Tool-Top(&T)", -1,
       &ColorSet::ToolTop},
      {1053, 1052, 1, 6, "← 工具無効部(&S)", "<- Tool-Side(&S)", -1, &ColorSet::ToolSide},
      {1051, 1050, 1, 7, "← 工具保持具(&H)", "<- Arbor(&H)", -1, &ColorSet::Arbor},
      {kHeadStarButton, kHeadStarSwatch, 2, 0, "← ヘッド(1軸)", "<- Head(1-Axis)", -1,
       &ColorSet::HeadStar},
      {kHeadStarStarButton, kHeadStarStarSwatch, 2, 1, "← ヘッド(2軸)", "<- Head(2-Axis)", -1,
       &ColorSet::HeadStarStar},
      {kHeadButton, kHeadSwatch, 2, 2, "← ヘッド", "<- Head", -1, &ColorSet::Head},
      {kHead1Button, kHead1Swatch, 2, 3, "← 回転ヘッド1", "<- Head1", -1, &ColorSet::Head1},
      {kHead2Button, kHead2Swatch, 2, 4, "← 回転ヘッド2", "<- Head2", -1, &ColorSet::Head2},
      {kTableStarButton, kTableStarSwatch, 2, 5, "← テーブル(1軸)", "<- Table(1-Axis)", -1,
       &ColorSet::TableStar},
      {kTableButton, kTableSwatch, 2, 6, "← テーブル", "<- Table", -1, &ColorSet::Table},
      {kTable1Button, kTable1Swatch, 2, 7, "← 回転テーブル1", "<- Table1", -1, &ColorSet::Table1},
      {kTable2Button, kTable2Swatch, 2, 8, "← 回転テーブル2", "<- Table2", -1, &ColorSet::Table2},
      {kViceButton, 1100, 2, 9, "← バイス", "<- Vice", -1, &ColorSet::Vice},
      {kBasicButton, 1101, 2, 10, "← 機械全体", "<- Basic", -1, &ColorSet::Basic},
  }};
  // The members follow the pens, so PENKI takes row 16 of column 0, below pen 15.
  entries.insert(entries.end(), members.begin(), members.end());
  return entries;
}

// Built on the first call and then shared by every dialog; the language makes the function-local
// static's initialisation happen once, even across threads.
const std::vector<ColourEntry>& Entries() {
  static const std::vector<ColourEntry> entries = ColourEntries();
  return entries;
}

// Returns a reference into the set, so callers can both read the colour and assign to it. For
// example, Pen 7 with no Member gives Pens[7].
Colour& SavedColour(ColorSet& set, const ColourEntry& e) {
  return e.Member != nullptr ? set.*e.Member : set.Pens[static_cast<size_t>(e.Pen)];
}

// A part counts as having a model when its name is not empty.
bool Named(const PartModel& part) { return !part.Name.empty(); }

}  // namespace

// A table, rotary table or rotary head counts as shaped when it has a named model or its type is
// not the "other" or "none" value. The slides, base structures and vices count only with named
// models.
ColourDialogMachine ColourDialogMachineOf(const Definitions& d) {
  const MachinePartModels& p = d.Parts;
  const MachineKinematics& k = d.Kinematics;
  ColourDialogMachine m;
  m.RotaryType = k.RotaryType;
  m.TableAxes = d.Machine.TableMoveCount;
  m.Table = Named(p.Tables[kTableMain]) || k.TableType != kTableOther;
  m.RotaryTable1 = Named(p.Tables[kTable1]) || k.TableType != kTableOther;
  m.RotaryTable2 = Named(p.Tables[kTable2]) || k.SecondTableType != kTableOther;
  m.RotaryHead1 = Named(p.Heads[kHead1]) || k.Head1Type != kHeadNone;
  m.HeadSlides = Named(p.Heads[kHeadX]) || Named(p.Heads[kHeadY]) || Named(p.Heads[kHeadZ]);
  m.SecondHeadSlides =
      Named(p.Heads[kHeadXY]) || Named(p.Heads[kHeadYZ]) || Named(p.Heads[kHeadZX]);
  m.TableSlides = Named(p.Tables[kTableX]) || Named(p.Tables[kTableY]) || Named(p.Tables[kTableZ]);
  m.BaseStructures = !p.BasicNames.empty();
  m.Vices = !p.ViceNames.empty();
  return m;
}

// --- Colour settings --------------------------------------------------------

ColourSettingsDialog::ColourSettingsDialog(const ColourDialogRecords& records,
                                           const ColourDialogMachine& machine, ColourChooser choose,
                                           bool english)
    : r_(records),
      choose_(std::move(choose)),
      pathMode_(records.Modes.TopPathColorMode),
      toolMode_(records.Modes.ToolTopColorMode) {
  // AddControls must run first, because FitToMachine, ShowModes and ShowSwatches change controls
  // by id and ignore ids that do not exist yet.
  SetTitle(english ? "Setting of Color" : "色の設定");
  AddControls(english);
  // ShowSwatches reads the saved set, so it must be filled before the swatches are drawn.
  SaveColorSet(r_.Colors);
  FitToMachine(machine);
  ShowModes();
  ShowSwatches();
}

void ColourSettingsDialog::AddControls(bool english) {
  for (const ColourEntry& e : Entries()) {
    // For example, a third-column entry (Column 2) puts its swatch in grid column 4 and its button
    // in grid column 5.
    Add(e.Swatch, kSwatch, 0, e.Row, 2 * e.Column, "", "", english);
    Add(e.Button, kButton, 0, e.Row, 2 * e.Column + 1, e.Japanese, e.English, english);
  }
  // The mode boxes take rows 9 and 10 from grid column 2, under the second column's last entry in
  // row 7, and span two grid columns.
  Add(kPathModeBox, kCheckBox, 0, 9, 2, "パス表示をペン番号色で表示", "Top Path -> Pen Color",
      english, 2);
  Add(kToolModeBox, kCheckBox, 0, 10, 2, "工具有効刃をペン番号色で表示", "Tool-Top -> Pen Color",
      english, 2);
  // OK and Cancel take row 17, below PENKI in row 16.
  AddOkCancel(17, "&OK", "&OK", "&CANCEL", english);
}

// The parts this machine lacks go; those without a shape are greyed.
void ColourSettingsDialog::FitToMachine(const ColourDialogMachine& machine) {
  // Removed controls are no longer returned by Find, so every later call on those ids does
  // nothing.
  const auto remove = [this](std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) Remove(id);
  };
  // Only disables: a shaped part's button keeps whatever state it already has.
  const auto grey = [this](int32_t button, bool shaped) {
    if (!shaped) SetEnabled(button, false);
  };
  // A rotary head machine drops the rotary tables and a rotary table machine drops the rotary
  // heads. A mixed machine keeps only Head1 and Table1, and any other type keeps all four.
  switch (machine.RotaryType) {
    case kRotaryHead:
      remove({kTable1Swatch, kTable1Button, kTable2Swatch, kTable2Button});
      break;
    case kRotaryTable:
      remove({kHead1Swatch, kHead1Button, kHead2Swatch, kHead2Button});
      grey(kTable1Button, machine.RotaryTable1);
      grey(kTable2Button, machine.RotaryTable2);
      break;
    case kRotaryMix:
      remove({kHead2Swatch, kHead2Button, kTable2Swatch, kTable2Button});
      grey(kTable1Button, machine.RotaryTable1);
      grey(kHead1Button, machine.RotaryHead1);
      break;
    default:
      break;
  }
  // For example, with 2 table axes the HEAD(1-Axis) and HEAD(2-Axis) controls go, while HEAD,
  // TABLE and TABLE(1-Axis) stay and are greyed when unshaped. With 3 axes HEAD goes as well.
  const int32_t axes = machine.TableAxes;
  if (axes == 3) remove({kHeadButton, kHeadSwatch});
  if (axes > 1) {
    remove({kHeadStarButton, kHeadStarSwatch});
  } else {
    grey(kHeadStarButton, machine.HeadSlides);
  }
  if (axes > 0) {
    remove({kHeadStarStarButton, kHeadStarStarSwatch});
    grey(kTableButton, machine.Table);
  } else {
    grey(kHeadStarStarButton, machine.SecondHeadSlides);
    remove({kTableButton, kTableSwatch});
  }
  if (axes < 2) {
    remove({kTableStarButton, kTableStarSwatch});
  } else {
    grey(kTableStarButton, machine.TableSlides);
  }
  grey(kBasicButton, machine.BaseStructures);
  grey(kViceButton, machine.Vices);
  // A greyed button's swatch takes no click either.
  for (const ColourEntry& e : Entries())
    if (!IsEnabled(e.Button)) SetEnabled(e.Swatch, false);
}

// Mode 0 means the pen colour. The box's tick and the entry's enabled state both come from the
// mode, so they cannot disagree. A value other than 0 or 1 leaves the box unticked and the entry
// greyed.
void ColourSettingsDialog::ShowModes() {
  // Ticked: the pen's colour; the entry's own colour is then not used.
  SetChecked(kPathModeBox, pathMode_ == 0);
  SetEnabled(kTopPathButton, pathMode_ == 1);
  SetEnabled(kTopPathSwatch, pathMode_ == 1);
  SetChecked(kToolModeBox, toolMode_ == 0);
  SetEnabled(kToolTopButton, toolMode_ == 1);
  SetEnabled(kToolTopSwatch, toolMode_ == 1);
}

void ColourSettingsDialog::ShowSwatches() {
  // FindMutable returns null for removed swatches, which are therefore skipped.
  for (const ColourEntry& e : Entries())
    if (DialogControl* swatch = FindMutable(e.Swatch))
      swatch->Swatch = SavedColour(r_.Colors.Saved, e);
}

int32_t ColourSettingsDialog::Command(int32_t id) {
  switch (id) {
    case kPathModeBox:
      // 1 - mode flips between 0 and 1, and the new mode lives only in the dialog until OK.
      pathMode_ = 1 - pathMode_;
      ShowModes();
      return kDialogStays;
    case kToolModeBox:
      toolMode_ = 1 - toolMode_;
      ShowModes();
      return kDialogStays;
    case kIdOk: {
      // ApplyColorSettings runs on every OK, before the modes are compared with the stored
      // settings.
      ApplyColorSettings(r_.Colors, r_.Modes, r_.Lists);
      Settings& modes = r_.Modes;
      if (pathMode_ != modes.TopPathColorMode) {
        modes.TopPathColorMode = pathMode_;
        // The path list is rebuilt only when the mode really changed and the path display reads
        // nonzero.
        if (r_.Lists.PathDisplay.load() != 0) r_.Lists.RequestRebuild(kListPath);
      }
      if (toolMode_ != modes.ToolTopColorMode) {
        modes.ToolTopColorMode = toolMode_;
        // Likewise, the tool list is rebuilt only when the tool mode changed while the tool
        // display is nonzero.
        if (modes.ToolDisplay != 0) r_.Lists.RequestRebuild(kListTool);
      }
      return 1;
    }
    case kIdCancel:
      return 0;
    default:
      break;
  }
  // A button or its swatch opens the chooser on a copy of the saved colour. Only a confirmed
  // choice is written back, so a cancelled chooser, or an empty choose_, leaves the set and the
  // swatches as they were.
  for (const ColourEntry& e : Entries()) {
    if (id != e.Button && id != e.Swatch) continue;
    Colour chosen = SavedColour(r_.Colors.Saved, e);
    if (choose_ && choose_(chosen)) {
      SavedColour(r_.Colors.Saved, e) = chosen;
      ShowSwatches();
    }
    // Only the first entry that matches is handled.
    break;
  }
  return kDialogStays;
}

// --- Pen clearing -------------------------------------------------------------

namespace {

constexpr int32_t kCheckAllBox = 1024;

}  // namespace

PenClearDialog::PenClearDialog(PeelPenSelection& selection, const ColorSet& pens, bool english)
    : selection_(selection) {
  SetTitle(english ? "Clear Penki" : "はがすペンの色を指定");
  // Pens 10-15 take the letters A-F as English accelerators: i 9 (pen 10) gives "A" and i 14 (pen
  // 15) gives "F". Japanese captions carry no accelerator past pen 9.
  constexpr std::array<const char*, 6> kLetters{"A", "B", "C", "D", "E", "F"};
  for (size_t i = 0; i < 15; ++i) {
    const int32_t pen = static_cast<int32_t>(i) + 1;
    const std::string number = std::to_string(pen);
    const std::string japanese = "ペン" + number + (pen <= 9 ? "(&" + number + ")" : "");
    const std::string englishText =
        "Pen" + number + "(&" + (pen <= 9 ? number : kLetters[i - 9]) + ")";
    // Five pens fill each column: pens 1-5 in column 0, 6-10 in column 1 and 11-15 in column 2.
    // For example, pen 8 (i 7) sits in column 1, row 2.
    const int32_t column = static_cast<int32_t>(i / 5), row = static_cast<int32_t>(i % 5);
    // The swatch shows Pens[i+1], skipping slot 0, which holds the work colour.
    Add(kPenSwatches[i], kSwatch, 0, row, 2 * column, "", "", english).Swatch = pens.Pens[i + 1];
    Add(kPenButtons[i], kCheckBox, 0, row, 2 * column + 1, japanese, englishText, english);
  }
  Add(kCheckAllBox, kCheckBox, 0, 5, 1, "全て(&A)", "Check All(&A)", english);
  AddOkCancel(6, "&OK", "&OK", "&CANCEL", english);
  // The selection is reset after the controls are built, so ShowTicks opens with every box
  // unticked.
  selection_ = PeelPenSelection{};
  ShowTicks();
}

void PenClearDialog::ShowTicks() {
  for (size_t i = 0; i < 15; ++i) SetChecked(kPenButtons[i], selection_.Pens[i] != 0);
  SetChecked(kCheckAllBox, selection_.All != 0);
}

int32_t PenClearDialog::Command(int32_t id) {
  if (id == kIdOk) {
    bool every = true;
    // Result becomes kPeelEveryPen only when all 15 flags are nonzero, whether they were set by
    // Check All or one at a time; otherwise it is 0.
    for (int32_t flag : selection_.Pens) every = every && flag != 0;
    selection_.Result = every ? kPeelEveryPen : 0;
    return 1;
  }
  if (id == kIdCancel) return 0;
  // Check All flips All and copies it into every pen. All is not updated when pens are ticked one
  // by one, so it can disagree with them.
  if (id == kCheckAllBox) {
    selection_.All = 1 - selection_.All;
    selection_.Pens.fill(selection_.All);
  }
  for (size_t i = 0; i < 15; ++i)
    if (id == kPenButtons[i] || id == kPenSwatches[i]) selection_.Pens[i] = 1 - selection_.Pens[i];
  ShowTicks();
  return kDialogStays;
}

}  // namespace vestan
