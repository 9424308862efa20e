/*
 * Builds the move, rotate, rotary centre and reverse dialogs. Each keeps references to the
 * caller's values and works on copies of the choices, and Tick brings the radios and check boxes
 * into line with those copies after a click. An OK writes the copies back and returns 1, but only
 * after every number reads as finite (the reverse dialog has no numbers to check). Cancel returns
 * 0 and leaves the caller's values as they were; every other id returns kDialogStays.
 */
#include "dialogs/placement_dialogs.h"

#include <cmath>
#include <functional>
#include <string_view>

#include "foundation/single_precision.h"

namespace vestan {

namespace {

using enum ControlKind;

// The width at which every number in these dialogs is shown.
std::string PlacementNumber(double value) { return FormatDialogNumber(value, 8, 3); }

const char* NotANumber(bool english) {
  return english ? "Each value must be a number." : "数値を入力してください。";
}

// The X, Y and Z axis radios and the angle edit, shared by the rotate and rotary centre dialogs.
constexpr std::array<int32_t, 3> kRotationAxisRadios{1141, 1142, 1143};
constexpr int32_t kAngleEdit = 1148;

}  // namespace

// --- Move -------------------------------------------------------------------

namespace {
constexpr int32_t kMoveMachine = 1423;
constexpr int32_t kMoveWork = 1424;
constexpr std::array<int32_t, 3> kMoveEdits{1045, 1046, 1047};
}  // namespace

// The amounts are shown from the caller's values. The coordinate system radios can be chosen only
// when frameFollowsTable is true; otherwise they show the caller's choice greyed.
MoveDialog::MoveDialog(Vec3& amount, int32_t& coordinateSystem, bool frameFollowsTable,
                       bool english)
    : amount_(amount), system_(coordinateSystem), english_(english), working_(coordinateSystem) {
  SetTitle(english ? "Move" : "移動");
  Add(kMoveMachine, kRadio, 0, 0, 0, "機械座標系", "Machine Coordinate", english);
  Add(kMoveWork, kRadio, 0, 0, 1, "ワーク座標系", "Workpiece Coordinate", english);
  constexpr std::array<int32_t, 3> kLabels{1224, 1225, 1226};
  constexpr std::array<const char*, 3> kJapanese{"Ｘ軸移動量", "Ｙ軸移動量", "Ｚ軸移動量"};
  constexpr std::array<const char*, 3> kEnglish{"X-Move", "Y-Move", "Z-Move"};
  for (size_t a = 0; a < 3; ++a) {
    Add(kLabels[a], kStatic, 0, 1 + static_cast<int32_t>(a), 0, kJapanese[a], kEnglish[a], english);
    Add(kMoveEdits[a], kEdit, 0, 1 + static_cast<int32_t>(a), 1, "", "", english);
    SetText(kMoveEdits[a], PlacementNumber(amount[a]));
  }
  AddOkCancel(4, "&OK", "&OK", "&CANCEL", english);
  SetEnabled(kMoveMachine, frameFollowsTable);
  SetEnabled(kMoveWork, frameFollowsTable);
  Tick();
}

void MoveDialog::Tick() {
  SetChecked(kMoveMachine, working_ == 0);
  SetChecked(kMoveWork, working_ == 1);
}

int32_t MoveDialog::Command(int32_t id) {
  if (id == kMoveMachine || id == kMoveWork) {
    working_ = id == kMoveWork ? 1 : 0;
    Tick();
    return kDialogStays;
  }
  if (id == kIdOk) {
    // The amounts are read into a local first, so a value that is not finite in any field leaves
    // all three of the caller's amounts untouched and keeps the dialog open with the message.
    Vec3 amount{};
    for (size_t a = 0; a < 3; ++a) {
      amount[a] = ReadDialogNumber(TextOf(kMoveEdits[a]));
      if (!std::isfinite(amount[a])) {
        Tell(NotANumber(english_));
        return kDialogStays;
      }
    }
    // The amounts keep full double precision, unlike the rotation values below, which are rounded
    // to single precision.
    amount_ = amount;
    system_ = working_;
    return 1;
  }
  return id == kIdCancel ? 0 : kDialogStays;
}

// --- Rotate -----------------------------------------------------------------

namespace {
// The work radio's id lies below the machine radio's; each is matched by id, not by order.
constexpr int32_t kRotateMachine = 1400;
constexpr int32_t kRotateWork = 1399;
constexpr int32_t kAxisGroup = 1209;

using AddControl = std::function<DialogControl&(int32_t, ControlKind, int32_t, int32_t, int32_t,
                                                 std::string_view, std::string_view)>;

// The axis group both rotation dialogs share.
void AddAxes(const AddControl& add, bool wideLetters, int32_t row) {
  add(kAxisGroup, kGroup, 0, row, 0, "軸指定(&A)", "Axis(&A)");
  constexpr std::array<const char*, 3> kNarrow{"X軸", "Y軸", "Z軸"};
  constexpr std::array<const char*, 3> kWide{"Ｘ軸", "Ｙ軸", "Z軸"};
  constexpr std::array<const char*, 3> kLetters{"X", "Y", "Z"};
  for (size_t a = 0; a < 3; ++a)
    add(kRotationAxisRadios[a], kRadio, kAxisGroup, 0, static_cast<int32_t>(a),
        (wideLetters ? kWide : kNarrow)[a], kLetters[a]);
}
}  // namespace

RotateDialog::RotateDialog(RotationChoice& rotation, int32_t& coordinateSystem, bool english)
    : rotation_(rotation),
      system_(coordinateSystem),
      english_(english),
      axis_(rotation.Axis),
      workingSystem_(coordinateSystem) {
  SetTitle(english ? "Rotary Method" : "回転");
  Add(kRotateMachine, kRadio, 0, 0, 0, "機械座標系", "Machine Coordinate", english);
  Add(kRotateWork, kRadio, 0, 0, 1, "ワーク座標系", "Workpiece Coordinate", english);
  // The lambda gives the group a last argument of 3 and each radio 1, the same in both rotation
  // dialogs.
  AddAxes(
      [&](int32_t id, ControlKind kind, int32_t group, int32_t row, int32_t column,
          std::string_view japanese, std::string_view englishText) -> DialogControl& {
        return Add(id, kind, group, row, column, japanese, englishText, english,
                   kind == kGroup ? 3 : 1);
      },
      false, 1);
  Add(1211, kStatic, 0, 2, 0, "振り角(&D)：", "Angle(&D)", english);
  Add(kAngleEdit, kEdit, 0, 2, 1, "", "", english);
  Add(1212, kStatic, 0, 2, 2, "度", "Deg)", english);
  SetText(kAngleEdit, PlacementNumber(rotation.Angle));
  AddOkCancel(3, "&OK", "GO(&O)", "&CANCEL", english);
  Tick();
}

void RotateDialog::Tick() {
  SetChecked(kRotateMachine, workingSystem_ == 0);
  SetChecked(kRotateWork, workingSystem_ == 1);
  for (size_t a = 0; a < 3; ++a)
    SetChecked(kRotationAxisRadios[a], axis_ == static_cast<int32_t>(a));
}

// Radio ids only change the copies, then fall through to the final Tick, as does any other id that
// is not OK or Cancel.
int32_t RotateDialog::Command(int32_t id) {
  if (id == kRotateMachine || id == kRotateWork) workingSystem_ = id == kRotateWork ? 1 : 0;
  for (size_t a = 0; a < 3; ++a)
    if (id == kRotationAxisRadios[a]) axis_ = static_cast<int32_t>(a);
  if (id == kIdOk) {
    // The angle is rounded before the check, so the check sees the value as it will be stored in
    // the choice.
    const double angle = RoundToSingle(ReadDialogNumber(TextOf(kAngleEdit)));
    if (!std::isfinite(angle)) {
      Tell(NotANumber(english_));
      return kDialogStays;
    }
    system_ = workingSystem_;
    rotation_.Axis = axis_;
    rotation_.Angle = angle;
    return 1;
  }
  if (id == kIdCancel) return 0;
  Tick();
  return kDialogStays;
}

// --- Rotary centre of a load ---------------------------------------------------

namespace {
constexpr int32_t kCentreGroup = 1210;
constexpr std::array<int32_t, 3> kCentreEdits{1146, 1147, 1149};
}  // namespace

// Edits the shared rotation and a centre point; the axis starts from the rotation's axis and may
// be moved to X below.
RotaryCentreDialog::RotaryCentreDialog(RotationChoice& rotation, std::array<double, 3>& centre,
                                       int32_t fileType, bool english)
    : rotation_(rotation), centre_(centre), english_(english), axis_(rotation.Axis) {
  SetTitle(english ? "Rotary Method" : "振り指定");
  AddAxes(
      [&](int32_t id, ControlKind kind, int32_t group, int32_t row, int32_t column,
          std::string_view japanese, std::string_view englishText) -> DialogControl& {
        return Add(id, kind, group, row, column, japanese, englishText, english,
                   kind == kGroup ? 3 : 1);
      },
      true, 0);
  Add(kCentreGroup, kGroup, 0, 1, 0, "軸中心", "Center", english, 3);
  constexpr std::array<int32_t, 3> kLabels{1213, 1214, 1215};
  constexpr std::array<const char*, 3> kJapanese{"Ｘ値(&X)：", "Ｙ値(&Y)：", "Ｚ値(&Z)："};
  constexpr std::array<const char*, 3> kEnglish{"X :", "Y :", "Z :"};
  for (size_t a = 0; a < 3; ++a) {
    Add(kLabels[a], kStatic, kCentreGroup, static_cast<int32_t>(a), 0, kJapanese[a], kEnglish[a],
        english);
    Add(kCentreEdits[a], kEdit, kCentreGroup, static_cast<int32_t>(a), 1, "", "", english);
    SetText(kCentreEdits[a], PlacementNumber(centre[a]));
  }
  Add(1211, kStatic, 0, 2, 0, "振り角(&D)：", "Angle(&D)", english);
  Add(kAngleEdit, kEdit, 0, 2, 1, "", "", english);
  Add(1212, kStatic, 0, 2, 2, "度", "Deg)", english);
  SetText(kAngleEdit, PlacementNumber(rotation.Angle));
  AddOkCancel(3, "実行(&G)", "GO(&O)", "&CANCEL", english);
  // For the DME file type, and for file types above kBaseWorkFileTypes, the Z radio is removed. A
  // Z axis already chosen becomes X, so the dialog never opens on a missing radio.
  if (fileType == kDmeFileType || fileType > kBaseWorkFileTypes) {
    Remove(kRotationAxisRadios[2]);
    if (axis_ == 2) axis_ = 0;
  }
  Tick();
}

// The centre along the axis turned about does not matter: it is greyed.
void RotaryCentreDialog::Tick() {
  for (size_t a = 0; a < 3; ++a) {
    SetChecked(kRotationAxisRadios[a], axis_ == static_cast<int32_t>(a));
    SetEnabled(kCentreEdits[a], axis_ != static_cast<int32_t>(a));
  }
}

int32_t RotaryCentreDialog::Command(int32_t id) {
  for (size_t a = 0; a < 3; ++a)
    if (id == kRotationAxisRadios[a]) axis_ = static_cast<int32_t>(a);
  if (id == kIdOk) {
    std::array<double, 3> centre{};
    // All three centres are read and stored, the greyed one too, each rounded to single precision.
    for (size_t a = 0; a < 3; ++a) centre[a] = RoundToSingle(ReadDialogNumber(TextOf(kCentreEdits[a])));
    const double angle = RoundToSingle(ReadDialogNumber(TextOf(kAngleEdit)));
    // Any non-finite value keeps the dialog open with nothing written, neither centre nor angle.
    for (double v : {centre[0], centre[1], centre[2], angle}) {
      if (!std::isfinite(v)) {
        Tell(NotANumber(english_));
        return kDialogStays;
      }
    }
    rotation_.Axis = axis_;
    rotation_.Angle = angle;
    centre_ = centre;
    return 1;
  }
  if (id == kIdCancel) return 0;
  Tick();
  return kDialogStays;
}

// --- Reverse ------------------------------------------------------------------

namespace {
constexpr int32_t kReverseDirectionGroup = 160;
constexpr std::array<int32_t, 2> kReverseDirectionRadios{161, 162};
constexpr std::array<int32_t, 3> kKeepBoxes{1330, 1331, 1332};
}  // namespace

// Direction 1 is X and 2 is Y. Each keep flag is expected to be 0 or 1, since a click sets it to 1
// minus itself.
ReverseDialog::ReverseDialog(int32_t& direction, std::array<int32_t, 3>& keep, int32_t fileType,
                             bool english)
    : direction_(direction), keep_(keep), workingDirection_(direction), workingKeep_(keep) {
  SetTitle(english ? "Reverse Setting" : "反転（プレス）設定");
  Add(kReverseDirectionGroup, kGroup, 0, 0, 0, "方向", "Direction", english, 2);
  Add(kReverseDirectionRadios[0], kRadio, kReverseDirectionGroup, 0, 0, "Ｘ方向(&X)", "X(&X)",
      english);
  Add(kReverseDirectionRadios[1], kRadio, kReverseDirectionGroup, 0, 1, "Ｙ方向(&Y)", "Y(&Y)",
      english);
  Add(kKeepBoxes[0], kCheckBox, 0, 1, 0, "ペンキ部を残す", "Keep penki", english, 2);
  Add(kKeepBoxes[1], kCheckBox, 0, 2, 0, "ペン番号色を残す", "Keep pen color", english, 2);
  Add(kKeepBoxes[2], kCheckBox, 0, 3, 0, "切削方向色を残す", "Keep cut-direction", english, 2);
  AddOkCancel(4, "実行(&G)", "GO(&G)", "&CANCEL", english);
  // With the DMF file type the keep boxes are greyed, yet they still show the caller's flags and
  // OK still writes those flags back.
  if (fileType == kDmfFileType)
    for (const int32_t box : kKeepBoxes) SetEnabled(box, false);
  Tick();
}

void ReverseDialog::Tick() {
  for (size_t i = 0; i < 2; ++i)
    SetChecked(kReverseDirectionRadios[i], workingDirection_ == static_cast<int32_t>(i) + 1);
  for (size_t i = 0; i < 3; ++i) SetChecked(kKeepBoxes[i], workingKeep_[i] != 0);
}

// A keep box click flips its copy and a direction click sets its copy; both then reach Tick. OK
// writes both copies without any check.
int32_t ReverseDialog::Command(int32_t id) {
  for (size_t i = 0; i < 2; ++i)
    if (id == kReverseDirectionRadios[i]) workingDirection_ = static_cast<int32_t>(i) + 1;
  for (size_t i = 0; i < 3; ++i)
    if (id == kKeepBoxes[i]) workingKeep_[i] = 1 - workingKeep_[i];
  if (id == kIdOk) {
    direction_ = workingDirection_;
    keep_ = workingKeep_;
    return 1;
  }
  if (id == kIdCancel) return 0;
  Tick();
  return kDialogStays;
}

}  // namespace vestan
