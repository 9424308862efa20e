/*
 * Models two dialogs on DialogModel. The XYZ cut dialog shows the material bounds in the machine
 * or work system, rounded outward to three decimals, and lets the user narrow them. On OK it
 * stores the range, a flag for each side moved inside the bounds, the remove-inside switch and the
 * chosen system. It writes the bounds and the shown values into the range as soon as it opens or
 * the system changes, so these remain even after Cancel. The discoloration dialog edits three
 * nested Z bands: greying keeps their switching in order, the levels can come from a picked Z, and
 * OK stores them at single precision with the highest band as the mode.
 */
#include "dialogs/xyz_cut_dialog.h"

#include <cmath>

#include "foundation/single_precision.h"

namespace vestan {

namespace {

using enum ControlKind;

constexpr int32_t kCutMachineRadio = 1423;
constexpr int32_t kCutWorkRadio = 1424;
constexpr int32_t kRemoveInsideBox = 1524;
// The edits of max X, Y, Z and of min X, Y, Z.
constexpr std::array<int32_t, 3> kCutMaxEdits{1016, 1018, 1019};
constexpr std::array<int32_t, 3> kCutMinEdits{1015, 1017, 1020};

// Three decimals, eight wide; ShowBounds reads this text back to see which way the rounding went.
std::string Bound(double value) { return FormatDialogNumber(value, 8, 3); }

}  // namespace

// Any coordinate system other than 1 opens as machine, and the remove-inside switch is held as 0
// or 1.
XyzCutDialog::XyzCutDialog(XyzCutRange& range, int32_t& coordinateSystem,
                           const std::array<MaterialBox, 2>& bounds, bool systemsDiffer,
                           bool english)
    : range_(range),
      coordinateSystem_(coordinateSystem),
      bounds_(bounds),
      english_(english),
      system_(coordinateSystem == 1 ? 1 : 0),
      removeInside_(range.RemoveInside != 0 ? 1 : 0) {
  SetTitle(english ? "XYZ cut" : "XYZ値カット");
  Add(kCutMachineRadio, kRadio, 0, 0, 0, "機械座標系", "Machine Coordinate", english, 2);
  Add(kCutWorkRadio, kRadio, 0, 0, 2, "ワーク座標系", "Workpiece Coordinate", english, 2);
  Add(1444, kStatic, 0, 1, 0, "本ダイアログ表示直後は、処理前の最大最小値が設定されています。",
      "*Following value is Max and Min value before processing.", english, 4);
  constexpr std::array<const char*, 3> kMaxLabels{"XMAX", "YMAX", "ZMAX"};
  constexpr std::array<const char*, 3> kMinLabels{"XMIN", "YMIN", "ZMIN"};
  for (int32_t axis = 0; axis < 3; ++axis) {
    Add(0, kStatic, 0, 2 + axis, 0, kMaxLabels[axis], "", english);
    Add(kCutMaxEdits[axis], kEdit, 0, 2 + axis, 1, "", "", english);
    Add(0, kStatic, 0, 2 + axis, 2, kMinLabels[axis], "", english);
    Add(kCutMinEdits[axis], kEdit, 0, 2 + axis, 3, "", "", english);
  }
  Add(kRemoveInsideBox, kCheckBox, 0, 5, 0, "指定範囲外を残す", "Remove specified range", english,
      4);
  AddOkCancel(6, "&OK", "&OK", "&CANCEL", english);

  // The side flags start clear, so a cancelled dialog leaves no side marked for the clip.
  range_.SideFlags = {};
  SetChecked(kCutMachineRadio, system_ == 0);
  SetChecked(kCutWorkRadio, system_ == 1);
  SetEnabled(kCutMachineRadio, systemsDiffer);
  SetEnabled(kCutWorkRadio, systemsDiffer);
  ShowBounds();
  SetChecked(kRemoveInsideBox, removeInside_ != 0);
}

void XyzCutDialog::ShowBounds() {
  // bounds_ is indexed by system_: 0 machine, 1 work.
  const MaterialBox& box = bounds_[static_cast<size_t>(system_)];
  // BoundMin and BoundMax keep the exact bounds, which OK compares the entered values against.
  range_.BoundMin = box.Min;
  range_.BoundMax = box.Max;
  for (size_t axis = 0; axis < 3; ++axis) {
    // The max is rounded to three decimals and raised by 0.001 when the rounding fell below it:
    // 12.3444 gives 12.344, then 12.345, while 12.34567 rounds up to 12.346 and stays. The min is
    // lowered the same way: 4.5678 gives 4.568, then 4.567. The shown box thus never cuts into the
    // material.
    double high = ReadDialogNumber(Bound(box.Max[axis]));
    if (high < box.Max[axis]) high += 0.001;
    double low = ReadDialogNumber(Bound(box.Min[axis]));
    if (low > box.Min[axis]) low -= 0.001;
    range_.Max[axis] = high;
    range_.Min[axis] = low;
    SetText(kCutMaxEdits[axis], Bound(high));
    SetText(kCutMinEdits[axis], Bound(low));
  }
}

int32_t XyzCutDialog::Command(int32_t id) {
  switch (id) {
    case kCutMachineRadio:
    case kCutWorkRadio:
      // Switching systems replaces the edits with that system's bounds, dropping whatever was
      // typed.
      system_ = id == kCutWorkRadio ? 1 : 0;
      SetChecked(kCutMachineRadio, system_ == 0);
      SetChecked(kCutWorkRadio, system_ == 1);
      ShowBounds();
      return kDialogStays;
    case kRemoveInsideBox:
      removeInside_ = 1 - removeInside_;
      SetChecked(kRemoveInsideBox, removeInside_ != 0);
      return kDialogStays;
    case kIdOk: {
      Vec3 low{}, high{};
      for (size_t axis = 0; axis < 3; ++axis) {
        high[axis] = ReadDialogNumber(TextOf(kCutMaxEdits[axis]));
        low[axis] = ReadDialogNumber(TextOf(kCutMinEdits[axis]));
        // A failing axis stops before anything is stored; a low equal to its high passes.
        if (!std::isfinite(high[axis]) || !std::isfinite(low[axis]) || low[axis] > high[axis]) {
          Tell(english_ ? "Each minimum must be a number not above its maximum."
                        : "最小値には最大値以下の数値を入力してください。");
          return kDialogStays;
        }
      }
      range_.Min = low;
      range_.Max = high;
      for (size_t axis = 0; axis < 3; ++axis) {
        // Even entries flag a min side and odd entries a max side, each 1 only when the value cuts
        // inside the exact bound. Raising X min from 0 to 5 sets entry 0. Because of the outward
        // nudge, an untouched edit flags nothing: a max of 12.3444 shown as 12.345 is not below
        // its bound.
        range_.SideFlags[2 * axis] = low[axis] > range_.BoundMin[axis] ? 1 : 0;
        range_.SideFlags[2 * axis + 1] = high[axis] < range_.BoundMax[axis] ? 1 : 0;
      }
      range_.RemoveInside = removeInside_;
      // The chosen system reaches the caller only here.
      coordinateSystem_ = system_;
      return 1;
    }
    case kIdCancel:
      return 0;
    default:
      return kDialogStays;
  }
}

// --- Discoloration ----------------------------------------------------------

namespace {

// Control ids of one band: its switch, the two level edits, the two buttons that fill them from
// the picked Z, and their labels.
struct RegionIds {
  int32_t Check, UpperEdit, LowerEdit, UpperButton, LowerButton, UpperLabel, LowerLabel;
};
constexpr std::array<RegionIds, 3> kRegions{{{1017, 1019, 1018, 1169, 1170, 1204, 1205},
                                             {1020, 1021, 1022, 1171, 1172, 1206, 1207},
                                             {1023, 1024, 1025, 1173, 1174, 1208, 1209}}};

// Levels are shown with three decimals, nine wide.
std::string Level(double value) { return FormatDialogNumber(value, 9, 3); }

}  // namespace

// regions_ copies the switches, so Cancel keeps the caller's settings.
DiscolorationDialog::DiscolorationDialog(DiscolorationSettings& settings, const double* pickedZ,
                                         bool english)
    : settings_(settings), pickedZ_(pickedZ), english_(english), regions_(settings.Regions) {
  SetTitle(english ? "Discoloration Region in Work" : "被切削材変色域の指定");
  constexpr std::array<const char*, 3> kChecks{"変色域1を指定する", "変色域2を指定する",
                                               "変色域3を指定する"};
  for (size_t r = 0; r < 3; ++r) {
    const RegionIds& ids = kRegions[r];
    // Only the first band's texts have English ones.
    const bool first = r == 0;
    // Each band takes three rows (switch, upper level, lower level), so band r starts at row 3r
    // and OK and Cancel sit at row 9.
    const int32_t row = static_cast<int32_t>(3 * r);
    Add(ids.Check, kCheckBox, 0, row, 0, kChecks[r], first ? "Discoloration Mode" : "", english,
        3);
    Add(ids.UpperLabel, kStatic, 0, row + 1, 0, "変色範囲の上限Ｚ値", first ? "Upper Level" : "",
        english);
    Add(ids.UpperEdit, kEdit, 0, row + 1, 1, "", "", english);
    Add(ids.UpperButton, kButton, 0, row + 1, 2, "← 計測値より設定",
        first ? "from Measured Data" : "", english);
    Add(ids.LowerLabel, kStatic, 0, row + 2, 0, "変色範囲の下限Ｚ値", first ? "Lower Level" : "",
        english);
    Add(ids.LowerEdit, kEdit, 0, row + 2, 1, "", "", english);
    Add(ids.LowerButton, kButton, 0, row + 2, 2, "← 計測値より設定",
        first ? "from Measured Data" : "", english);
    SetChecked(ids.Check, regions_[r] != 0);
    SetText(ids.UpperEdit, Level(settings.Upper[r]));
    SetText(ids.LowerEdit, Level(settings.Lower[r]));
    EnableRegion(static_cast<int32_t>(r));
  }
  AddOkCancel(9, "&OK", "&OK", "&CANCEL", english);
  ApplyNesting();
}

// Keeps the switch's check in step with regions_, and lets the band's edits and buttons take input
// only while the band is on.
void DiscolorationDialog::EnableRegion(int32_t region) {
  const RegionIds& ids = kRegions[static_cast<size_t>(region)];
  const bool on = regions_[static_cast<size_t>(region)] != 0;
  SetChecked(ids.Check, on);
  for (int32_t id : {ids.UpperEdit, ids.LowerEdit, ids.UpperButton, ids.LowerButton})
    SetEnabled(id, on);
}

// A band is switched on only over the one below it and off only under the
// one above it.
void DiscolorationDialog::ApplyNesting() {
  SetEnabled(kRegions[0].Check, regions_[1] == 0);
  // Example: with all bands off, only band 1 can be switched; with bands 1 and 2 on, band 1 is
  // greyed and bands 2 and 3 are open.
  SetEnabled(kRegions[1].Check, regions_[2] == 0 && regions_[0] != 0);
  SetEnabled(kRegions[2].Check, regions_[1] != 0);
}

int32_t DiscolorationDialog::Command(int32_t id) {
  for (size_t r = 0; r < 3; ++r) {
    const RegionIds& ids = kRegions[r];
    if (id == ids.Check) {
      // Checked again here, so a click reaching a greyed switch leaves its band as it was: band 1
      // flips only with 2 and 3 off, and band 2 only with 3 off.
      const bool mayToggle = r == 0   ? regions_[1] == 0 && regions_[2] == 0
                             : r == 1 ? regions_[2] == 0
                                      : true;
      if (mayToggle) regions_[r] = 1 - regions_[r];
      EnableRegion(static_cast<int32_t>(r));
      ApplyNesting();
      return kDialogStays;
    }
    if (id == ids.UpperButton || id == ids.LowerButton) {
      // The picked Z is rounded to single precision before it is shown; with no picked point the
      // button does nothing.
      if (pickedZ_ != nullptr)
        SetText(id == ids.UpperButton ? ids.UpperEdit : ids.LowerEdit,
                Level(RoundToSingle(*pickedZ_)));
      return kDialogStays;
    }
  }
  if (id == kIdOk) {
    std::array<double, 3> upper{}, lower{};
    for (size_t r = 0; r < 3; ++r) {
      // The levels of every band are read and checked, including bands switched off, each after
      // the rounding it will be stored with.
      upper[r] = ReadDialogNumber(TextOf(kRegions[r].UpperEdit));
      lower[r] = ReadDialogNumber(TextOf(kRegions[r].LowerEdit));
      if (!std::isfinite(RoundToSingle(upper[r])) || !std::isfinite(RoundToSingle(lower[r]))) {
        Tell(english_ ? "Each level must be a number." : "Ｚ値には数値を入力してください。");
        return kDialogStays;
      }
    }
    // Mode is the highest band that is on: switches {1, 1, 0} give 2.
    settings_.Regions = regions_;
    settings_.Mode = regions_[2] != 0 ? 3 : regions_[1] != 0 ? 2 : regions_[0] != 0 ? 1 : 0;
    // Levels of bands switched off are stored as well.
    for (size_t r = 0; r < 3; ++r) {
      settings_.Upper[r] = RoundToSingle(upper[r]);
      settings_.Lower[r] = RoundToSingle(lower[r]);
    }
    return 1;
  }
  return id == kIdCancel ? 0 : kDialogStays;
}

}  // namespace vestan
