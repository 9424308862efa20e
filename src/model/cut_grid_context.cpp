/*
 * Binds the three per-direction views that cutters use over a dexel model, and keeps them current.
 * Bind stores each axis's counts, grid lines and block tables, or empty views when the model is
 * freed or a table's size disagrees with its count. IsCurrent compares those views by pointer and
 * size with the model's live arrays, so RefreshCutGrid rebinds only after the storage has changed.
 * BindCutGrids and CutGridsBoundTo share the fixed axis orders (1,2,0), (2,0,1) and (0,1,2) for
 * the X, Y and Z contexts.
 */
#include "model/cut_grid_context.h"

#include "model/main_pass_workers.h"

namespace vestan {

namespace {

// Holds references into the model's vectors, so an AxisTables must not outlive the model.
struct AxisTables {
  int32_t count;
  const std::vector<double>& grid;
  const std::vector<int32_t>& blockLow;
  const std::vector<int32_t>& blockHigh;
};

AxisTables TablesOf(const DexelModel& model, int axis) {
  // Any axis other than 0 or 1 falls through to the Z tables.
  switch (axis) {
    case 0:
      return {model.CountX, model.GridX, model.BlockLowX, model.BlockHighX};
    case 1:
      return {model.CountY, model.GridY, model.BlockLowY, model.BlockHighY};
    default:
      return {model.CountZ, model.GridZ, model.BlockLowZ, model.BlockHighZ};
  }
}

bool Usable(const AxisTables& axis) {
  // A negative count is treated as 0 rather than converted to a huge size_t, so it is never
  // usable.
  const size_t count = axis.count > 0 ? static_cast<size_t>(axis.count) : 0;
  return count > 0 && axis.grid.size() == count && axis.blockLow.size() == count &&
         axis.blockHigh.size() == count;
}

void Bind(CutGridContext& grid, DexelModel& model, int axisU, int axisV, int axisW) {
  // The set of direction axisW must hold one column per (u, v) pair; for example, CountU 4 and
  // CountV 3 need 12 columns.
  const AxisTables u = TablesOf(model, axisU), v = TablesOf(model, axisV),
                   w = TablesOf(model, axisW);
  // A freed model keeps its counts but has no arrays: it offers no column.
  const bool usable = model.Allocated() && Usable(u) && Usable(v) && Usable(w) &&
                      model.SetByDirection(axisW).Counts.size() ==
                          static_cast<size_t>(u.count) * static_cast<size_t>(v.count);
  // Axes and pitch are stored even when the binding is unusable, so IsCurrent can compare them
  // later. The counts fall to 0, which makes LastU and LastV −1 and every range empty.
  grid.AxisU = axisU;
  grid.AxisV = axisV;
  grid.AxisW = axisW;
  grid.CountU = usable ? u.count : 0;
  grid.CountV = usable ? v.count : 0;
  grid.LastU = grid.CountU - 1;
  grid.LastV = grid.CountV - 1;
  grid.CountW = usable ? w.count : 0;
  grid.Pitch = model.Pitch;
  grid.CoordU = usable ? std::span<const double>(u.grid) : std::span<const double>();
  grid.CoordV = usable ? std::span<const double>(v.grid) : std::span<const double>();
  grid.CoordW = usable ? std::span<const double>(w.grid) : std::span<const double>();
  // A null set marks a binding that offers no column, while the model pointer is kept so
  // RefreshCutGrid can bind again later.
  grid.BindModel(model, usable ? &model.SetByDirection(axisW) : nullptr);
  grid.BlockLowU = usable ? std::span<const int32_t>(u.blockLow) : std::span<const int32_t>();
  grid.BlockHighU = usable ? std::span<const int32_t>(u.blockHigh) : std::span<const int32_t>();
  grid.BlockLowV = usable ? std::span<const int32_t>(v.blockLow) : std::span<const int32_t>();
  grid.BlockHighV = usable ? std::span<const int32_t>(v.blockHigh) : std::span<const int32_t>();
  grid.Blocks = usable ? ColumnBlocksOf(model, axisW) : ColumnBlocks{};
  // Marks cached under an earlier binding could refer to other blocks.
  grid.MarkCache = {};
}

template <typename T>
bool Same(std::span<const T> view, const std::vector<T>& array) {
  // Compares identity, not contents: a reallocated vector holding equal values still counts as
  // different.
  return view.data() == array.data() && view.size() == array.size();
}

// The binding still views the model's live arrays of its current slot.
bool IsCurrent(const CutGridContext& grid) {
  const DexelModel& model = *grid.Model();
  // A freed model is current only if this binding already has no set.
  if (!model.Allocated()) return grid.Set() == nullptr;
  if (grid.Set() != &model.SetByDirection(grid.AxisW) || grid.Pitch != model.Pitch) return false;
  const AxisTables u = TablesOf(model, grid.AxisU), v = TablesOf(model, grid.AxisV),
                   w = TablesOf(model, grid.AxisW);
  return Same(grid.CoordU, u.grid) && Same(grid.CoordV, v.grid) && Same(grid.CoordW, w.grid) &&
         Same(grid.BlockLowU, u.blockLow) && Same(grid.BlockHighU, u.blockHigh) &&
         Same(grid.BlockLowV, v.blockLow) && Same(grid.BlockHighV, v.blockHigh) &&
         grid.CountU == u.count && grid.CountV == v.count && grid.CountW == w.count;
}

}  // namespace

void RefreshCutGrid(CutGridContext& grid) {
  if (grid.Model() == nullptr) return;
  // A stale binding is rebound, which also replaces Blocks. A current binding with a set takes
  // only Blocks afresh, and one bound to a freed model keeps its empty Blocks.
  if (!IsCurrent(grid))
    Bind(grid, *grid.Model(), grid.AxisU, grid.AxisV, grid.AxisW);
  else if (grid.Set() != nullptr)
    grid.Blocks = ColumnBlocksOf(*grid.Model(), grid.AxisW);
  // Each pass marks with a serial of its own.
  grid.MarkCache = {};
}

bool CutGridsBoundTo(const CutGrids& grids, const DexelModel& model) {
  // Row c gives (AxisU, AxisV, AxisW) of context c, the same orders BindCutGrids uses.
  static constexpr std::array<std::array<int32_t, 3>, 3> kAxes{{{1, 2, 0}, {2, 0, 1}, {0, 1, 2}}};
  for (size_t c = 0; c < grids.size(); ++c) {
    const CutGridContext& grid = grids[c];
    if (grid.Model() != &model || grid.AxisU != kAxes[c][0] || grid.AxisV != kAxes[c][1] ||
        grid.AxisW != kAxes[c][2] || !IsCurrent(grid))
      return false;
    // A set whose columns no longer match its grid would be bound as none.
    if (grid.Set() != nullptr &&
        grid.Set()->Counts.size() !=
            static_cast<size_t>(grid.CountU) * static_cast<size_t>(grid.CountV))
      return false;
  }
  return true;
}

void BindCutGrids(CutGrids& grids, DexelModel& model) {
  Bind(grids[kContextX], model, 1, 2, 0);
  Bind(grids[kContextY], model, 2, 0, 1);
  Bind(grids[kContextZ], model, 0, 1, 2);
}

CutContext::CutContext(CutRecords records)
    : Records(std::move(records)), RemovedPieces(kMaxColumnValues) {}

// Defined here, where MainPassWorkers is complete, so the unique_ptr can destroy it.
CutContext::~CutContext() = default;

}  // namespace vestan
