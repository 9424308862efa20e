// The numbers of the information panes' value cells: the position cells by
// the coordinate display choice, the workpiece's minimum and maximum, the
// measured point and the measured results. Texts in the unit format of the
// controller (a cell's number is right-aligned by its two leading tabs).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "definitions/work_offset_frame.h"
#include "display/measuring.h"
#include "model/dexel_model.h"
#include "model/position_state.h"
#include "shell/core/pane_texts.h"

namespace vestan {

// What the position cells show.
struct PositionCellFacts {
  int32_t CoordinateDisplay = kDisplayControlPoint;
  int32_t UnitScale = 1000;
  AxisPosition Program{};
  AxisPosition Machine{};
  Vec3 ToolTip{};
  int32_t InclinedPlane = 0;
  // Cylindrical interpolation: the circumferential axis's pane shows its
  // program position divided by the length per degree, the last pane the
  // cylinder's radius.
  int32_t Cylindrical = 0;
  int32_t CylinderSourceAxis = 0;
  double CylinderDivisor = 0.0;
};

// The five position cells: display 0 the program position (the rotary
// panes the machine's in the inclined plane), 1 the machine position, 2 the
// tool tip with the machine's rotary axes.
std::array<std::string, kCoordinatePanes> PaintStatusPosition(const PositionCellFacts& facts);

// The min/max cells, maximum X, Y, Z then minimum X, Y, Z; "\tundefined"
// with no workpiece.
std::array<std::string, 6> PaintStatusWorkInfo(bool workpiece, const Vec3& min, const Vec3& max,
                                               int32_t unitScale);

// The material's box of a work model: in machine coordinates, or in work
// coordinates of frame.
void ShownWorkExtents(const DexelModel& model, bool workCoordinates, const WorkOffsetFrame& frame,
                      Vec3& min, Vec3& max);

// The eight result cells: Delta-X, Delta-Y, Delta-Z, Dis, the three plane
// radii and the radius in space; "\t-" each with no measured point.
std::array<std::string, 8> PaintStatusMeasure(const MeasuredPointList& list, int32_t unitScale);

// The count cell and the three cells of the point last picked.
struct BlockCells {
  std::string Count;
  std::array<std::string, 3> Point;
};

struct BlockCellFacts {
  int32_t MouseMode = 0;
  int32_t UnitScale = 1000;
  // Shown in work coordinates of the frame, else as stored.
  bool WorkCoordinates = false;
  WorkOffsetFrame Frame;
  // The pick's axis locks: a locked axis's cell starts with "*".
  std::array<int32_t, 3> Locks{};
};

// The measure mode counts its points (the last counted one is shown); the
// block-finding mode (5) shows the pick it does not count.
BlockCells PaintStatusBlock(const MeasuredPointList& list, const BlockCellFacts& facts);

}  // namespace vestan
