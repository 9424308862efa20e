/*
 * Builds the stock definition dialog in one of three layouts, chosen by the dialog number: a
 * cylinder, a box placed by alignment and margins, or a box given by two corners. The constructor
 * fills the edits from e_. The radio choices live in system_, axis_, controlPoint_ and align_,
 * which Command changes and Tick repaints. Coordinates pass through ShowPoint and ReadPoint,
 * shifted by the work offset when the work system is chosen. On OK the pitch is checked first,
 * then the layout's edits are read into e_.Stock and the choices are copied back. The Detail and
 * control point buttons hand off to callbacks in e_ and then refresh what those may have changed.
 */
#include "dialogs/stock_dialogs.h"

#include <cmath>
#include <cstdio>

namespace vestan {

namespace {

using enum ControlKind;

constexpr int32_t kMachineRadio = 1423;
constexpr int32_t kWorkRadio = 1424;
constexpr int32_t kPitchEdit = 140;
constexpr int32_t kDetailButton = 1358;
constexpr int32_t kControlPointGroup = 1241;
constexpr std::array<int32_t, 3> kControlPointRadios{1242, 1243, 1244};
constexpr int32_t kControlPointButton = 1245;
constexpr int32_t kPointText = 1246;

// Cylinder.
constexpr int32_t kBaseGroup = 1367;
constexpr std::array<int32_t, 3> kBaseEdits{1370, 1371, 1372};
constexpr int32_t kDirectionGroup = 1373;
constexpr std::array<int32_t, 3> kAxisRadios{1374, 1376, 1378};
constexpr int32_t kLengthEdit = 1381;
constexpr int32_t kOuterEdit = 1382;
constexpr int32_t kInnerEdit = 1384;

// Origin box, per axis.
struct OriginAxis {
  int32_t Group;
  const char* GroupJapanese;
  const char* GroupEnglish;
  std::array<int32_t, 3> Radios;
  std::array<const char*, 3> RadioJapanese, RadioEnglish;
  int32_t SizeEdit, LowEdit, HighEdit;
  const char* SizeJapanese;
  const char* SizeEnglish;
  const char* LowJapanese;
  const char* LowEnglish;
  const char* HighJapanese;
  const char* HighEnglish;
};
// Indexed X, Y, Z. Each axis's radios run low end, centre, high end, which Tick and Command map to
// alignment -1, 0 and 1.
const std::array<OriginAxis, 3> kOriginAxes{{
    {1459, "X軸方向の位置と幅", "X Position and Width", {1460, 1461, 1462},
     {"左端", "中心", "右端"}, {"Left", "Center", "Right"}, 1464, 1466, 1468, "幅：", "Width:",
     "左端マージン：", "Left Margin:", "右端マージン：", "Right Margin:"},
    {1469, "Y軸方向の位置と幅", "Y Position and Width", {1470, 1471, 1472},
     {"前端", "中心", "後端"}, {"Front", "Center", "Back"}, 1474, 1476, 1478, "幅：", "Width:",
     "前端マージン：", "Front Margin:", "後端マージン：", "Back Margin:"},
    {1479, "Z軸方向の位置と高さ", "Z Position and Height", {1480, 1481, 1482},
     {"底面", "中心", "上面"}, {"Bottom", "Center", "Top"}, 1484, 1486, 1488, "高さ：", "Height:",
     "底面マージン：", "Bottom Margin:", "上面マージン：", "Top Margin:"},
}};

// Two-point box.
constexpr int32_t kCornerGroup = 1431;
constexpr std::array<int32_t, 3> kMaxEdits{145, 146, 147};
constexpr std::array<int32_t, 3> kMinEdits{142, 143, 144};

std::string Number(double value) { return FormatDialogNumber(value, 8, 3); }

// Builds "( x, y, z )" from unpadded numbers, which is the specified point's first showing.
std::string PointText(const std::array<double, 3>& p) {
  std::string text = "( ";
  for (size_t i = 0; i < 3; ++i) {
    text += FormatDialogNumber(p[i], 0, 3);
    text += i < 2 ? ", " : " )";
  }
  return text;
}

}  // namespace

// A tighter form with no spaces: {1, 2.5, -3} gives "(1.000,2.500,-3.000)". It replaces
// PointText's form once the point has been edited.
std::string SpecifiedPointText(const std::array<double, 3>& point) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.3f,%.3f,%.3f)", point[0], point[1], point[2]);
  return text;
}

// Dialog 278 builds the cylinder, 286 the origin box, and any other number the two-point box.
// system_ is set in the initializer list before the layout is added, because ShowPoint reads it
// when it fills the coordinate edits. Any CoordinateSystem other than 1 starts on the machine
// radio.
StockDialog::StockDialog(int32_t dialog, const StockEditing& editing, bool english)
    : dialog_(dialog),
      e_(editing),
      english_(english),
      system_(editing.CoordinateSystem == 1 ? 1 : 0),
      controlPoint_(editing.ControlPointMode),
      axis_(editing.Stock.CylinderAxis),
      align_(editing.Stock.Reference) {
  const StockDefinition& stock = e_.Stock;
  if (dialog == 278) {
    AddCylinder(stock, english);
  } else if (dialog == 286) {
    AddOriginBox(stock, english);
  } else {
    AddTwoPointBox(stock, english);
  }
  // The system radios can be chosen only when the machine and work systems differ. Tick then
  // checks every radio group from the starting choices.
  SetEnabled(kMachineRadio, e_.SystemsDiffer);
  SetEnabled(kWorkRadio, e_.SystemsDiffer);
  Tick();
}

void StockDialog::AddCylinder(const StockDefinition& stock, bool english) {
  SetTitle(english ? "Define Cylinder Work" : "円柱形状をした被切削材の定義");
  Add(kBaseGroup, kGroup, 0, 0, 0, "円柱の基点", "Base Point", english, 4);
  Add(kMachineRadio, kRadio, kBaseGroup, 0, 0, "機械座標系", "Machine Coordinate", english, 2);
  Add(kWorkRadio, kRadio, kBaseGroup, 0, 2, "ワーク座標系", "Workpiece Coordinate", english, 2);
  constexpr std::array<const char*, 3> kLabels{"X :", "Y :", "Z :"};
  for (size_t a = 0; a < 3; ++a) {
    Add(0, kStatic, kBaseGroup, 1, static_cast<int32_t>(2 * a), kLabels[a], "", english);
    Add(kBaseEdits[a], kEdit, kBaseGroup, 1, static_cast<int32_t>(2 * a + 1), "", "", english);
  }
  Add(kDirectionGroup, kGroup, 0, 1, 0, "円柱の方向", "Direction", english, 4);
  constexpr std::array<const char*, 3> kAxes{"X", "Y", "Z"};
  for (size_t a = 0; a < 3; ++a)
    Add(kAxisRadios[a], kRadio, kDirectionGroup, 0, static_cast<int32_t>(a), kAxes[a], "", english);
  Add(1366, kStatic, 0, 2, 0, "長さ :", "Length :", english);
  Add(kLengthEdit, kEdit, 0, 2, 1, "", "", english);
  Add(1365, kStatic, 0, 3, 0, "外径 :", "Outer-R", english);
  Add(kOuterEdit, kEdit, 0, 3, 1, "", "", english);
  Add(1375, kStatic, 0, 4, 0, "内径 :", "Inner-R", english);
  Add(kInnerEdit, kEdit, 0, 4, 1, "", "", english);
  // Cylinder holds the base point in 0 to 2, then the length and the outer and inner values in 3
  // to 5. Only the base point is shifted by the work offset.
  ShowPoint(kBaseEdits, {stock.Cylinder[0], stock.Cylinder[1], stock.Cylinder[2]});
  SetText(kLengthEdit, Number(stock.Cylinder[3]));
  SetText(kOuterEdit, Number(stock.Cylinder[4]));
  SetText(kInnerEdit, Number(stock.Cylinder[5]));
  Add(1236, kStatic, 0, 5, 0, "被切削材の精度：", "Work Pitch :", english);
  AddPitchAndControlPoint(5);
}

void StockDialog::AddOriginBox(const StockDefinition& stock, bool english) {
  SetTitle(english ? "Define Work by Origin Point" : "ワーク座標原点基準による被切削材定義");
  for (size_t a = 0; a < 3; ++a) {
    const OriginAxis& x = kOriginAxes[a];
    Add(x.Group, kGroup, 0, static_cast<int32_t>(a), 0, x.GroupJapanese, x.GroupEnglish, english,
        4);
    for (size_t r = 0; r < 3; ++r)
      Add(x.Radios[r], kRadio, x.Group, 0, static_cast<int32_t>(r), x.RadioJapanese[r],
          x.RadioEnglish[r], english);
    Add(0, kStatic, x.Group, 1, 0, x.SizeJapanese, x.SizeEnglish, english);
    Add(x.SizeEdit, kEdit, x.Group, 1, 1, "", "", english);
    Add(0, kStatic, x.Group, 2, 0, x.LowJapanese, x.LowEnglish, english);
    Add(x.LowEdit, kEdit, x.Group, 2, 1, "", "", english);
    Add(0, kStatic, x.Group, 2, 2, x.HighJapanese, x.HighEnglish, english);
    Add(x.HighEdit, kEdit, x.Group, 2, 3, "", "", english);
    // ReferenceSizes keeps three numbers per axis: the size, then the low and high margins. Y (a =
    // 1) uses 3, 4 and 5. These are shown as stored, with no offset.
    SetText(x.SizeEdit, Number(stock.ReferenceSizes[3 * a]));
    SetText(x.LowEdit, Number(stock.ReferenceSizes[3 * a + 1]));
    SetText(x.HighEdit, Number(stock.ReferenceSizes[3 * a + 2]));
  }
  Add(1236, kStatic, 0, 3, 0, "被切削材の精度 :", "Pitch :", english);
  AddPitchAndControlPoint(3);
}

void StockDialog::AddTwoPointBox(const StockDefinition& stock, bool english) {
  SetTitle(english ? "Define Work by 2-Points" : "2点指示による被切削材の定義");
  Add(kCornerGroup, kGroup, 0, 0, 0, "最大最小位置の座標値", "MIN-MAX Point", english, 4);
  Add(kMachineRadio, kRadio, kCornerGroup, 0, 0, "機械座標系", "Machine Coordinate", english, 2);
  Add(kWorkRadio, kRadio, kCornerGroup, 0, 2, "ワーク座標系", "Workpiece Coordinate", english, 2);
  constexpr std::array<const char*, 3> kMaxJapanese{
      "X座標値の最大値    :", "Y座標値の最大値    :", "Z座標値の最大値    :"};
  constexpr std::array<const char*, 3> kMinJapanese{
      "X座標値の最小値    :", "Y座標値の最小値    :", "Z座標値の最小値    :"};
  constexpr std::array<const char*, 3> kMaxEnglish{"XMAX :", "YMAX :", "ZMAX :"};
  constexpr std::array<const char*, 3> kMinEnglish{"XMIN :", "YMIN :", "ZMIN :"};
  for (size_t a = 0; a < 3; ++a) {
    const int32_t row = 1 + static_cast<int32_t>(a);
    Add(0, kStatic, kCornerGroup, row, 0, kMaxJapanese[a], kMaxEnglish[a], english);
    Add(kMaxEdits[a], kEdit, kCornerGroup, row, 1, "", "", english);
    Add(0, kStatic, kCornerGroup, row, 2, kMinJapanese[a], kMinEnglish[a], english);
    Add(kMinEdits[a], kEdit, kCornerGroup, row, 3, "", "", english);
  }
  // Box keeps the minimum corner in 0 to 2 and the maximum in 3 to 5, although the maximum edits
  // sit in the left-hand columns.
  ShowPoint(kMinEdits, {stock.Box[0], stock.Box[1], stock.Box[2]});
  ShowPoint(kMaxEdits, {stock.Box[3], stock.Box[4], stock.Box[5]});
  Add(1236, kStatic, 0, 1, 0, "被切削材の精度 :", "Work Pitch :", english);
  AddPitchAndControlPoint(1);
}

// Puts the pitch edit and Detail on the caller's row, whose label is already at column 0, then the
// control point group on the next row and OK/Cancel after it. The cylinder's row 5 gives rows 5, 6
// and 7.
void StockDialog::AddPitchAndControlPoint(int32_t row) {
  const bool english = english_;
  Add(kPitchEdit, kEdit, 0, row, 1, "", "", english);
  Add(kDetailButton, kButton, 0, row, 2, "詳細設定", "Detail", english);
  ShowPitch();
  // Detail, and likewise the control point button below, is live only when the matching callback
  // in e_ is set.
  SetEnabled(kDetailButton, static_cast<bool>(e_.EditPitch));
  Add(kControlPointGroup, kGroup, 0, row + 1, 0, "初期制御点座標値（保存）",
      "Initial Control Point(Saved)", english, 4);
  const bool cylinder = dialog_ == 278;
  // The cylinder's Japanese label carries the old-spec note, and so does every English label
  // except the origin box's.
  Add(kControlPointRadios[0], kRadio, kControlPointGroup, 0, 0,
      cylinder ? "XY最小Ｚ最大位置（旧仕様）" : "XY最小Ｚ最大位置",
      dialog_ == 286 ? "XY-min,Z-max" : "XY-min,Z-max(old spec)", english, 2);
  Add(kControlPointRadios[1], kRadio, kControlPointGroup, 1, 0, "現在の位置", "Current Position",
      english, 2);
  Add(kControlPointRadios[2], kRadio, kControlPointGroup, 2, 0, "指定位置", "Specify", english);
  Add(kControlPointButton, kButton, kControlPointGroup, 2, 1, "座標値設定と保存", "Control Point",
      english);
  SetEnabled(kControlPointButton, static_cast<bool>(e_.EditSpecifiedPoint));
  // The cylinder has no point text, and Command skips updating it there as well.
  if (!cylinder) {
    Add(kPointText, kStatic, kControlPointGroup, 3, 0, "", "", english, 2);
    SetText(kPointText, PointText(e_.SpecifiedPoint));
  }
  AddOkCancel(row + 2, "&OK", "&OK", "&CANCEL", english);
}

void StockDialog::ShowPitch() {
  SetText(kPitchEdit, FormatDialogNumber(e_.Pitch.WorkPitchSetting, 5, 3));
  // The pitch is always shown, but it can be typed over only while automatic pitch is off.
  SetEnabled(kPitchEdit, e_.Pitch.AutoPitch == 0);
}

// Repaints every radio group from the member choices. align_ holds -1, 0 or 1 per axis, so 0
// checks the centre radio and 1 checks the right, back or top radio.
void StockDialog::Tick() {
  SetChecked(kMachineRadio, system_ == 0);
  SetChecked(kWorkRadio, system_ == 1);
  for (size_t a = 0; a < 3; ++a) {
    SetChecked(kAxisRadios[a], axis_ == static_cast<int32_t>(a));
    SetChecked(kControlPointRadios[a], controlPoint_ == static_cast<int32_t>(a));
    for (size_t r = 0; r < 3; ++r)
      SetChecked(kOriginAxes[a].Radios[r], align_[a] == static_cast<int32_t>(r) - 1);
  }
}

// In work coordinates the shown value is the machine value minus the work offset: X 100 with
// offset 30 shows 70, and ReadPoint adds the 30 back.
void StockDialog::ShowPoint(const std::array<int32_t, 3>& edits, const Vec3& machine) {
  for (size_t a = 0; a < 3; ++a)
    SetText(edits[a], Number(machine[a] - (system_ == 1 ? e_.WorkOffset[a] : 0.0)));
}

Vec3 StockDialog::ReadPoint(const std::array<int32_t, 3>& edits) const {
  Vec3 point{};
  for (size_t a = 0; a < 3; ++a)
    point[a] = ReadDialogNumber(TextOf(edits[a])) + (system_ == 1 ? e_.WorkOffset[a] : 0.0);
  return point;
}

// Rejects zero, negative and non-finite values with a message. The caller then keeps the dialog
// open and writes nothing.
bool StockDialog::ReadPitch(double& pitch) {
  pitch = ReadDialogNumber(TextOf(kPitchEdit));
  if (std::isfinite(pitch) && pitch > 0) return true;
  Tell(english_ ? "The work pitch must be a number above 0."
                : "被切削材の精度には0より大きい数値を入力してください。");
  return false;
}

int32_t StockDialog::Command(int32_t id) {
  if (id == kIdCancel) return 0;
  if (id == kDetailButton) {
    // A true return means the pitch settings may have changed, so both the edit text and its
    // enabled state are refreshed.
    if (e_.EditPitch()) ShowPitch();
    return kDialogStays;
  }
  if (id == kControlPointButton) {
    // The two box layouts show the edited point in SpecifiedPointText's form.
    if (e_.EditSpecifiedPoint() && dialog_ != 278)
      SetText(kPointText, SpecifiedPointText(e_.SpecifiedPoint));
    return kDialogStays;
  }
  // Switching the system only moves the check and leaves the edits' text as it is. On OK the typed
  // numbers are read in whichever system is chosen at that moment.
  if (id == kMachineRadio || id == kWorkRadio) system_ = id == kWorkRadio ? 1 : 0;
  for (size_t a = 0; a < 3; ++a) {
    if (id == kAxisRadios[a]) axis_ = static_cast<int32_t>(a);
    if (id == kControlPointRadios[a]) {
      controlPoint_ = static_cast<int32_t>(a);
      // The origin box dialog takes the choice at once, kept even when it
      // is cancelled.
      if (dialog_ == 286) e_.ControlPointMode = controlPoint_;
    }
    for (size_t r = 0; r < 3; ++r)
      if (id == kOriginAxes[a].Radios[r]) align_[a] = static_cast<int32_t>(r) - 1;
  }
  // Every id other than OK, including ids that match nothing, repaints the radios and keeps the
  // dialog open.
  if (id != kIdOk) {
    Tick();
    return kDialogStays;
  }
  double pitch = 0;
  // The pitch is checked before anything is written, so a bad pitch leaves the stock untouched.
  if (!ReadPitch(pitch)) return kDialogStays;
  StockDefinition& stock = e_.Stock;
  if (dialog_ == 278) {
    const Vec3 base = ReadPoint(kBaseEdits);
    for (size_t a = 0; a < 3; ++a) stock.Cylinder[a] = base[a];
    // The length and the two radii are taken as typed, with no offset and no range check.
    stock.Cylinder[3] = ReadDialogNumber(TextOf(kLengthEdit));
    stock.Cylinder[4] = ReadDialogNumber(TextOf(kOuterEdit));
    stock.Cylinder[5] = ReadDialogNumber(TextOf(kInnerEdit));
    stock.CylinderAxis = axis_;
    e_.CoordinateSystem = system_;
  } else if (dialog_ == 286) {
    // The origin box has no system radios, so it writes no coordinate system.
    stock.Reference = align_;
    for (size_t a = 0; a < 3; ++a) {
      const OriginAxis& x = kOriginAxes[a];
      stock.ReferenceSizes[3 * a] = ReadDialogNumber(TextOf(x.SizeEdit));
      stock.ReferenceSizes[3 * a + 1] = ReadDialogNumber(TextOf(x.LowEdit));
      stock.ReferenceSizes[3 * a + 2] = ReadDialogNumber(TextOf(x.HighEdit));
    }
  } else {
    const Vec3 low = ReadPoint(kMinEdits), high = ReadPoint(kMaxEdits);
    for (size_t a = 0; a < 3; ++a) {
      stock.Box[a] = low[a];
      stock.Box[3 + a] = high[a];
    }
    e_.CoordinateSystem = system_;
  }
  // Each layout stores the control point choice and the checked pitch on OK.
  e_.ControlPointMode = controlPoint_;
  e_.Pitch.WorkPitchSetting = pitch;
  return 1;
}

}  // namespace vestan
