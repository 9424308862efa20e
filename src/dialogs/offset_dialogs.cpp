/*
 * Builds the tool offset and work coordinate dialogs over working copies of the offset memory, and
 * the steps that follow their OK. Each dialog paints one tab of its table into the fields and
 * reads the shown fields back into the copy before the tab changes and again at OK. Only an OK
 * that finds every value finite copies the working table into the memory, recording per number or
 * entry which values changed. ShowToolOffsets and ShowWorkCoordinates run a dialog through the
 * view and ask the shell for updates; the work coordinates also move the active offset and restart
 * the control point. When a dialog reports changes with the switch on, only those values are
 * rewritten in the controller definition file.
 */
#include "dialogs/offset_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/single_precision.h"
#include "foundation/text_fields.h"
#include "platform/virtual_keys.h"

namespace vestan {

namespace {

using enum ControlKind;

constexpr int32_t kTabRow = 1070;
// The "Modify CTL-File" check box; both dialogs use this id for the same shared switch.
constexpr int32_t kModifyCtlFile = 1131;
// What an edit holds as the dialogs read it back: the first 24 characters.
constexpr size_t kFieldLength = 24;

// A value longer than a field would never compare equal to the field's text; cutting both sides to
// 24 characters makes the comparisons in ReadBack and Left see only what the edit holds.
std::string CutToField(std::string text) {
  if (text.size() > kFieldLength) text.resize(kFieldLength);
  return text;
}

std::string FieldText(const DialogModel& dialog, int32_t id) {
  return CutToField(dialog.TextOf(id));
}

// Formats one integer into a 16-character buffer, which snprintf cuts if the output is longer; the
// formats used here give short texts such as "D05", "G54" or "121".
std::string Printed(const char* format, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The values are taken back only from fields the person changed: one shown
// and left alone keeps its value whole, not the rounded one it shows, so an
// OK without edits changes nothing.
template <typename Read>
double ReadBack(const std::string& text, double current, int32_t width, Read read) {
  // A value whose text is longer than the field is compared as the field
  // holds it.
  return text == CutToField(FormatDialogNumber(current, width, 3)) ? current : read(text);
}

}  // namespace

// Traced for "10+5": ConvertDouble reads 10 and consumes 2 characters, the search from index 2
// finds '+', and 5 is added. A text with none of the digits, '-', '.' or a newline returns 0 with
// out as ConvertDouble left it.
int32_t EvaluateNumericField(std::string_view text, double& out) {
  size_t consumed = 0;
  out = ConvertDouble(text, consumed);
  const size_t first = text.find_first_of("0123456789-.\n");
  if (first == std::string_view::npos) return 0;
  // The operator comes after the leading number (an exponent's sign is the
  // number's own).
  const size_t from = std::max(first + 1, consumed);
  // The first + 1 keeps a leading sign from being taken as the operator: for "-5-3" first is 0 and
  // consumed is 2, so the search starts at 2, finds the second '-', and gives -8. When the number
  // runs to the end there is nothing left to search.
  const size_t op = from < text.size() ? text.find_first_of("-+*/", from) : std::string_view::npos;
  if (op == std::string_view::npos) return 0;
  // Only the number right after the operator is read; anything past it is ignored, so a second
  // operator never applies.
  const double b = ConvertDouble(text.substr(op + 1));
  switch (text[op]) {
    case '+':
      out += b;
      break;
    case '-':
      out -= b;
      break;
    case '*':
      out *= b;
      break;
    default:
      // A division by zero leaves the leading number as it was, yet the function still returns 1.
      if (b != 0.0) out /= b;
      break;
  }
  return 1;
}

// --- Tool offsets (D and H) ---------------------------------------------------

namespace {

// Fifty tabs of twenty numbers: tab k shows numbers 20k+1 to 20k+20 and is labelled with that
// first number ("01", "21", …, "81", then "101" onward).
constexpr int32_t kToolRows = 20;
constexpr int32_t kToolPages = 50;
// Per-row ids: for row 13 the label is 1083, the offset edit 1103 and the wear edit 1123. 1070
// itself is the tab row, so the labels start at 1071.
constexpr int32_t kRowLabel = 1070;  // + row 1-20
constexpr int32_t kOffsetEdit = 1090;
constexpr int32_t kWearEdit = 1110;

std::string Offset9(double value) { return FormatDialogNumber(value, 9, 3); }

// An untouched field gives back the stored float; a typed value is rounded to single precision,
// the width the table stores.
float ReadOffset(const std::string& text, float current) {
  return RoundToSingle(
      ReadBack(text, current, 9, ReadDialogNumber));
}

}  // namespace

// The dialog edits copies of the D or H vectors, so Cancel leaves the memory as it was. The wear
// copy is made even without wear, but it is shown and written back only when wear_ is on.
ToolOffsetDialog::ToolOffsetDialog(ToolOffsetKind kind, OffsetMemory& memory, int32_t memoryType,
                                   int32_t& modifyCtlFile, bool english)
    : kind_(kind),
      memory_(memory),
      wear_(memoryType >= 2),
      modifyCtlFile_(modifyCtlFile),
      english_(english) {
  const bool radius = kind == ToolOffsetKind::kRadius;
  geometry_ = radius ? memory.DGeometry : memory.HGeometry;
  wearValues_ = radius ? memory.DWear : memory.HWear;
  if (radius) SetTitle(english ? "Setting of D-CODE" : "工具径補正値(D-CODE)設定");
  else SetTitle(english ? "Setting of H-CODE" : "工具長補正値(H-CODE)設定");
  // The tab captions are joined with newlines, the form in which Add receives them here.
  std::string tabs;
  for (int32_t k = 0; k < kToolPages; ++k) {
    if (k > 0) tabs.push_back('\n');
    tabs += Printed(k < 5 ? "%02d" : "%d", 1 + 20 * k);
  }
  Add(kTabRow, kTabs, 0, 0, 0, tabs, tabs, english, 6);
  // Column headers for both halves of the page: ids 1194 and 1195 over columns 1 and 2, and 1196
  // and 1197 over columns 4 and 5.
  for (const int32_t half : {0, 1}) {
    Add(1194 + 2 * half, kStatic, 0, 1, 1 + 3 * half, "補正値", "Offset", english);
    Add(1195 + 2 * half, kStatic, 0, 1, 2 + 3 * half, "磨耗値", "Wear", english);
  }
  // Rows 1-10 fill columns 0-2 and rows 11-20 fill columns 3-5, both starting at grid row 2; row
  // 13 lands in grid row 4, column 3.
  for (int32_t r = 1; r <= kToolRows; ++r) {
    const int32_t row = 2 + (r - 1) % 10, column = r <= 10 ? 0 : 3;
    Add(kRowLabel + r, kStatic, 0, row, column, "", "", english);
    Add(kOffsetEdit + r, kEdit, 0, row, column + 1, "", "", english);
    Add(kWearEdit + r, kEdit, 0, row, column + 2, "", "", english);
  }
  Add(kModifyCtlFile, kCheckBox, 0, 12, 0, "コントローラー定義ファイルに反映", "Modify CTL-File",
      english, 6);
  // The box shows the shared switch, so a value toggled in an earlier dialog of the run shows
  // here.
  SetChecked(kModifyCtlFile, modifyCtlFile_ == 1);
  AddOkCancel(13, "&OK", "&OK", "&CANCEL", english);
  // Paint runs last because it sets the texts of the controls added above.
  Paint();
}

// Fills the current tab's twenty rows from the working copies. Rows whose number reaches
// kOffsetNumbers are cleared and disabled, and the wear edit stays disabled whenever there is no
// wear.
void ToolOffsetDialog::Paint() {
  const char* label = kind_ == ToolOffsetKind::kRadius ? "D%02d" : "H%02d";
  for (int32_t r = 1; r <= kToolRows; ++r) {
    const int32_t n = page_ * kToolRows + r;
    // The last tab's last row is beyond the table.
    const bool inTable = n < kOffsetNumbers;
    SetEnabled(kRowLabel + r, inTable);
    SetEnabled(kOffsetEdit + r, inTable);
    SetEnabled(kWearEdit + r, inTable && wear_);
    if (!inTable) {
      for (const int32_t id : {kRowLabel + r, kOffsetEdit + r, kWearEdit + r}) SetText(id, "");
      continue;
    }
    SetText(kRowLabel + r, Printed(label, n));
    SetText(kOffsetEdit + r, Offset9(geometry_[static_cast<size_t>(n)]));
    if (wear_) SetText(kWearEdit + r, Offset9(wearValues_[static_cast<size_t>(n)]));
  }
}

// Must run before page_ changes and before OK is taken: Paint rewrites every field, so edits on
// the shown tab that are not read here would be lost. Numbers beyond the table are skipped,
// matching the blank rows Paint leaves.
void ToolOffsetDialog::ReadPage() {
  for (int32_t r = 1; r <= kToolRows; ++r) {
    const int32_t n = page_ * kToolRows + r;
    if (n >= kOffsetNumbers) continue;
    float& geometry = geometry_[static_cast<size_t>(n)];
    geometry = ReadOffset(FieldText(*this, kOffsetEdit + r), geometry);
    if (wear_) {
      float& wear = wearValues_[static_cast<size_t>(n)];
      wear = ReadOffset(FieldText(*this, kWearEdit + r), wear);
    }
  }
}

// Index 0 is not checked, because numbers start at 1. Only the first bad number is named in the
// message, e.g. "H12".
bool ToolOffsetDialog::AllFinite() {
  for (int32_t n = 1; n < kOffsetNumbers; ++n) {
    const size_t i = static_cast<size_t>(n);
    if (std::isfinite(geometry_[i]) && (!wear_ || std::isfinite(wearValues_[i]))) continue;
    const std::string name = Printed(kind_ == ToolOffsetKind::kRadius ? "D%02d" : "H%02d", n);
    Tell(english_ ? name + ": the value is too large for an offset."
                  : name + "：補正値として大きすぎます。");
    return false;
  }
  return true;
}

int32_t ToolOffsetDialog::Command(int32_t id) {
  switch (id) {
    case kTabRow:
      ReadPage();
      // The tab control's Value is the newly chosen tab index; the old page has already been read
      // into the copy before page_ is replaced.
      page_ = Find(kTabRow)->Value;
      Paint();
      return kDialogStays;
    case kModifyCtlFile:
      // Toggles the caller's switch at once, so a Cancel does not undo a change made here.
      modifyCtlFile_ = 1 - modifyCtlFile_;
      SetChecked(kModifyCtlFile, modifyCtlFile_ == 1);
      return kDialogStays;
    case kIdOk: {
      ReadPage();
      // A number beyond what an offset holds would be saved as nothing: the
      // dialog stays until it is put right.
      if (!AllFinite()) return kDialogStays;
      const bool radius = kind_ == ToolOffsetKind::kRadius;
      std::vector<float>& geometry = radius ? memory_.DGeometry : memory_.HGeometry;
      std::vector<float>& wear = radius ? memory_.DWear : memory_.HWear;
      // The values the person changed: theirs from now on, and with the
      // switch on the file's to take (those values only).
      changedNumbers_.assign(static_cast<size_t>(kOffsetNumbers), 0);
      for (size_t n = 1; n < static_cast<size_t>(kOffsetNumbers); ++n) {
        uint8_t fields = 0;
        if (geometry[n] != geometry_[n]) fields |= kGeometryField;
        if (wear_ && wear[n] != wearValues_[n]) fields |= kWearField;
        changedNumbers_[n] = fields;
        // For H numbers an edited number is also marked in HGiven; D numbers get no such mark
        // here.
        if (fields != 0 && !radius) memory_.HGiven[n] = 1;
      }
      // With the switch off, changed_ stays false even when values changed, so the caller writes
      // no file; the memory is still updated below.
      changed_ = modifyCtlFile_ == 1 && std::any_of(changedNumbers_.begin(), changedNumbers_.end(),
                                                    [](uint8_t fields) { return fields != 0; });
      // Whole vectors are copied back; unchanged numbers simply receive their own values again.
      geometry = geometry_;
      if (wear_) wear = wearValues_;
      return 1;
    }
    case kIdCancel:
      return 0;
    default:
      return kDialogStays;
  }
}

// --- Work coordinates ---------------------------------------------------------

namespace {

// Twenty tabs of ten entries: tab k shows entries 10k+1 to 10k+10. Entry 0 is EXOFS, which is
// shown in its own row on every tab.
constexpr int32_t kWorkRows = 10;
constexpr int32_t kWorkPages = 20;
constexpr int32_t kAxisHead = 1189;     // + axis 0-4
constexpr int32_t kCurrentBox = 1522;   // + row 1-10
constexpr int32_t kSetButton = 1279;    // + row 1-10
// Row edits run from 1290 to 1339, five per row: RowEdit(3, 2) is 1290 + 10 + 2 = 1302, and
// ValueOf turns 1302 back into row 3, axis 2.
constexpr int32_t kFirstRowEdit = 1290;  // + (row - 1) x 5 + axis
constexpr int32_t kLastRowEdit = kFirstRowEdit + kWorkRows * 5 - 1;
// The EXOFS edits for the five axes; 1344 is skipped, so the fifth is 1345.
constexpr std::array<int32_t, 5> kExofsEdits{1340, 1341, 1342, 1343, 1345};

int32_t RowEdit(int32_t row, int32_t axis) { return kFirstRowEdit + (row - 1) * 5 + axis; }
std::string Offset10(double value) { return FormatDialogNumber(value, 10, 3); }

// The result is returned whether or not an operator was applied.
double Evaluated(std::string_view text) {
  double value = 0.0;
  EvaluateNumericField(text, value);
  return value;
}

}  // namespace

// Copies the selection and the whole table. The resize makes the copy hold kWorkOffsetEntries
// entries whatever size the memory had; entries added this way count as changed at OK.
WorkCoordinateDialog::WorkCoordinateDialog(OffsetMemory& memory, int32_t& modifyCtlFile,
                                           WorkCoordinateFacts facts, bool english)
    : memory_(memory),
      modifyCtlFile_(modifyCtlFile),
      facts_(std::move(facts)),
      english_(english),
      selection_(memory.SelectedWorkOffset),
      working_(memory.WorkOffsets) {
  working_.resize(kWorkOffsetEntries);
  SetTitle(english ? "Setting of Workpiece Coordinate" : "ワーク座標系の設定");
  std::string tabs;
  for (int32_t k = 0; k < kWorkPages; ++k) {
    if (k > 0) tabs.push_back('\n');
    tabs += std::to_string(1 + 10 * k);
  }
  Add(kTabRow, kTabs, 0, 0, 0, tabs, tabs, english, 7);
  Add(1442, kStatic, 0, 1, 0, "現在", "State", english);
  Add(1440, kStatic, 0, 1, 1, "ワーク座標値", "Workpiece Coordinate", english, 5);
  Add(1441, kStatic, 0, 1, 6, "計測値", "Stylus", english);
  for (int32_t k = 0; k < 5; ++k) {
    // Each axis head is the controller's axis letter followed by a space.
    const std::string head{facts_.AxisLetters[static_cast<size_t>(k)], ' '};
    Add(kAxisHead + k, kStatic, 0, 2, 1 + k, head, head, english);
  }
  for (int32_t r = 1; r <= kWorkRows; ++r) {
    Add(kCurrentBox + r, kCheckBox, 0, 2 + r, 0, "", "", english);
    for (int32_t k = 0; k < 5; ++k) Add(RowEdit(r, k), kEdit, 0, 2 + r, 1 + k, "", "", english);
    Add(kSetButton + r, kButton, 0, 2 + r, 6, "セット", "Set", english);
  }
  Add(1443, kStatic, 0, 13, 0, "ワーク原点:", "Workpiece Origin:", english, 2);
  Add(0, kStatic, 0, 14, 0, "(EXOFS)", "(EXOFS)", english);
  for (int32_t k = 0; k < 5; ++k)
    Add(kExofsEdits[static_cast<size_t>(k)], kEdit, 0, 14, 1 + k, "", "", english);
  Add(kModifyCtlFile, kCheckBox, 0, 15, 0, "コントローラー定義ファイルに反映", "Modify CTL-File",
      english, 7);
  SetChecked(kModifyCtlFile, modifyCtlFile_ == 1);
  AddOkCancel(16, "&OK", "&OK", "&CANCEL", english);
  // TickSelection and Paint both read page_, which is 0 here.
  TickSelection();
  Paint();
}

// Row labels depend on the dialect. With the default product code, entries 1-6 read G54-G59 (entry
// 1 gives "G5" followed by 4) and entries 7 onward read P1, P2 and so on. Any other product code
// shows the plain entry number. EXOFS is repainted with every tab.
void WorkCoordinateDialog::Paint() {
  for (int32_t r = 1; r <= kWorkRows; ++r) {
    const int32_t e = page_ * kWorkRows + r;
    SetEnabled(kSetButton + r, true);
    std::string label;
    if (facts_.ProductCode != kProductDefault) label = std::to_string(e);
    else if (e <= 6) label = Printed("G5%d", e + 3);
    else label = Printed("P%d", e - 6);
    SetText(kCurrentBox + r, label);
    for (int32_t k = 0; k < 5; ++k)
      SetText(RowEdit(r, k), Offset10(working_[static_cast<size_t>(e)][static_cast<size_t>(k)]));
  }
  for (size_t k = 0; k < 5; ++k) SetText(kExofsEdits[k], Offset10(working_[0][k]));
}

// Only the row of the selected entry is ticked; none is ticked when the selection lies on another
// tab or is 0.
void WorkCoordinateDialog::TickSelection() {
  for (int32_t r = 1; r <= kWorkRows; ++r)
    SetChecked(kCurrentBox + r, selection_ == page_ * kWorkRows + r);
}

// The EXOFS ids are matched first because they lie just past the row edits, where the range test
// below would reject them.
double* WorkCoordinateDialog::ValueOf(int32_t id) {
  for (size_t k = 0; k < kExofsEdits.size(); ++k)
    if (id == kExofsEdits[k]) return &working_[0][k];
  if (id < kFirstRowEdit || id > kLastRowEdit) return nullptr;
  // The entry comes from the current tab and the row: (id - 1290) / 5 gives the row less one, and
  // the remainder gives the axis.
  const int32_t e = page_ * kWorkRows + (id - kFirstRowEdit) / 5 + 1;
  return &working_[static_cast<size_t>(e)][static_cast<size_t>((id - kFirstRowEdit) % 5)];
}

// Covers the EXOFS edits and all fifty row edits of the shown tab. Every id in the list has a
// value, so ValueOf never gives null here.
void WorkCoordinateDialog::ReadFields(double (*read)(std::string_view)) {
  std::vector<int32_t> ids(kExofsEdits.begin(), kExofsEdits.end());
  for (int32_t id = kFirstRowEdit; id <= kLastRowEdit; ++id) ids.push_back(id);
  for (const int32_t id : ids) {
    double* value = ValueOf(id);
    *value = ReadBack(FieldText(*this, id), *value, 10, read);
  }
}

// Evaluates arithmetic in an edit that is left, e.g. "10+5" becomes 15 and the field is rewritten
// in its shown form. A field whose text still matches the stored value is left alone so the value
// keeps its full precision. Ids that are not offset edits give null and are ignored.
void WorkCoordinateDialog::Left(int32_t id) {
  double* value = ValueOf(id);
  if (value == nullptr) return;
  const std::string text = FieldText(*this, id);
  if (text == CutToField(Offset10(*value))) return;
  *value = Evaluated(text);
  SetText(id, Offset10(*value));
}

int32_t WorkCoordinateDialog::Command(int32_t id) {
  if (id == kTabRow) {
    // The tab's fields are read with arithmetic, as Left reads them, before Paint replaces them.
    ReadFields(Evaluated);
    page_ = Find(kTabRow)->Value;
    TickSelection();
    Paint();
    return kDialogStays;
  }
  // Set buttons 1280-1289; with no measured point they do nothing.
  if (id > kSetButton && id <= kSetButton + kWorkRows) {
    if (!facts_.LastMeasured) return kDialogStays;
    const Vec3& point = *facts_.LastMeasured;
    const int32_t r = id - kSetButton;
    const auto held = [this](char key) { return facts_.KeyHeld && facts_.KeyHeld(key); };
    // A held axis key takes that coordinate alone.
    const int32_t only = held('X') ? 0 : held('Y') ? 1 : held('Z') ? 2 : -1;
    // Only X, Y and Z are set, and only as text; ReadFields takes the values later because the
    // text differs from the stored value. When several axis keys are held, X wins over Y and Y
    // over Z.
    for (int32_t k = 0; k < 3; ++k)
      if (only < 0 || only == k) SetText(RowEdit(r, k), Offset10(point[static_cast<size_t>(k)]));
    return kDialogStays;
  }
  if (id > kCurrentBox && id <= kCurrentBox + kWorkRows) {
    // The entry behind the clicked box on this tab.
    const int32_t e = page_ * kWorkRows + id - kCurrentBox;
    // With G54-G59 a work offset is always in force; otherwise a second
    // click leaves EXOFS alone in force.
    if (e != selection_) selection_ = e;
    else if (facts_.ProductCode != kProductDefault) selection_ = 0;
    TickSelection();
    return kDialogStays;
  }
  switch (id) {
    case kModifyCtlFile:
      modifyCtlFile_ = 1 - modifyCtlFile_;
      SetChecked(kModifyCtlFile, modifyCtlFile_ == 1);
      return kDialogStays;
    case kIdOk: {
      // A copy of the working table as it was before the read, restored when any value is not
      // finite.
      const std::vector<WorkOffsetValues> before = working_;
      // The fields are read here with ReadDialogNumber, not with the arithmetic used by Left and
      // the tab change.
      ReadFields(ReadDialogNumber);
      const bool finite = std::all_of(working_.begin(), working_.end(), [](const auto& entry) {
        return std::all_of(entry.begin(), entry.end(), [](double v) { return std::isfinite(v); });
      });
      if (!finite) {
        // Nothing taken: the fields keep what was typed.
        working_ = before;
        Tell(english_ ? "A work coordinate is too large to be a number."
                      : "ワーク座標値が大きすぎます。");
        return kDialogStays;
      }
      // Bit k of an entry's flags is set when axis k differs from the memory or the entry lies
      // beyond the memory's size; e.g. changing Y and A of entry 3 gives 0b1010.
      changedEntries_.assign(working_.size(), 0);
      for (size_t e = 0; e < working_.size(); ++e) {
        for (size_t k = 0; k < working_[e].size(); ++k) {
          const bool same =
              e < memory_.WorkOffsets.size() && working_[e][k] == memory_.WorkOffsets[e][k];
          if (!same) changedEntries_[e] |= static_cast<uint8_t>(1u << k);
        }
      }
      // As with the tool offsets, the file is flagged only with the switch on, while the memory
      // and the selection are taken either way.
      changed_ = modifyCtlFile_ == 1 && std::any_of(changedEntries_.begin(), changedEntries_.end(),
                                                    [](uint8_t fields) { return fields != 0; });
      memory_.WorkOffsets = working_;
      memory_.SelectedWorkOffset = selection_;
      return 1;
    }
    case kIdCancel:
      return 0;
    default:
      return kDialogStays;
  }
}

// Example: with active X 10, target X 15 and program X 100, the program X becomes 95 and the
// active X 15. The two rotary axes are shifted together, and only when either of them differs,
// before X, Y and Z.
void ShiftActiveWorkOffset(OffsetMemory& memory, AxisPosition& programPosition) {
  // The offset the selection composes (EXOFS alone with none selected).
  WorkOffsetValues target = memory.WorkOffsets[0];
  const int32_t selected = memory.SelectedWorkOffset;
  // A selection of 0, or one beyond the table, leaves EXOFS alone as the target.
  if (selected > 0 && selected < kWorkOffsetEntries) {
    const WorkOffsetValues& entry = memory.WorkOffsets[static_cast<size_t>(selected)];
    for (size_t i = 0; i < target.size(); ++i) target[i] += entry[i];
  }
  WorkOffsetValues& active = memory.ActiveWorkOffset;
  if (active[0] == target[0] && active[1] == target[1] && active[2] == target[2]) return;
  const auto shift = [&](size_t axis) {
    programPosition[axis] += active[axis] - target[axis];
    active[axis] = target[axis];
  };
  if (active[3] != target[3] || active[4] != target[4]) {
    shift(3);
    shift(4);
  }
  for (size_t axis = 0; axis < 3; ++axis) shift(axis);
}

namespace {

// A failed rewrite leaves the file as it was; the person is told why.
void ReportUnsaved(const DialogRecords& r, const std::string& error) {
  // The message names the controller file and the error; it goes to the log and then to a topmost
  // warning box.
  const std::string file = r.Defs.Paths.Controller;
  const std::string text = r.App.EnglishMode != 0
                               ? "The offsets were not written into " + file + ": " + error
                               : "補正値を " + file + " に書き込めませんでした: " + error;
  r.Shell.Log(text);
  HostMessage message;
  message.Text = text;
  message.Icon = MessageIcon::kWarning;
  message.Topmost = true;
  r.Shell.ShowMessage(message);
}

}  // namespace

// Returns true on any OK, even when the file could not be written; that failure is only reported.
// The status bar is asked to update before the change check, so it follows every OK.
bool ShowToolOffsets(const DialogRecords& r, DialogView& view, ToolOffsetKind kind,
                     int32_t& modifyCtlFile, bool english) {
  Definitions& defs = r.Defs;
  // The memory type from the controller definition decides whether wear is shown.
  ToolOffsetDialog dialog(kind, r.Memory.Offsets, defs.Controller.offsetMemoryType, modifyCtlFile,
                          english);
  if (view.Show(dialog) != 1) return false;
  r.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
  if (!dialog.Changed()) return true;
  std::string error;
  // Only the values changed here: what the file holds of the others is the
  // file's own.
  if (SaveToolOffsetMemory(kind, defs.Paths.Controller, r.Memory.Offsets, defs.Controller,
                           defs.ControllerFile, &error, kOffsetWriteWaitMs,
                           &dialog.ChangedNumbers()) != kOffsetsSaved)
    ReportUnsaved(r, error);
  return true;
}

// After OK, the active offset is composed, the program position is shifted so the machine stays
// where it stands, and the control point is restarted there, whether or not any value changed. The
// file is rewritten only when Changed reports true.
bool ShowWorkCoordinates(const DialogRecords& r, const ControlPointPort& controlPoint,
                         DialogView& view, int32_t& modifyCtlFile,
                         const MeasuredPointList* measured, std::function<bool(int32_t)> keyHeld,
                         bool english) {
  Definitions& defs = r.Defs;
  const ControllerDefinition& ctl = defs.Controller;
  WorkCoordinateFacts facts;
  facts.ProductCode = ctl.productCode;
  facts.AxisLetters = {ctl.ProgramLetters[0], ctl.ProgramLetters[1], ctl.ProgramLetters[2],
                       ctl.Rotary[0].Letter, ctl.Rotary[1].Letter};
  // The last measured point is taken only when Count lies between 1 and the size of Points, so an
  // empty or inconsistent list gives no point and the Set buttons do nothing.
  if (measured != nullptr && measured->Count > 0 &&
      measured->Count <= static_cast<int32_t>(measured->Points.size()))
    facts.LastMeasured = measured->Points[static_cast<size_t>(measured->Count - 1)];
  // The wrapper tests the moved function first, so an empty keyHeld reads as no key held.
  facts.KeyHeld = [keyHeld = std::move(keyHeld)](int32_t key) { return keyHeld && keyHeld(key); };
  OffsetMemory& offsets = r.Memory.Offsets;
  WorkCoordinateDialog dialog(offsets, modifyCtlFile, std::move(facts), english);
  if (view.Show(dialog) != 1) return false;
  // A copy of the program position is shifted and then handed to RestartAt.
  AxisPosition shifted = controlPoint.Position().ProgramPosition;
  ShiftActiveWorkOffset(offsets, shifted);
  r.Display.RequestRebuild(kListCoordinateAxes);
  r.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
  // The NC state starts again from the new offsets: the active offset
  // composed and its frame brought up to date.
  controlPoint.RestartAt(shifted);
  r.Shell.RequestRedraw();
  if (!dialog.Changed()) return true;
  std::string error;
  if (SaveWorkOffsetMemory(defs.Paths.Controller, offsets, ctl, defs.ControllerFile, &error,
                           kOffsetWriteWaitMs, &dialog.ChangedEntries()) != kOffsetsSaved)
    ReportUnsaved(r, error);
  return true;
}

}  // namespace vestan
