// The offset memory's dialogs: the tool offsets of the D or H numbers
// (234) and the work coordinates (263), each over a working copy of its
// table written back on OK, and what the program does after OK (the live
// offsets in force, the controller definition file rewritten when asked).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/offset_memory.h"
#include "dialogs/dialog_model.h"
#include "dialogs/model_dialogs.h"
#include "display/measuring.h"
#include "foundation/vector_math.h"
#include "simulation/session_ports.h"

namespace vestan {

// A work offset field's value: the leading number, and when an operator
// ("-+*/") follows it, that operator applied once with the number after it
// (10+5 gives 15, 2*-3 gives -6, 1+2+3 gives 3; a division by 0 keeps the
// first number). An exponent ("1e-5") belongs to its number. Returns 1 when
// an operator was applied (a division by 0 too), else 0; out holds the
// result either way.
int32_t EvaluateNumericField(std::string_view text, double& out);

// The D (kRadius) or H (kLength) offsets, 20 numbers a tab: offset and
// wear; with an offset memory type below 2 there is no wear.
class ToolOffsetDialog : public DialogModel {
 public:
  // modifyCtlFile: the program's "Modify CTL-File" switch (0 or 1), which
  // the dialog's check box toggles at once.
  ToolOffsetDialog(ToolOffsetKind kind, OffsetMemory& memory, int32_t memoryType,
                   int32_t& modifyCtlFile, bool english);
  int32_t Command(int32_t id) override;
  // After OK: a value differs from what it was and the file is to follow.
  bool Changed() const { return changed_; }
  // After OK: by number, which of its values (kGeometryField, kWearField)
  // differ from what they were: what the file is to take.
  const std::vector<uint8_t>& ChangedNumbers() const { return changedNumbers_; }
  int32_t Page() const { return page_; }

 private:
  void Paint();
  // The shown page's fields into the working copy.
  void ReadPage();
  // False, with the message, when a working value is no finite number.
  bool AllFinite();

  ToolOffsetKind kind_;
  OffsetMemory& memory_;
  bool wear_;
  int32_t& modifyCtlFile_;
  bool english_;
  int32_t page_ = 0;
  std::vector<float> geometry_;
  std::vector<float> wearValues_;
  bool changed_ = false;
  std::vector<uint8_t> changedNumbers_;
};

// What the work coordinates read besides the offsets: the dialect (product
// code 0 names G54-G59 and P numbers), the five axis letters, the last
// point measured on the view, and which keys are held (virtual-key codes).
struct WorkCoordinateFacts {
  int32_t ProductCode = 0;
  std::array<char, 5> AxisLetters{'X', 'Y', 'Z', 'A', 'B'};
  std::optional<Vec3> LastMeasured;
  std::function<bool(int32_t key)> KeyHeld;
};

// EXOFS and the 200 work offsets, 10 a tab, five values each, and the
// work offset put in force.
class WorkCoordinateDialog : public DialogModel {
 public:
  WorkCoordinateDialog(OffsetMemory& memory, int32_t& modifyCtlFile, WorkCoordinateFacts facts,
                       bool english);
  int32_t Command(int32_t id) override;
  void Left(int32_t id) override;
  bool Changed() const { return changed_; }
  // After OK: by entry, which of its five values (bit k for axis k) differ
  // from what they were.
  const std::vector<uint8_t>& ChangedEntries() const { return changedEntries_; }
  int32_t Page() const { return page_; }

 private:
  void Paint();
  void TickSelection();
  // The shown fields into the working copy, each changed one by read.
  void ReadFields(double (*read)(std::string_view));
  // The working value an edit shows, or null for no such edit.
  double* ValueOf(int32_t id);

  OffsetMemory& memory_;
  int32_t& modifyCtlFile_;
  WorkCoordinateFacts facts_;
  bool english_;
  int32_t page_ = 0;
  int32_t selection_;
  std::vector<WorkOffsetValues> working_;
  bool changed_ = false;
  std::vector<uint8_t> changedEntries_;
};

// The active work offset moved to EXOFS plus the selected entry; the
// program position shifts by the difference so that the machine stays
// where it stands. Nothing when X, Y and Z already agree.
void ShiftActiveWorkOffset(OffsetMemory& memory, AxisPosition& programPosition);

// The commands 32841/32842 and 32884 at the window: the dialog shown, and
// after OK the offsets in force and (changed, with the switch on) the
// controller definition file rewritten. True on OK.
bool ShowToolOffsets(const DialogRecords& records, DialogView& view, ToolOffsetKind kind,
                     int32_t& modifyCtlFile, bool english);
bool ShowWorkCoordinates(const DialogRecords& records, const ControlPointPort& controlPoint,
                         DialogView& view, int32_t& modifyCtlFile,
                         const MeasuredPointList* measured, std::function<bool(int32_t)> keyHeld,
                         bool english);

}  // namespace vestan
