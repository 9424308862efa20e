// The reference kernel (see reference_kernel.h): unchanged but for its namespace.
#include "model/reference_kernel/reference_kernel.h"

#include <algorithm>
#include <limits>

namespace vestan::reference {

namespace {

// Grid index of a coordinate along u, as a double (far values stay finite).
double IndexOf(const CutGridContext& grid, double u) { return (u - grid.CoordU[0]) / grid.Pitch; }

}  // namespace

// Builds the test from the pose's base point and its axis projected on the u, v plane. With no
// projected axis (s zero) Limit is the squared reach. Otherwise it is the reach times the
// projected axis length, so ReachableColumns can compare an unnormalised cross product against it.
// The axial bound is used only when the axis lies in the grid plane and AxialLow is finite.
ReachTest MakeReachTest(const CutGridContext& grid, const PassReach& reach) {
  // Well above the rounding of the solids' arithmetic, well below a cell.
  constexpr double kMargin = 1e-6;
  const double limit = reach.Radius + kMargin + reach.Radius * 1e-9;
  ReachTest test;
  test.BaseU = grid.PosePoints[0][0];
  test.BaseV = grid.PosePoints[0][1];
  test.AxisU = grid.PoseAxis[0];
  test.AxisV = grid.PoseAxis[1];
  const double s = test.AxisU * test.AxisU + test.AxisV * test.AxisV;
  test.Along = s == 0.0;
  test.Limit = test.Along ? limit * limit : limit * std::sqrt(s);
  test.Across = grid.PoseAxis[2] == 0.0 && reach.AxialLow > -1e300;
  test.AxialLow = reach.AxialLow - kMargin;
  return test;
}

// Narrows [first, last] to the columns of row j whose lines may come within reach, returning false
// when none is left. The u range is rounded outward and widened by one column on each side. For
// example, low 7.5 and high 12.5 with pitch 1 and CoordU[0] 0 give from 6 and to 14.
bool ReachableColumns(const CutGridContext& grid, const ReachTest& test, int32_t j, int32_t& first,
                      int32_t& last) {
  const double dv = test.BaseV - grid.CoordV[j];
  double low, high;  // the u where the test may hold
  if (test.Along) {
    const double rest = test.Limit - dv * dv;
    if (rest < 0) return false;
    const double half = std::sqrt(rest);
    low = test.BaseU - half;
    high = test.BaseU + half;
  } else if (test.AxisV == 0.0) {
    // The distance does not change along the row.
    if (!(std::fabs(test.AxisU * dv) <= test.Limit)) return false;
    low = -std::numeric_limits<double>::infinity();
    high = std::numeric_limits<double>::infinity();
  } else {
    // The projected axis crosses row j at centre. Lines within Limit / |AxisV| of it along u are
    // in reach.
    const double centre = test.BaseU - test.AxisU * dv / test.AxisV;
    const double half = test.Limit / std::fabs(test.AxisV);
    low = centre - half;
    high = centre + half;
  }
  // With the axis in the grid plane, the axial bound cuts off one side of the u range. With AxisU
  // zero it keeps or rejects the whole row.
  if (test.Across) {
    // Axis parameter AxisU (u - BaseU) - AxisV dv, at least AxialLow.
    const double rest = test.AxialLow + test.AxisV * dv;
    if (test.AxisU == 0.0) {
      if (rest > 0) return false;
    } else if (test.AxisU > 0) {
      low = std::max(low, test.BaseU + rest / test.AxisU);
    } else {
      high = std::min(high, test.BaseU + rest / test.AxisU);
    }
  }
  const double from = std::floor(IndexOf(grid, low)) - 1, to = std::ceil(IndexOf(grid, high)) + 1;
  // The negated comparisons also reject a NaN bound.
  if (!(from <= last) || !(to >= first)) return false;
  if (from > first) first = static_cast<int32_t>(from);
  if (to < last) last = static_cast<int32_t>(to);
  return first <= last;
}

std::span<const double> CutColumnInterval(CutContext& cut, CutGridContext& grid,
                                          const ColumnCut& c) {
  // An interval that cannot meet the column yields no pieces without touching it.
  if (!IntervalMeetsColumn(grid, c.I, c.J, c.Cut.Interval, c.Cut.Touching)) return {};
  return CutMetColumnInterval(cut, grid, c);
}

namespace detail {

// Cuts the column in place, recording the removed pieces into cut.RemovedPieces. Running out of
// room reports kNoRoom. Only a changed column is booked, with the pieces it lost.
std::span<const double> CutColumnThroughEdit(CutContext& cut, CutGridContext& grid,
                                             const ColumnCut& c) {
  std::span<double> pieces = cut.RemovedPieces;
  int32_t removed = 0;
  const ColumnEditResult result = EditDexelColumn(
      *grid.Set(), c.J * grid.CountU + c.I, cut.ColumnScratch, [&](DexelColumnEdit& edit) {
        const int32_t before = edit.Count;
        if (!CutColumnRecording(edit, c.Cut, grid.RemovedVolume, pieces, removed))
          return ColumnEditStatus::kNoRoom;
        return removed > 0 || edit.Count != before ? ColumnEditStatus::kChanged
                                                   : ColumnEditStatus::kUnchanged;
      });
  if (result != ColumnEditResult::kChanged) return {};
  return BookColumnCut(grid, c, pieces.first(removed));
}

}  // namespace detail

// Runs the same recording cut on a scratch copy, so the set itself is left as it was. The caller's
// volume takes what the cut records, and the removed pieces are returned.
std::span<const double> ProbeColumnInterval(CutContext& cut, const CutGridContext& grid,
                                            const ColumnCut& c, double& volume) {
  if (!IntervalMeetsColumn(grid, c.I, c.J, c.Cut.Interval, c.Cut.Touching)) return {};
  DexelColumnEdit copy =
      CopyDexelColumnForEdit(*grid.Set(), c.J * grid.CountU + c.I, cut.ColumnScratch);
  int32_t removed = 0;
  if (!CutColumnRecording(copy, c.Cut, volume, cut.RemovedPieces, removed)) return {};
  return std::span<const double>(cut.RemovedPieces).first(removed);
}

}  // namespace vestan::reference
