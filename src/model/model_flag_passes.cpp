/*
 * Runs passes over the per-value flag bytes of a dexel model's Z, X and Y sets: clearing tag or
 * mark bits, keeping a separate snapshot of flags, checking visit tables for unreached segments,
 * and finding the material's world bounds. AllocDexelFlagSnapshot sizes each snapshot layer's
 * fixed-stride blocks. ClearDexelFlagSnapshot must run afterwards, and again whenever column
 * counts change: it zeroes those blocks and builds one array for each column longer than the
 * stride. DexelSnapshotColumn then hands out whichever holds a column. AllocDexelArrays sizes
 * visit tables with a fixed byte count per column, which TestDexelFlags scans.
 */
#include "model/model_flag_passes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "model/column_ranges.h"
#include "model/dexel_axes.h"

namespace vestan {

namespace {

// Applies op to the flag byte of every value of the current slot.
template <typename Op>
void ForEachFlag(DexelModel& model, Op op) {
  // A model without slots has no sets to walk, so every pass below is a no-op on it.
  if (!model.Allocated()) return;
  for (DexelSet* set : {&model.ZSet(), &model.XSet(), &model.YSet()}) {
    for (int32_t c = 0; c < set->Columns; ++c) {
      // Empty columns are skipped, so op only ever sees flags of values that exist.
      if (set->Counts[c] < 1) continue;
      for (uint8_t& flag : DexelColumnFlagsMutable(*set, c)) op(flag);
    }
  }
}

// Tag passes keep these bits (the low-nibble flags such as the mark) and drop everything above
// them.
constexpr uint8_t kLowNibble = 0x0F;

// The layer of direction: 2 Z, 1 Y, anything else X (as the model's sets).
DexelFlagLayer& LayerOf(DexelFlagSnapshot& snapshot, int direction) {
  return direction == kDirectionZ ? snapshot.Z : direction == kDirectionY ? snapshot.Y : snapshot.X;
}

bool LayerFits(const DexelFlagLayer& layer, const DexelSet& set) {
  // A layer sized for another stride or fewer columns is treated as absent by every reader and by
  // ClearLayer.
  return layer.Stride == set.Stride &&
         layer.Bytes.size() >= static_cast<size_t>(set.Columns) * set.Stride;
}

// A long column's block holds the index of its own array.
void PutLongIndex(DexelFlagLayer& layer, int32_t column, int32_t index) {
  // The long column's inline block holds no flags, so its first bytes are reused for the index
  // into Long.
  std::memcpy(&layer.Bytes[static_cast<size_t>(column) * layer.Stride], &index, sizeof index);
}
int32_t LongIndexOf(const DexelFlagLayer& layer, int32_t column) {
  int32_t index;
  std::memcpy(&index, &layer.Bytes[static_cast<size_t>(column) * layer.Stride], sizeof index);
  return index;
}

void ClearLayer(const DexelSet& set, DexelFlagLayer& layer) {
  layer.Long.clear();  // arrays of an earlier clear
  // Long is already empty here, so a mismatched layer leaves no stale long arrays behind.
  if (!LayerFits(layer, set)) return;
  for (int32_t c = 0; c < set.Columns; ++c) {
    const int32_t n = set.Counts[c];
    // Example: with stride 8, a column of 12 values gets a 12-byte array in Long and its block
    // stores that array's index. A column of 5 values only has its first 5 inline bytes zeroed.
    if (n > set.Stride) {
      PutLongIndex(layer, c, static_cast<int32_t>(layer.Long.size()));
      layer.Long.emplace_back(n, uint8_t{0});
    } else if (n >= 1) {
      std::fill_n(layer.Bytes.begin() + static_cast<size_t>(c) * layer.Stride, n, uint8_t{0});
    }
  }
}

// Lowers minOut and raises maxOut by the world image of a model point.
void Include(const DexelModel& model, const Vec3& point, Vec3& minOut, Vec3& maxOut) {
  const Vec3 world = TransformPointAffine(model.Placement, point);
  for (int k = 0; k < 3; ++k) {
    minOut[k] = std::min(minOut[k], world[k]);
    maxOut[k] = std::max(maxOut[k], world[k]);
  }
}

// Whether some segment of a column of the set is unreached in visit.
bool AnyUnreached(const DexelSet& set, int32_t bytes, const std::vector<uint8_t>& visit) {
  // Tables from a failed or empty AllocDexelArrays have 0 bytes per column and never report
  // anything.
  if (bytes < 1) return false;
  for (int32_t c = 0; c < set.Columns; ++c) {
    const int32_t n = set.Counts[c];
    if (n < 1) continue;
    const size_t base = static_cast<size_t>(c) * bytes;
    if (base + bytes > visit.size()) break;  // tables of another grid
    // Values pair up into segments, and only as many as the table has bytes are checked. For
    // example, 5 values with 4 bytes gives 2 segments.
    const int32_t segments = std::min(n / 2, bytes);
    for (int32_t s = 0; s < segments; ++s)
      if (visit[base + s] == 0) return true;
  }
  return false;
}

}  // namespace

void ClearDexelTag(DexelModel& model, int32_t tag) {
  ForEachFlag(model, [tag](uint8_t& flag) {
    // Only flags whose bits above the shift equal tag lose them; other tags stay.
    if ((flag >> kPenTagShift) == tag) flag &= kLowNibble;
  });
}

void ClearAllDexelTags(DexelModel& model) {
  ForEachFlag(model, [](uint8_t& flag) { flag &= kLowNibble; });
}

void ClearDexelMarks(DexelModel& model) {
  ForEachFlag(model, [](uint8_t& flag) { flag &= static_cast<uint8_t>(~kFlagMark); });
}

void SetDexelMarks(DexelModel& model) {
  ForEachFlag(model, [](uint8_t& flag) { flag |= kFlagMark; });
}

int AllocDexelFlagSnapshot(DexelFlagSnapshot& snapshot, const DexelModel& model) {
  // The snapshot is reset first, so an unallocated model still returns 1 with an empty snapshot.
  snapshot = DexelFlagSnapshot{};
  if (!model.Allocated()) return 1;
  const DexelSet* sets[] = {&model.ZSet(), &model.XSet(), &model.YSet()};
  DexelFlagLayer* layers[] = {&snapshot.Z, &snapshot.X, &snapshot.Y};
  for (int i = 0; i < 3; ++i) {
    try {
      layers[i]->Stride = sets[i]->Stride;
      layers[i]->Bytes.assign(static_cast<size_t>(sets[i]->Columns) * sets[i]->Stride, 0);
    } catch (const std::bad_alloc&) {
      snapshot = DexelFlagSnapshot{};
      // The return value tells which layer failed: -1 for Z, -2 for X, -3 for Y. The snapshot is
      // left empty.
      return -1 - i;
    }
  }
  return 1;
}

void ClearDexelFlagSnapshot(const DexelModel& model, DexelFlagSnapshot& snapshot) {
  if (!model.Allocated()) return;
  ClearLayer(model.ZSet(), snapshot.Z);
  ClearLayer(model.XSet(), snapshot.X);
  ClearLayer(model.YSet(), snapshot.Y);
}

void FreeDexelFlagSnapshot(DexelFlagSnapshot& snapshot, const DexelModel&) {
  snapshot = DexelFlagSnapshot{};
}

std::span<uint8_t> DexelSnapshotColumn(DexelFlagSnapshot& snapshot, const DexelModel& model,
                                       int direction, int32_t column) {
  if (!model.Allocated()) return {};
  const DexelSet& set = model.SetByDirection(direction);
  DexelFlagLayer& layer = LayerOf(snapshot, direction);
  // An out-of-range column or an unfitting layer gives an empty span rather than a fault.
  if (column < 0 || column >= set.Columns || !LayerFits(layer, set)) return {};
  const int32_t n = set.Counts[column];
  if (n < 1) return {};
  if (n <= set.Stride)
    return std::span<uint8_t>(layer.Bytes).subspan(static_cast<size_t>(column) * set.Stride, n);
  // Before ClearDexelFlagSnapshot has run, the block reads as index 0 while Long is empty. A
  // column whose count changed no longer matches its array's size. Both cases give an empty span.
  const int32_t index = LongIndexOf(layer, column);
  if (index < 0 || static_cast<size_t>(index) >= layer.Long.size() ||
      layer.Long[index].size() != static_cast<size_t>(n))
    return {};
  return layer.Long[index];
}

void ComputeMaterialBounds(const DexelModel& model, Vec3& minOut, Vec3& maxOut) {
  // The bounds start inverted, so an empty or unallocated model returns min above max.
  minOut = {1e12, 1e12, 1e12};
  maxOut = {-1e12, -1e12, -1e12};
  if (!model.Allocated()) return;
  // Each set's columns in ranges on several threads; the ranges' bounds are
  // then taken in order, which gives what one pass over the columns gives.
  for (const int d : {kDirectionZ, kDirectionX, kDirectionY}) {
    const DexelSet& set = model.SetByDirection(d);
    // The two cross axes follow d cyclically, and a column's point takes its u and v coordinates
    // from their grid lines.
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    const std::vector<double>& gridU = GridLinesOf(model, u);
    const std::vector<double>& gridV = GridLinesOf(model, v);
    const int64_t nu = static_cast<int64_t>(gridU.size());
    const int32_t ranges = ColumnRangeCount(set.Columns, model.LayoutThreads);
    std::vector<std::array<Vec3, 2>> found(static_cast<size_t>(ranges),
                                           {minOut, maxOut});
    ForColumnRanges(set.Columns, model.LayoutThreads,
                    [&](int32_t range, int64_t first, int64_t end) {
                      Vec3& low = found[static_cast<size_t>(range)][0];
                      Vec3& high = found[static_cast<size_t>(range)][1];
                      // The column's grid indexes, stepped along with it.
                      int64_t iu = first % nu, iv = first / nu;
                      // Worked example with nu = 4 and first = 6: iu starts at 2 and iv at 1.
                      // Column 7 has iu 3. At column 8, iu wraps to 0 and the next line raises iv
                      // to 2.
                      for (int64_t c = first; c < end; ++c, iu = iu + 1 == nu ? 0 : iu + 1) {
                        if (iu == 0 && c != first) ++iv;
                        const auto values = DexelColumnValues(set, static_cast<int32_t>(c));
                        if (values.empty()) continue;
                        Vec3 point{};
                        point[u] = gridU[static_cast<size_t>(iu)];
                        point[v] = gridV[static_cast<size_t>(iv)];
                        // Only a column's first and last values are needed, as its extremes along
                        // d.
                        for (const double value : {values.front(), values.back()}) {
                          point[d] = value;
                          Include(model, point, low, high);
                        }
                      }
                    });
    // Ranges that held no values still carry the starting sentinels, so merging them changes
    // nothing.
    for (const std::array<Vec3, 2>& bounds : found)
      for (int k = 0; k < 3; ++k) {
        minOut[k] = std::min(minOut[k], bounds[0][k]);
        maxOut[k] = std::max(maxOut[k], bounds[1][k]);
      }
  }
}

int AllocDexelArrays(const DexelModel& model, int32_t bytesX, int32_t bytesY, int32_t bytesZ,
                     int64_t stackEntries, DexelVisitTables& tables) {
  // Tables are reset first, so every failure return leaves them empty with zero bytes per column.
  tables = DexelVisitTables{};
  if (bytesX < 0 || bytesY < 0 || bytesZ < 0 || stackEntries < 0) return -1;
  try {
    tables.VisitX.assign(static_cast<size_t>(model.ColumnsX) * bytesX, 0);
    tables.VisitY.assign(static_cast<size_t>(model.ColumnsY) * bytesY, 0);
    tables.VisitZ.assign(static_cast<size_t>(model.ColumnsZ) * bytesZ, 0);
    tables.RemainingX.assign(model.ColumnsX, 0);
    tables.RemainingY.assign(model.ColumnsY, 0);
    tables.RemainingZ.assign(model.ColumnsZ, 0);
    tables.Stack.resize(static_cast<size_t>(stackEntries));
  } catch (const std::bad_alloc&) {
    tables = DexelVisitTables{};
    return -1;
  } catch (const std::length_error&) {
    tables = DexelVisitTables{};
    return -1;
  }
  // The byte counts are recorded only on success; TestDexelFlags relies on them to size its scans.
  tables.BytesX = bytesX;
  tables.BytesY = bytesY;
  tables.BytesZ = bytesZ;
  return 1;
}

int TestDexelFlags(const DexelModel& model, const DexelVisitTables& tables) {
  // X, Y and Z are checked in that order, and the first unreached segment found returns 1.
  if (!model.Allocated()) return 0;
  if (AnyUnreached(model.XSet(), tables.BytesX, tables.VisitX)) return 1;
  if (AnyUnreached(model.YSet(), tables.BytesY, tables.VisitY)) return 1;
  if (AnyUnreached(model.ZSet(), tables.BytesZ, tables.VisitZ)) return 1;
  return 0;
}

}  // namespace vestan
