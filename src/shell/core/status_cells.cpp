/*
 * Turns position, extents and measuring facts into the text cells of the information panes, each
 * number formatted with the controller's unit scale. PaintStatusPosition picks program, machine or
 * tool-tip values pane by pane, and under cylindrical interpolation rewrites the circumferential
 * axis's pane and the last pane. PaintStatusWorkInfo and PaintStatusMeasure fill placeholders when
 * there is nothing to show. ShownWorkExtents decides which box the min/max cells get.
 * PaintStatusBlock chooses which stored point the point cells show, by the mouse mode.
 */
#include "shell/core/status_cells.h"

#include <cstdio>
#include <numbers>

#include "display/view_mapping.h"
#include "display/work_extents.h"
#include "model/model_flag_passes.h"

namespace vestan {

std::array<std::string, kCoordinatePanes> PaintStatusPosition(const PositionCellFacts& f) {
  std::array<std::string, kCoordinatePanes> cells;
  const int32_t unit = f.UnitScale;
  for (size_t i = 0; i < kCoordinatePanes; ++i) {
    double value = f.Program[i];
    if (f.CoordinateDisplay == kDisplayMachineControlPoint) {
      value = f.Machine[i];
    } else if (f.CoordinateDisplay == kDisplayMachineToolPoint) {
      // The three linear panes take the tool tip; the rotary panes keep the machine position.
      value = i < 3 ? f.ToolTip[i] : f.Machine[i];
    } else if (f.InclinedPlane != 0 && i >= 3) {
      value = f.Machine[i];
    }
    cells[i] = FormatUnitNumber(unit, value);
  }
  // Only the control-point display gets the cylinder rewrite, and only when the source axis is X,
  // Y or Z; any other axis leaves the plain cells.
  const bool cylinder = f.CoordinateDisplay == kDisplayControlPoint && f.Cylindrical != 0 &&
                        f.CylinderSourceAxis >= 0 && f.CylinderSourceAxis < 3;
  if (cylinder) {
    const size_t axis = static_cast<size_t>(f.CylinderSourceAxis);
    // The divisor is the circumference's length per degree: the shown angle
    // is the length over it, and the radius follows from it.
    const double divisor = f.CylinderDivisor;
    // A divisor that is zero or negative shows the program value unchanged and avoids the
    // division. For example, a divisor of 0.5 with a program position of 90 shows 180.
    const double angle = divisor > 0.0 ? f.Program[axis] / divisor : f.Program[axis];
    cells[axis] = FormatCylinderNumber(unit, angle);
    // The length per degree is pi times r over 180, so the radius is the divisor times 180 over
    // pi: a divisor of 0.5 gives about 28.65.
    cells[4] = FormatCylinderNumber(unit, divisor * 180.0 / std::numbers::pi);
  }
  return cells;
}

std::array<std::string, 6> PaintStatusWorkInfo(bool workpiece, const Vec3& min, const Vec3& max,
                                               int32_t unitScale) {
  std::array<std::string, 6> cells;
  for (size_t i = 0; i < 3; ++i) {
    cells[i] = workpiece ? FormatUnitNumber(unitScale, max[i]) : "\tundefined";
    cells[3 + i] = workpiece ? FormatUnitNumber(unitScale, min[i]) : "\tundefined";
  }
  return cells;
}

void ShownWorkExtents(const DexelModel& model, bool workCoordinates, const WorkOffsetFrame& frame,
                      Vec3& min, Vec3& max) {
  if (workCoordinates)
    ComputeWorkExtents(model, frame, min, max);
  else
    ComputeMaterialBounds(model, min, max);
}

std::array<std::string, 8> PaintStatusMeasure(const MeasuredPointList& list, int32_t unit) {
  std::array<std::string, 8> cells;
  if (list.Count <= 0) {
    cells.fill("\t-");
    return cells;
  }
  for (size_t i = 0; i < 3; ++i) {
    cells[i] = FormatUnitNumber(unit, list.Step[i]);
    // The plane radii fill cells 4 to 6, so the distance sits in cell 3, between the steps and the
    // radii.
    cells[4 + i] = FormatPlaneRadius(unit, list.PlaneRadii[i]);
  }
  cells[3] = FormatUnitNumber(unit, list.Distance);
  cells[7] = FormatSpaceRadius(unit, list.SpaceRadius);
  return cells;
}

BlockCells PaintStatusBlock(const MeasuredPointList& list, const BlockCellFacts& f) {
  BlockCells cells;
  char count[32];
  // The count is right-aligned in five columns after two tabs, so 12 becomes two tabs, three
  // blanks and 12.
  std::snprintf(count, sizeof count, "\t\t%5ld", static_cast<long>(list.Count));
  cells.Count = count;
  constexpr int32_t kFindBlockMode = 5;
  // The block-finding mode shows the pick standing after the counted
  // points; a full list has none there.
  const int32_t index = f.MouseMode == kFindBlockMode ? list.Count : list.Count - 1;
  // An index past the stored points also gives dashes, so a block-finding pick that was never
  // stored shows none.
  if ((list.Count <= 0 && f.MouseMode != kFindBlockMode) || index < 0 ||
      static_cast<size_t>(index) >= list.Points.size()) {
    cells.Point.fill("\t-");
    return cells;
  }
  Vec3 point = list.Points[static_cast<size_t>(index)];
  // Stored points are in model coordinates; the work-coordinate toggle maps them through the frame
  // before formatting.
  if (f.WorkCoordinates) point = ModelToWorkCoordinates(f.Frame, point);
  // The lock flag goes to the formatter so that a locked axis's cell is marked.
  for (size_t i = 0; i < 3; ++i) cells.Point[i] = FormatUnitNumber(f.UnitScale, point[i], f.Locks[i] != 0);
  return cells;
}

}  // namespace vestan
