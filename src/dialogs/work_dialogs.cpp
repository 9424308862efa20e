/*
 * Models three option dialogs on DialogModel: the work offset, the STL or DMF read settings, and
 * the movie settings. Each constructor lays out its controls, copies the caller's values into a
 * working copy and shows it. Command then handles one control id at a time, changing only the
 * working copy and refreshing the checks and greying. Only OK writes the working copy back through
 * the caller's references and returns 1. Cancel returns 0 and leaves the caller's values
 * untouched, and every other id returns kDialogStays. A number that reads back as not finite keeps
 * the dialog open with a message.
 */
#include "dialogs/work_dialogs.h"

#include <array>
#include <cmath>

#include "display/avi_recording.h"

namespace vestan {

namespace {

using enum ControlKind;

// Shows a value with three decimals in a field eight wide; the offset edit is filled with it.
std::string Fixed3(double value) { return FormatDialogNumber(value, 8, 3); }

}  // namespace

// --- Offset -----------------------------------------------------------------

namespace {

constexpr int32_t kOffsetGroup = 203;
// The direction radios of values 1, 2 and 3.
constexpr std::array<int32_t, 3> kOffsetDirectionRadios{204, 205, 207};
constexpr int32_t kOffsetAmountEdit = 206;

}  // namespace

// working_ starts from the caller's direction, so the radios show it until one is clicked;
// direction and value reach the caller only on OK.
OffsetDialog::OffsetDialog(int32_t& direction, double& value, bool english)
    : direction_(direction), value_(value), english_(english), working_(direction) {
  SetTitle(english ? "Offset" : "ワークのオフセット");
  Add(kOffsetGroup, kGroup, 0, 0, 0, "オフセットの方向", "Offset Direction", english, 2);
  Add(kOffsetDirectionRadios[0], kRadio, kOffsetGroup, 0, 0, "法線方向(&N)", "Normal(&N)", english);
  Add(kOffsetDirectionRadios[1], kRadio, kOffsetGroup, 1, 0, "Z軸方向(&Z)", "Z(&Z)", english);
  Add(kOffsetDirectionRadios[2], kRadio, kOffsetGroup, 2, 0, "水平方向(&H)", "Horizon(&H)",
      english);
  Add(1230, kStatic, 0, 1, 0, "オフセット値 :", "Offset Value:", english);
  Add(kOffsetAmountEdit, kEdit, 0, 1, 1, "", "", english);
  Add(1443, kStatic, 0, 2, 0, "（※ロジック調整中）", "(*temporary logic)", english, 2);
  AddOkCancel(3, "実行(&G)", "GO(&G)", "&CANCEL", english);
  SetText(kOffsetAmountEdit, Fixed3(value));
  TickDirection();
}

// Checks the radio whose index plus one equals working_ and clears the others; a working_ outside
// 1 to 3 leaves all three clear.
void OffsetDialog::TickDirection() {
  for (int32_t i = 0; i < 3; ++i)
    SetChecked(kOffsetDirectionRadios[static_cast<size_t>(i)], working_ == i + 1);
}

int32_t OffsetDialog::Command(int32_t id) {
  for (int32_t i = 0; i < 3; ++i) {
    // Radio i stands for direction i + 1, e.g. the Z radio at index 1 gives 2; the choice stays in
    // working_ until OK.
    if (id == kOffsetDirectionRadios[static_cast<size_t>(i)]) {
      working_ = i + 1;
      TickDirection();
      return kDialogStays;
    }
  }
  if (id == kIdOk) {
    // When the edit reads back as not finite, neither reference is touched and the dialog stays
    // open.
    const double value = ReadDialogNumber(TextOf(kOffsetAmountEdit));
    if (!std::isfinite(value)) {
      Tell(english_ ? "The offset value must be a number." : "オフセット値には数値を入力してください。");
      return kDialogStays;
    }
    // Direction and value are written together, and only after the value passed.
    direction_ = working_;
    value_ = value;
    return 1;
  }
  // Any id other than the radios, OK and Cancel leaves the dialog open with nothing changed.
  return id == kIdCancel ? 0 : kDialogStays;
}

// --- STL read settings --------------------------------------------------------

namespace {

constexpr int32_t kCoordinateGroup = 1456;
constexpr int32_t kFileMachineRadio = 1423;
constexpr int32_t kFileWorkRadio = 1424;
constexpr int32_t kChangeGroup = 1457;
constexpr std::array<int32_t, 3> kScaleBoxes{1425, 1426, 1427};
constexpr std::array<int32_t, 3> kRateEdits{1428, 1429, 1430};
constexpr std::array<int32_t, 3> kCentreLabels{1440, 1441, 1442};
constexpr std::array<int32_t, 3> kScaleCentreEdits{1431, 1432, 1433};
constexpr std::array<int32_t, 3> kMirrorBoxes{1434, 1435, 1436};
constexpr std::array<int32_t, 3> kMirrorCentreEdits{1437, 1438, 1439};
constexpr int32_t kLogicGroup = 1458;
// The grid basis radios and their values.
struct BasisRadio {
  // Basis is the GridBasis code: its sign picks the side, its magnitude the axis (1 X, 2 Y, 3 Z),
  // and 0 is the standard mode.
  int32_t Id, Basis;
  const char* Japanese;
  const char* English;
};
constexpr std::array<BasisRadio, 7> kBasisRadios{{
    {1397, 0, "標準モード", "Standard"},
    {1399, 3, "+Z方向基準", "+Z Directtion"},
    {1400, -3, "-Z方向基準", "-Z Directtion"},
    {1401, 1, "+X方向基準", "+X Directtion"},
    {1402, -1, "-X方向基準", "-X Directtion"},
    {1403, 2, "+Y方向基準", "+Y Directtion"},
    {1404, -2, "-Y方向基準", "-Y Directtion"},
}};

// Rates are shown with five decimals and centres with four, both eight wide.
std::string Rate(double value) { return FormatDialogNumber(value, 8, 5); }
std::string Centre(double value) { return FormatDialogNumber(value, 8, 4); }

}  // namespace

// working_ copies the whole choice, coordinate system and grid basis included, so Cancel discards
// every edit.
StlReadDialog::StlReadDialog(int32_t dialog, StlReadChoice& choice, bool systemsDiffer,
                             bool english)
    : choice_(choice), english_(english), working_(choice) {
  // Dialog 288 gets its own title and, below, the coordinate group alone; any other number builds
  // the full layout.
  if (dialog == 288) {
    SetTitle(english ? "Setting to read DMF" : "DME読み込み設定");
  } else {
    SetTitle(english ? "Setting to read STL" : "STL読み込み設定");
  }
  Add(kCoordinateGroup, kGroup, 0, 0, 0, "座標系の選択", "Select Coordinate", english, 4);
  Add(kFileMachineRadio, kRadio, kCoordinateGroup, 0, 0, "機械座標系", "Machine Coordinate",
      english);
  Add(kFileWorkRadio, kRadio, kCoordinateGroup, 0, 1, "ワーク座標系", "Workpiece Coordinate",
      english);
  // Both coordinate radios are greyed when the two systems coincide; the stored choice is still
  // shown checked.
  SetEnabled(kFileMachineRadio, systemsDiffer);
  SetEnabled(kFileWorkRadio, systemsDiffer);
  if (dialog != 288) {
    constexpr std::array<const char*, 3> kAxes{"X", "Y", "Z"};
    Add(kChangeGroup, kGroup, 0, 1, 0, "座標変換の指定", "Change Coordinate", english, 4);
    // Per axis, the scale row goes in rows 0 to 2 and its mirror row three lower, e.g. Y scale in
    // row 1 and Y mirror in row 4. The edits are filled from working_ whether or not their switch
    // is on.
    for (size_t a = 0; a < 3; ++a) {
      const std::string axis = kAxes[a];
      const int32_t row = static_cast<int32_t>(a);
      Add(kScaleBoxes[a], kCheckBox, kChangeGroup, row, 0, axis + "軸スケール　（ 倍率：",
          axis + "-Scale      ( Rate: ", english);
      Add(kRateEdits[a], kEdit, kChangeGroup, row, 1, "", "", english);
      Add(kCentreLabels[a], kStatic, kChangeGroup, row, 2, "中心：", "Center:", english);
      Add(kScaleCentreEdits[a], kEdit, kChangeGroup, row, 3, "", "", english);
      Add(kMirrorBoxes[a], kCheckBox, kChangeGroup, row + 3, 0, axis + "軸ミラー ( 中心：",
          axis + "-Mirror  ( Center: ", english);
      Add(kMirrorCentreEdits[a], kEdit, kChangeGroup, row + 3, 1, "", "", english);
      SetText(kRateEdits[a], Rate(working_.Options.ScaleRate[a]));
      SetText(kScaleCentreEdits[a], Centre(working_.Options.ScaleCentre[a]));
      SetText(kMirrorCentreEdits[a], Centre(working_.Options.MirrorCentre[a]));
      EnableAxis(a);
    }
    Add(kLogicGroup, kGroup, 0, 2, 0, "格子点計算ロジック", "Calculation Logic", english, 4);
    Add(kBasisRadios[0].Id, kRadio, kLogicGroup, 0, 0, kBasisRadios[0].Japanese,
        kBasisRadios[0].English, english, 2);
    Add(1443, kStatic, kLogicGroup, 1, 0,
        "※STLが立体として閉じていない場合、隙間がある場合など、うまく取り込めない場合には以下を選択"
        "してみて下さい。ただし、基準方向から見て負角の部分は埋められてしまいます。",
        "Note : When STL isn't closed as solid, When there is a gap in STL, When STL can't "
        "normally be taken in. Please choose below. but the part which isn't seen from specified "
        "direction is buried.",
        english, 2);
    // The six directional radios go two per row from row 2. Radio i lands at row 2 + (i - 1) / 2,
    // column (i - 1) % 2, so +Z and -Z share row 2, +X and -X row 3, and +Y and -Y row 4.
    for (size_t i = 1; i < kBasisRadios.size(); ++i) {
      const int32_t row = 2 + static_cast<int32_t>((i - 1) / 2);
      Add(kBasisRadios[i].Id, kRadio, kLogicGroup, row, static_cast<int32_t>((i - 1) % 2),
          kBasisRadios[i].Japanese, kBasisRadios[i].English, english);
    }
  }
  AddOkCancel(3, "&OK", "&OK", "&CANCEL", english);
  Tick();
}

// The check boxes follow working_, and an axis's edits take input only while its switch is on;
// this is called again after each toggle.
void StlReadDialog::EnableAxis(size_t a) {
  SetChecked(kScaleBoxes[a], working_.Options.Scale[a] != 0);
  SetEnabled(kRateEdits[a], working_.Options.Scale[a] != 0);
  SetEnabled(kScaleCentreEdits[a], working_.Options.Scale[a] != 0);
  SetChecked(kMirrorBoxes[a], working_.Options.Mirror[a] != 0);
  SetEnabled(kMirrorCentreEdits[a], working_.Options.Mirror[a] != 0);
}

// Re-checks the coordinate and basis radios from working_, checking those whose value matches and
// clearing the rest.
void StlReadDialog::Tick() {
  SetChecked(kFileMachineRadio, working_.CoordinateSystem == 0);
  SetChecked(kFileWorkRadio, working_.CoordinateSystem == 1);
  for (const BasisRadio& radio : kBasisRadios) SetChecked(radio.Id, working_.GridBasis == radio.Basis);
}

int32_t StlReadDialog::Command(int32_t id) {
  // The tests below all run for one id; a radio or check box id matches one of them and then falls
  // through to the Tick at the end.
  if (id == kFileMachineRadio || id == kFileWorkRadio) {
    working_.CoordinateSystem = id == kFileWorkRadio ? 1 : 0;
  }
  for (const BasisRadio& radio : kBasisRadios)
    if (id == radio.Id) working_.GridBasis = radio.Basis;
  for (size_t a = 0; a < 3; ++a) {
    // 1 - value flips a 0/1 switch: 0 becomes 1 and 1 becomes 0.
    if (id == kScaleBoxes[a]) working_.Options.Scale[a] = 1 - working_.Options.Scale[a];
    if (id == kMirrorBoxes[a]) working_.Options.Mirror[a] = 1 - working_.Options.Mirror[a];
    if (id == kScaleBoxes[a] || id == kMirrorBoxes[a]) EnableAxis(a);
  }
  if (id == kIdOk) {
    // Only the numbers of the axes switched on are read; the others keep
    // theirs.
    StlImportOptions& o = working_.Options;
    for (size_t a = 0; a < 3; ++a) {
      if (o.Scale[a] != 0) {
        o.ScaleRate[a] = ReadDialogNumber(TextOf(kRateEdits[a]));
        o.ScaleCentre[a] = ReadDialogNumber(TextOf(kScaleCentreEdits[a]));
      }
      if (o.Mirror[a] != 0) o.MirrorCentre[a] = ReadDialogNumber(TextOf(kMirrorCentreEdits[a]));
      // All three numbers of the axis are checked, including the kept ones, so a bad value left
      // over from the choice also blocks OK.
      if (!std::isfinite(o.ScaleRate[a]) || !std::isfinite(o.ScaleCentre[a]) ||
          !std::isfinite(o.MirrorCentre[a])) {
        // working_.Options goes back to the caller's, dropping every number read in this pass
        // before the dialog asks again.
        working_.Options = choice_.Options;
        Tell(english_ ? "Each rate and centre must be a number."
                      : "倍率と中心には数値を入力してください。");
        return kDialogStays;
      }
    }
    // Copies the whole working choice to the caller: the options, the coordinate system and the
    // basis.
    choice_ = working_;
    return 1;
  }
  if (id == kIdCancel) return 0;
  // Reached by every id except OK and Cancel, so the radios are re-checked after each click.
  Tick();
  return kDialogStays;
}

// --- Movie settings -------------------------------------------------------------

namespace {

constexpr int32_t kTimingGroup = 1453;
constexpr int32_t kToolChangeBox = 1404;
constexpr int32_t kAxisChangeBox = 1405;
constexpr int32_t kBlockBox = 1406;
constexpr int32_t kUpdateBox = 1408;
constexpr int32_t kNameGroup = 1454;
constexpr int32_t kFileName = 1410;
constexpr int32_t kAutoNameBox = 1411;
constexpr int32_t kKeepDialogBox = 1412;

}  // namespace

// ncProgram_ is kept for the name preview, which Show rebuilds as the auto name switch changes.
MovieSettingsDialog::MovieSettingsDialog(MovieChoice& choice, std::string ncProgram,
                                         bool english)
    : choice_(choice), ncProgram_(std::move(ncProgram)), working_(choice) {
  SetTitle(english ? "Save Movie(temporaly spec)" : "動画保存設定(暫定仕様)");
  Add(kTimingGroup, kGroup, 0, 0, 0, "動画保存のタイミング", "Timing of one frame", english);
  Add(kToolChangeBox, kCheckBox, kTimingGroup, 0, 0, "工具交換時", "Tool Change", english);
  Add(kAxisChangeBox, kCheckBox, kTimingGroup, 0, 1, "軸方向の変化時", "Axis Change", english);
  Add(kBlockBox, kCheckBox, kTimingGroup, 1, 0, "NCブロックごと", "1 Block", english);
  Add(kUpdateBox, kCheckBox, kTimingGroup, 1, 1, "描画ごとに", "Update", english);
  Add(kNameGroup, kGroup, 0, 1, 0, "動画ファイル名", "File Name", english);
  Add(kFileName, kStatic, kNameGroup, 0, 0, "", "", english, 2);
  Add(kAutoNameBox, kCheckBox, kNameGroup, 1, 0, "自動ネーミング", "Auto Name", english);
  Add(kKeepDialogBox, kCheckBox, kNameGroup, 1, 1, "重複ダイアログを残す", "Keep Dialog", english);
  AddOkCancel(2, "OK", "OK", "&CANCEL", english);
  Show();
}

// Refreshes every check box, the file name line and the greying from working_; Command calls it
// after each toggle.
void MovieSettingsDialog::Show() {
  const MovieSettings& m = working_.Movie;
  SetChecked(kToolChangeBox, m.FrameOnToolChange != 0);
  SetChecked(kAxisChangeBox, m.FrameOnAxisChange != 0);
  SetChecked(kBlockBox, m.FrameEveryBlock != 0);
  SetChecked(kUpdateBox, m.FrameOnUpdate != 0);
  SetChecked(kAutoNameBox, working_.AutoName != 0);
  SetChecked(kKeepDialogBox, working_.KeepDialog != 0);
  // The preview is the file name alone. For example, a program named PART1.NC shows PART1.AVI when
  // the auto name is on, and the fixed name otherwise.
  SetText(kFileName, MakeAviFileName(ncProgram_, working_.AutoName));
  // A frame at every block or update takes the tool changes' frames too;
  // one at every update takes the axis changes' and the blocks'.
  SetEnabled(kToolChangeBox, m.FrameEveryBlock == 0 && m.FrameOnUpdate == 0);
  // Example: with the update switch on, tool, axis and block are all greyed; with only the block
  // switch on, just the tool box is greyed.
  SetEnabled(kAxisChangeBox, m.FrameOnUpdate == 0);
  SetEnabled(kBlockBox, m.FrameOnUpdate == 0);
}

int32_t MovieSettingsDialog::Command(int32_t id) {
  MovieSettings& m = working_.Movie;
  // Any nonzero value turns to 0, and 0 turns to 1.
  const auto toggle = [](int32_t& value) { value = value != 0 ? 0 : 1; };
  switch (id) {
    case kToolChangeBox:
      toggle(m.FrameOnToolChange);
      break;
    case kAxisChangeBox:
      toggle(m.FrameOnAxisChange);
      break;
    case kBlockBox:
      toggle(m.FrameEveryBlock);
      break;
    case kUpdateBox:
      toggle(m.FrameOnUpdate);
      break;
    case kAutoNameBox:
      toggle(working_.AutoName);
      break;
    case kKeepDialogBox:
      toggle(working_.KeepDialog);
      break;
    case kIdOk:
      // Recording counts the timing switches that are on, greyed ones included; e.g. tool change
      // and block on give 2. AviFrameDue takes 0 as no frames.
      m.Recording = m.FrameOnToolChange + m.FrameOnAxisChange + m.FrameEveryBlock + m.FrameOnUpdate;
      choice_ = working_;
      return 1;
    case kIdCancel:
      return 0;
    default:
      return kDialogStays;
  }
  // Reached only after a toggle, to show its effect on the greying and the name.
  Show();
  return kDialogStays;
}

}  // namespace vestan
