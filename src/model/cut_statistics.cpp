/*
 * Measures a cut as a signed, weighted volume per direction. It compares each column's material
 * length, the sum of its interval widths, with a saved length taken from the previous history slot
 * or from a CutBaseline snapshot taken before the cut. AmountAgainst does the comparison for one
 * set over column ranges and sums the results in column order. ComputeCutAmountStats chooses the
 * comparison source and reports the direction with the most changed columns.
 */
#include "model/cut_statistics.h"

#include <algorithm>
#include <vector>

#include "model/column_ranges.h"

namespace vestan {

namespace {

double MaterialLength(const DexelSet& set, int32_t column) {
  const auto v = DexelColumnValues(set, column);
  double length = 0;
  // Values are read as (start, end) pairs, and a trailing unpaired value is ignored; for example,
  // {1, 3, 5, 6, 9} gives 2 + 1 = 3.
  for (size_t i = 0; i + 1 < v.size(); i += 2) length += v[i + 1] - v[i];
  return length;
}

struct DirectionAmount {
  int32_t changed = 0;
  double amount = 0;
};

// ComputeCutAmount with the saved columns' lengths given by before(column),
// savedColumns of them. The columns are compared in ranges on threads
// threads (as for ColumnRangeCount); each range keeps its changed columns'
// shares in column order, and these are then added in that order, which
// gives what one pass over the columns gives.
template <typename Before>
void AmountAgainst(Before&& before, int64_t savedColumns, const DexelSet& current,
                   int32_t rowLength, int32_t rowCount, double cellArea, int32_t threads,
                   int32_t& changedColumns, double& amount) {
  changedColumns = 0;
  amount = 0;
  // An empty grid leaves both outputs at zero.
  if (rowCount < 1 || rowLength < 1) return;
  // Only whole rows present in both sets are compared. With 10 saved columns, 12 current ones and
  // rowLength 4, rows = min(rowCount, 10/4) = 2, so 8 columns are compared.
  const int64_t columns = std::min<int64_t>(savedColumns, current.Columns);
  const int32_t rows = static_cast<int32_t>(std::min<int64_t>(rowCount, columns / rowLength));
  const int64_t compared = int64_t{rows} * rowLength;
  std::vector<std::vector<double>> shares(
      static_cast<size_t>(ColumnRangeCount(std::max<int64_t>(compared, 1), threads)));
  ForColumnRanges(compared, threads, [&](int32_t range, int64_t first, int64_t end) {
    // Each range writes only to its own vector, so the ranges share no written state.
    std::vector<double>& found = shares[static_cast<size_t>(range)];
    for (int64_t c = first; c < end; ++c) {
      const int32_t column = static_cast<int32_t>(c);
      const int32_t row = column / rowLength, position = column % rowLength;
      const double after = MaterialLength(current, column);
      const double was = before(column);
      // A NaN length never compares equal, so its column counts as changed.
      if (after == was) continue;
      // For example, with cellArea 1, rowCount 3 and rowLength 4, column 0 (row 0, position 0)
      // weighs 0.25, column 4 (row 1, position 0) weighs 0.5 and column 5 (row 1, position 1)
      // weighs 1.
      const double rowWeight = (row == 0 || row == rowCount - 1) ? cellArea / 2 : cellArea;
      const bool edge = position == 0 || position == rowLength - 1;
      found.push_back((after - was) * (edge ? rowWeight / 2 : rowWeight));
    }
  });
  for (const std::vector<double>& found : shares) {
    // Only changed columns stored a share, so each vector's size is that range's changed-column
    // count.
    changedColumns += static_cast<int32_t>(found.size());
    for (const double share : found) amount += share;
  }
}

}  // namespace

void ComputeCutAmount(const DexelSet& saved, const DexelSet& current, int32_t rowLength,
                      int32_t rowCount, double cellArea, int32_t& changedColumns, double& amount) {
  AmountAgainst([&saved](int32_t column) { return MaterialLength(saved, column); }, saved.Columns,
                current, rowLength, rowCount, cellArea, 0, changedColumns, amount);
}

void TakeCutBaseline(const DexelModel& model, CutBaseline& baseline) {
  // Resetting first means an absent model leaves Layout 0, which CutBaselineFits rejects.
  baseline = CutBaseline{};
  if (model.CountX == 0 || !model.Allocated()) return;
  for (int axis = 0; axis < 3; ++axis) {
    const DexelSet& set = model.SetByDirection(axis);
    std::vector<double>& lengths = baseline.Lengths[static_cast<size_t>(axis)];
    // A negative column count gives an empty table.
    lengths.resize(static_cast<size_t>(std::max(set.Columns, 0)));
    for (int32_t column = 0; column < set.Columns; ++column)
      lengths[static_cast<size_t>(column)] = MaterialLength(set, column);
  }
  baseline.Layout = model.BlockLayout;
  baseline.Slot = model.CurrentSlot;
  // A slot outside SlotContents records content 0; a negative slot converts to a huge index and
  // lands here too.
  baseline.Content = static_cast<size_t>(model.CurrentSlot) < model.SlotContents.size()
                         ? model.SlotContents[static_cast<size_t>(model.CurrentSlot)]
                         : 0;
}

bool CutBaselineFits(const DexelModel& model, const CutBaseline& baseline) {
  // A baseline fits only with the same layout, slot and content serial, and with lengths sized to
  // each set's current column count.
  if (baseline.Layout == 0 || baseline.Layout != model.BlockLayout ||
      baseline.Slot != model.CurrentSlot ||
      static_cast<size_t>(model.CurrentSlot) >= model.SlotContents.size() ||
      model.SlotContents[static_cast<size_t>(model.CurrentSlot)] != baseline.Content)
    return false;
  for (int axis = 0; axis < 3; ++axis)
    if (baseline.Lengths[static_cast<size_t>(axis)].size() !=
        static_cast<size_t>(std::max(model.SetByDirection(axis).Columns, 0)))
      return false;
  return true;
}

double ComputeCutAmountStats(const DexelModel& model, const CutBaseline* baseline) {
  if (model.CountX == 0 || !model.Allocated()) return 0;
  const double area = model.PitchSquared;
  DirectionAmount x, y, z;
  // A fitting baseline takes precedence; otherwise the previous history slot is the reference.
  if (baseline != nullptr && CutBaselineFits(model, *baseline)) {
    const auto against = [&](int axis, const DexelSet& current, int32_t rowLength,
                             int32_t rowCount, DirectionAmount& d) {
      const std::vector<double>& lengths = baseline->Lengths[static_cast<size_t>(axis)];
      // The saved column count is the baseline's size, so columns added to the set since then are
      // never read from the baseline.
      AmountAgainst([&lengths](int32_t column) { return lengths[static_cast<size_t>(column)]; },
                    static_cast<int64_t>(lengths.size()), current, rowLength, rowCount, area,
                    model.LayoutThreads, d.changed, d.amount);
    };
    // X columns come in CountZ rows of CountY, Y columns in CountX rows of CountZ, and Z columns
    // in CountY rows of CountX.
    against(0, model.XSet(), model.CountY, model.CountZ, x);
    against(1, model.YSet(), model.CountZ, model.CountX, y);
    against(2, model.ZSet(), model.CountX, model.CountY, z);
  } else {
    int32_t saved = model.CurrentSlot - 1;
    // Current slot 0 wraps to the highest used slot; for example, current 0 with HighestSlot 3
    // compares against slot 3.
    if (saved < 0) saved = model.HighestSlot;
    // With no saved slot in range, the amount is 0.
    if (saved < 0 || saved >= static_cast<int32_t>(model.Slots.size())) return 0;
    const ModelHistorySlot& before = model.Slots[saved];
    const auto against = [&](const DexelSet& was, const DexelSet& current, int32_t rowLength,
                             int32_t rowCount, DirectionAmount& d) {
      AmountAgainst([&was](int32_t column) { return MaterialLength(was, column); }, was.Columns,
                    current, rowLength, rowCount, area, model.LayoutThreads, d.changed, d.amount);
    };
    against(before.X, model.XSet(), model.CountY, model.CountZ, x);
    against(before.Y, model.YSet(), model.CountZ, model.CountX, y);
    against(before.Z, model.ZSet(), model.CountX, model.CountY, z);
  }
  // On ties Z beats both and X beats Y; for example, changed counts x 5, y 5 and z 4 return
  // x.amount.
  if (z.changed >= x.changed && z.changed >= y.changed) return z.amount;
  if (x.changed >= y.changed) return x.amount;
  return y.amount;
}

}  // namespace vestan
