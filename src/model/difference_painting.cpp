/*
 * Marks the workpiece's dexel values wherever it differs from the difference model, either
 * directly or widened into spheres of a given radius. PaintModelDifference first refreshes the
 * difference model, then fills a scratch flag layer (one byte per workpiece value) through
 * CompareWithDifference and FindDifferences. It then optionally clears earlier paint and hands the
 * layer to MergePaintLayer or PaintEmphasisRange. Both of those write the real flags through
 * Painted, so mark mode and pen mode share one rule. The layer is read-only after the comparison,
 * so painted spheres never seed further spheres.
 */
#include "model/difference_painting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "model/dexel_axes.h"
#include "model/difference_model.h"

namespace vestan {

namespace {

constexpr uint8_t kLowBits = 0x0F;

// The paint of a value's flag byte: the mark bit, or pen tag pen with the low
// bits kept.
uint8_t Painted(uint8_t flag, const DifferenceSettings& settings) {
  // In pen mode the high bits are replaced and the low four kept, e.g. flag 0x37 with Pen 2 gives
  // 0x07 + 32 = 0x27.
  if (settings.PenColouring != 0)
    return static_cast<uint8_t>((flag & kLowBits) + settings.Pen * 16);
  return flag | kFlagMark;
}

// The pen tag compared against TargetPen when painting or clearing by pen.
int32_t PenOf(uint8_t flag) { return flag >> kPenTagShift; }

// Values of a workpiece column that differ from the facing difference column:
// under Area +1 those no pair holds (ends included), otherwise those strictly
// inside a pair. Both lists ascend, so the pair to test only moves on.
bool FindDifferences(std::span<const double> work, std::span<const double> facing, int32_t area,
                     std::span<uint8_t> out) {
  // Example with facing {1,3,5,8} and work {2,3,4,9}: the outside mode gives {0,0,1,1}, since 3
  // lies on a pair end. The inside mode gives {1,0,0,0}. With an empty facing column, the outside
  // mode flags every value and the inside mode flags none; an unpaired last facing value is
  // ignored.
  const bool outside = area == 1;
  bool any = false;
  size_t p = 0;
  for (size_t v = 0; v < work.size(); ++v) {
    const double w = work[v];
    while (p + 1 < facing.size() && (outside ? facing[p + 1] < w : facing[p + 1] <= w)) p += 2;
    const bool held = p + 1 < facing.size() && (outside ? facing[p] <= w && w <= facing[p + 1]
                                                        : facing[p] < w && w < facing[p + 1]);
    out[v] = outside ? !held : held;
    any = any || out[v] != 0;
  }
  return any;
}

// Step 4 of the painting: one layer byte per workpiece value, written only
// for columns that hold a difference.
void CompareWithDifference(const DexelModel& work, const DexelModel& difference,
                           const std::array<int32_t, 3>& shift, int32_t area,
                           DexelFlagSnapshot& layer, ProgressState& progress) {
  const GridCounts nw = CountsOf(work), nd = CountsOf(difference);
  std::vector<uint8_t> found(kMaxColumnValues);
  for (int d : {kDirectionZ, kDirectionX, kDirectionY}) {
    const DexelSet& set = work.SetByDirection(d);
    const DexelSet& facingSet = difference.SetByDirection(d);
    // The facing column is found by offsetting the workpiece's grid indexes by the reference shift
    // on the two cross axes.
    for (int32_t j = 0; j < nw[OuterAxis(d)]; ++j) {
      for (int32_t i = 0; i < nw[InnerAxis(d)]; ++i) {
        const int32_t column = ColumnOf(nw, d, i, j);
        const auto values = DexelColumnValues(set, column);
        if (values.empty()) continue;
        // A facing column outside the difference model's grid is empty.
        const int32_t fi = i + shift[InnerAxis(d)], fj = j + shift[OuterAxis(d)];
        const bool onGrid = fi >= 0 && fj >= 0 && fi < nd[InnerAxis(d)] && fj < nd[OuterAxis(d)];
        const auto facing = onGrid ? DexelColumnValues(facingSet, ColumnOf(nd, d, fi, fj))
                                   : std::span<const double>{};
        // Columns with no difference are not written, so their layer bytes keep what
        // ClearDexelFlagSnapshot left.
        if (!FindDifferences(values, facing, area, found)) continue;
        const std::span<uint8_t> bytes = DexelSnapshotColumn(layer, work, d, column);
        std::copy_n(found.begin(), std::min(bytes.size(), values.size()), bytes.begin());
      }
      // One progress step per outer row of each direction.
      ProgressRowDone(progress, 1);
    }
  }
}

// The grid indexes of axis within radius of c, kept on the grid.
bool PaintIndexRange(const DexelModel& m, int axis, double c, double radius, int32_t& low,
                     int32_t& high) {
  const std::vector<double>& grid = GridLinesOf(m, axis);
  // The range is widened to whole grid lines and clamped to the grid, so it may hold lines
  // slightly outside the radius; PaintSphere does the exact test. Example: front 0, pitch 1, 11
  // lines, c 2.5, radius 1 gives 1..4. With c -5 it gives 0..-4 and returns false.
  const double a = std::max(std::trunc((c - radius - grid.front()) / m.Pitch), 0.0);
  const double b = std::min(grid.size() - 1.0, std::ceil((c + radius - grid.front()) / m.Pitch));
  // Written as a negation so a NaN bound also rejects the range.
  if (!(a <= b)) return false;
  low = static_cast<int32_t>(a);
  high = static_cast<int32_t>(b);
  return true;
}

}  // namespace

int PaintModelDifference(WorkDocument& document, DifferenceSettings& settings,
                         ProgressState& progress) {
  DexelModel& work = document.Workpiece();
  // Returns 0 without touching anything when either model is missing.
  if (document.BasicModelLoaded == 0 || !document.BasicModel.Allocated() || !work.Allocated())
    return 0;
  if (const int code = UpdateDifferenceModel(work, document.BasicModel, document.DifferenceModel,
                                             settings, progress);
      code != kModelOk)
    return code;
  DexelFlagSnapshot layer;
  // The layer must be freed on every later path; only the allocation failure returns before it
  // exists.
  if (const int code = AllocDexelFlagSnapshot(layer, work); code != 1) return code;
  ClearDexelFlagSnapshot(work, layer);

  const uint64_t rows = static_cast<uint64_t>(work.CountX) + work.CountY + work.CountZ;
  BeginProgress(progress, kProgressGivenTotal, rows, "", 0, "差分反映中", "Painting Difference");
  CompareWithDifference(work, document.DifferenceModel, document.ReferenceShift, settings.Area,
                        layer, progress);
  EndProgress(progress);

  // Earlier paint is cleared after the comparison and before new paint is applied. In pen mode
  // with pen targeting, nothing is cleared.
  if (settings.ClearPrevious == 1) {
    if (settings.PenColouring != 0) {
      if (settings.TargetByPen == 0) ClearDexelTag(work, settings.Pen);
    } else if (settings.TargetByPen != 0) {
      ClearMarksOfPen(work, settings.TargetPen);
    } else {
      ClearDexelMarks(work);
    }
  }
  // A positive width spreads each differing value into a sphere, otherwise only the differing
  // values themselves are painted.
  if (settings.EmphasisWidth > 0)
    PaintEmphasisRange(work, settings.EmphasisWidth, layer, settings, progress);
  else
    MergePaintLayer(work, layer, settings);
  FreeDexelFlagSnapshot(layer, work);
  return kModelOk;
}

void MergePaintLayer(DexelModel& model, DexelFlagSnapshot& layer,
                     const DifferenceSettings& settings) {
  if (!model.Allocated()) return;
  for (int d : {kDirectionZ, kDirectionX, kDirectionY}) {
    DexelSet& set = model.SetByDirection(d);
    for (int32_t c = 0; c < set.Columns; ++c) {
      const std::span<uint8_t> flags = DexelColumnFlagsMutable(set, c);
      if (flags.empty()) continue;
      const std::span<const uint8_t> paint = DexelSnapshotColumn(layer, model, d, c);
      for (size_t v = 0; v < std::min(flags.size(), paint.size()); ++v) {
        if (paint[v] == 0) continue;
        // With pen targeting, only values already carrying TargetPen take the new paint.
        if (settings.TargetByPen != 0 && PenOf(flags[v]) != settings.TargetPen) continue;
        flags[v] = Painted(flags[v], settings);
      }
    }
  }
}

void PaintEmphasisRange(DexelModel& model, double width, DexelFlagSnapshot& layer,
                        const DifferenceSettings& settings, ProgressState& progress) {
  if (!model.Allocated()) return;
  // Progress advances by the inner count once per outer row, so the total is the column count over
  // all three directions.
  const uint64_t total = static_cast<uint64_t>(model.ColumnsZ) + model.ColumnsX +
                         static_cast<uint64_t>(model.ColumnsY);
  BeginProgress(progress, kProgressGivenTotal, total, "", 0, "強調範囲反映中", "Painting emphasis");
  const GridCounts n = CountsOf(model);
  for (int d : {kDirectionZ, kDirectionX, kDirectionY}) {
    const DexelSet& set = model.SetByDirection(d);
    const std::vector<double>& innerGrid = GridLinesOf(model, InnerAxis(d));
    const std::vector<double>& outerGrid = GridLinesOf(model, OuterAxis(d));
    for (int32_t j = 0; j < n[OuterAxis(d)]; ++j) {
      for (int32_t i = 0; i < n[InnerAxis(d)]; ++i) {
        const int32_t column = ColumnOf(n, d, i, j);
        // Painting changes flags only: the values stay where they are.
        const auto values = DexelColumnValues(set, column);
        const std::span<const uint8_t> paint = DexelSnapshotColumn(layer, model, d, column);
        for (size_t v = 0; v < std::min(values.size(), paint.size()); ++v) {
          if (paint[v] == 0) continue;
          // The sphere centre is the value's coordinate along the column direction, plus the
          // column's two grid lines across it.
          Vec3 centre;
          centre[d] = values[v];
          centre[InnerAxis(d)] = innerGrid[i];
          centre[OuterAxis(d)] = outerGrid[j];
          // Spheres change the model's flags, not the layer, so overlapping spheres only repaint
          // and never spread further.
          PaintSphere(model, centre, width, settings);
        }
      }
      ProgressRowDone(progress, n[InnerAxis(d)]);
    }
  }
  EndProgress(progress);
}

void PaintSphere(DexelModel& model, const Vec3& centre, double radius,
                 const DifferenceSettings& settings) {
  if (!model.Allocated()) return;
  std::array<int32_t, 3> low{}, high{};
  for (int axis = 0; axis < 3; ++axis)
    if (!PaintIndexRange(model, axis, centre[axis], radius, low[axis], high[axis])) return;
  const GridCounts n = CountsOf(model);
  // The test compares squared distances. Example: radius 1 and a column 0.6 off on both cross axes
  // leaves 0.28 for along², so values within about 0.53 of the centre are painted.
  const double limit = radius * radius;
  for (int d : {kDirectionZ, kDirectionX, kDirectionY}) {
    DexelSet& set = model.SetByDirection(d);
    const int inner = InnerAxis(d), outer = OuterAxis(d);
    // The two cross terms are added in the order of their axes.
    const int first = std::min(inner, outer), second = std::max(inner, outer);
    for (int32_t j = low[outer]; j <= high[outer]; ++j) {
      for (int32_t i = low[inner]; i <= high[inner]; ++i) {
        const int32_t column = ColumnOf(n, d, i, j);
        const auto values = DexelColumnValues(set, column);
        if (values.empty()) continue;
        std::array<double, 3> across{};
        across[inner] = GridLinesOf(model, inner)[i] - centre[inner];
        across[outer] = GridLinesOf(model, outer)[j] - centre[outer];
        const std::span<uint8_t> flags = DexelColumnFlagsMutable(set, column);
        for (size_t v = 0; v < values.size(); ++v) {
          const double along = values[v] - centre[d];
          if (along * along + across[first] * across[first] + across[second] * across[second] <=
              limit)
            flags[v] = Painted(flags[v], settings);
        }
      }
    }
  }
}

// Only the mark bit is cleared; the pen tag and the other bits stay.
void ClearMarksOfPen(DexelModel& model, int32_t targetPen) {
  if (!model.Allocated()) return;
  for (DexelSet* set : {&model.ZSet(), &model.XSet(), &model.YSet()})
    for (int32_t c = 0; c < set->Columns; ++c)
      for (uint8_t& flag : DexelColumnFlagsMutable(*set, c))
        if (PenOf(flag) == targetPen) flag &= static_cast<uint8_t>(~kFlagMark);
}

}  // namespace vestan
