/*
 * Builds a five-axis position dialog with edit fields and a work/machine coordinate radio pair.
 * machine_ holds the current coordinate system and shown_ the values last displayed. Switching
 * system reads the fields, converts them through convert_ and displays the result. OK requires
 * every value to be finite and hands the values to apply_, which may refuse them. Cancel calls
 * putBack_ only after such a refusal.
 */
#include "dialogs/control_point_dialog.h"

#include <cmath>
#include <string>

namespace vestan {

namespace {

using enum ControlKind;

constexpr int32_t kPointWorkRadio = 1399;
constexpr int32_t kPointMachineRadio = 1400;
constexpr std::array<int32_t, 5> kLabels{1189, 1190, 1191, 1192, 1193};
constexpr std::array<int32_t, 5> kEdits{156, 157, 158, 159, 160};

}  // namespace

ControlPointDialog::ControlPointDialog(const AxisPosition& program,
                                       const AxisPosition& machinePosition, bool machine,
                                       const std::array<char, 5>& letters, Convert convert,
                                       Apply apply, bool english, PutBack putBack)
    : convert_(std::move(convert)),
      apply_(std::move(apply)),
      putBack_(std::move(putBack)),
      english_(english),
      machine_(machine ? 1 : 0) {
  SetTitle(english ? "Control Point" : "制御点座標値の設定");
  constexpr std::array<const char*, 5> kTemplate{"X座標値 :", "Y座標値 :", "Z座標値 :", "A軸値 :",
                                                 "B軸値 :"};
  for (size_t i = 0; i < 5; ++i) {
    const int32_t row = static_cast<int32_t>(i);
    Add(kLabels[i], kStatic, 0, row, 0, kTemplate[i], "", english);
    // The axis letters of the definitions stand in the labels.
    SetText(kLabels[i], std::string(1, letters[i]) + " :");
    Add(kEdits[i], kEdit, 0, row, 1, "", "", english);
  }
  Add(kPointWorkRadio, kRadio, 0, 5, 0, "ワーク座標系", "Workpiece Coordinate", english);
  Add(kPointMachineRadio, kRadio, 0, 5, 1, "機械座標系", "Machine Coordinate", english);
  AddOkCancel(6, "&OK", "&OK", "&CANCEL", english);
  // The fields open with whichever position matches the starting coordinate system.
  Show(machine_ != 0 ? machinePosition : program);
  SetChecked(kPointWorkRadio, machine_ == 0);
  SetChecked(kPointMachineRadio, machine_ != 0);
}

// For example, 12.34567 is shown as "   12.346" and is read back as 12.34567 unless that field was
// edited.
AxisPosition ControlPointDialog::Read() const {
  AxisPosition values{};
  for (size_t i = 0; i < 5; ++i) {
    const std::string text = TextOf(kEdits[i]);
    // A field left as shown keeps its value whole.
    values[i] = text == FormatDialogNumber(shown_[i], 9, 3) ? shown_[i] : ReadDialogNumber(text);
  }
  return values;
}

// shown_ follows each display, so after a system switch Read compares the fields against the
// converted values.
void ControlPointDialog::Show(const AxisPosition& values) {
  shown_ = values;
  for (size_t i = 0; i < 5; ++i) SetText(kEdits[i], FormatDialogNumber(values[i], 9, 3));
}

int32_t ControlPointDialog::Command(int32_t id) {
  if (id == kPointWorkRadio || id == kPointMachineRadio) {
    const int32_t wanted = id == kPointMachineRadio ? 1 : 0;
    // Clicking the system already ticked only re-ticks the radios.
    if (wanted != machine_) {
      // Read runs before machine_ changes, so the fields, edits included, are converted from the
      // old system.
      const AxisPosition values = convert_(Read(), wanted != 0);
      machine_ = wanted;
      Show(values);
    }
    SetChecked(kPointWorkRadio, machine_ == 0);
    SetChecked(kPointMachineRadio, machine_ != 0);
    return kDialogStays;
  }
  if (id == kIdOk) {
    const AxisPosition values = Read();
    // A non-finite value in any field keeps the dialog open with a message, and apply_ is not
    // called.
    for (double v : values) {
      if (!std::isfinite(v)) {
        Tell(english_ ? "Each value must be a number." : "座標値には数値を入力してください。");
        return kDialogStays;
      }
    }
    // Past the stroke the position stands where it was typed, and the
    // dialog stays for a correction.
    if (apply_(values, machine_ != 0)) return 1;
    // A later OK that succeeds closes the dialog, so a stale refused_ never reaches Cancel.
    refused_ = true;
    return kDialogStays;
  }
  // Any other id keeps the dialog open.
  if (id != kIdCancel) return kDialogStays;
  // Cancel changes nothing: a refused position is undone.
  if (refused_ && putBack_) putBack_();
  return 0;
}

}  // namespace vestan
