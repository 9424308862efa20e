/*
 * Builds and maintains the tri-dexel storage. It checks the grid, lays out update blocks and their
 * change serials, allocates the working slot's three column sets, and reads and writes single
 * columns. InitGrids derives the column counts that AllocDexelModel and SelectModelHistorySlot
 * size the sets by, so it runs first. Within a set, a column's count alone decides its form. Up to
 * Stride values sit in the inline slots; a longer column keeps them in a LongColumns entry whose
 * index sits in its first attribute slot. AcquireLong and ReleaseLongEntry move a column between
 * the two forms. RelaidDexelSet and CompactDexelStride relay a set at another stride, and the
 * ranged helpers split array work over threads through ForColumnRanges.
 */
#include "model/dexel_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#include "model/column_ranges.h"
#include "platform/system_memory.h"

namespace vestan {

namespace {

// Rounds up for non-negative a and positive b, e.g. CeilDiv(9, 5) = 1 + 1 = 2 and CeilDiv(10, 5) =
// 2.
int32_t CeilDiv(int32_t a, int32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Fills the low/high block tables of one axis: a grid point on a block
// boundary belongs to the block below it (low) and the block above it (high).
void FillBlockTables(int32_t points, int32_t cells, int32_t blocks, std::vector<int32_t>& low,
                     std::vector<int32_t>& high) {
  // Tables are indexed by grid point, so they have one entry more than the axis has cells.
  low.assign(points, 0);
  high.assign(points, 0);
  for (int32_t g = 0; g < points; ++g) {
    const int32_t q = g / cells;
    if (q == 0) {
      low[g] = high[g] = 0;
    } else if (q == blocks) {
      low[g] = high[g] = blocks - 1;
    } else if (g % cells == 0) {
      low[g] = q - 1;
      high[g] = q;
    } else {
      low[g] = high[g] = q;
    }
  }
}

int32_t LastBlockCells(int32_t cells, int32_t blocks, int32_t size) {
  // A shorter last block takes the remainder, e.g. 9 cells, size 5, 2 blocks: 10 != 9 gives 9 - 5
  // = 4. The product is taken in 64 bits.
  return static_cast<int64_t>(blocks) * size != cells ? cells - (blocks - 1) * size : size;
}

// With whole set, the cell sizes become the point counts, which BuildUpdateBlocks clamps to the
// cell counts, giving one block per axis.
int InitGrids(DexelModel& model, int32_t cellsX, int32_t cellsY, int32_t cellsZ, bool whole) {
  if (!IsUsableGrid(model.CountX, model.CountY, model.CountZ, model.Pitch)) {
    // A CountX of 0 marks the record as holding no model.
    model.CountX = 0;
    return kModelBadGrid;
  }
  // At least one slot, so the block change and slot content tables cover slot 0.
  model.SlotCount = std::max(model.SlotCount, 1);
  model.LastX = model.CountX - 1;
  model.LastY = model.CountY - 1;
  model.LastZ = model.CountZ - 1;
  model.PitchSquared = model.Pitch * model.Pitch;
  model.StrideX = model.StrideY = model.StrideZ = kDexelStride;
  // IsUsableGrid has already checked that these products fit 32 bits.
  model.ColumnsZ = model.CountX * model.CountY;
  model.ColumnsX = model.CountY * model.CountZ;
  model.ColumnsY = model.CountX * model.CountZ;
  if (whole) {
    cellsX = model.CountX;
    cellsY = model.CountY;
    cellsZ = model.CountZ;
  }
  try {
    // Only the assign calls on the block tables allocate here, so a bad_alloc leaves the grid
    // fields derived but CountX zeroed.
    BuildUpdateBlocks(model, cellsX, cellsY, cellsZ);
  } catch (const std::bad_alloc&) {
    // The per-slot handle tables grow with the slot count.
    model.CountX = 0;
    return kModelNoMemory;
  }
  return kModelOk;
}

// Index of the long-column entry of a column that is in long form.
int32_t& LongIndex(DexelSet& set, int32_t column) {
  // Only meaningful while the column's count exceeds Stride; otherwise this slot holds an ordinary
  // attribute.
  return set.Attributes[static_cast<size_t>(column) * set.Stride];
}
int32_t LongIndex(const DexelSet& set, int32_t column) {
  return set.Attributes[static_cast<size_t>(column) * set.Stride];
}

void ReleaseLongEntry(DexelSet& set, int32_t index) {
  // The entry is emptied but not erased, so the indexes of all other long columns stay valid.
  set.LongColumns[index] = LongColumn{};  // give the memory back
  set.FreeLongColumns.push_back(index);
}

LongColumn& AcquireLong(DexelSet& set, int32_t column) {
  int32_t index;
  if (!set.FreeLongColumns.empty()) {
    // Reuses the most recently freed entry first. SetDexelColumn's release-then-acquire therefore
    // hands a lengthened long column its own entry back.
    index = set.FreeLongColumns.back();
    set.FreeLongColumns.pop_back();
  } else {
    index = static_cast<int32_t>(set.LongColumns.size());
    // Growing LongColumns may move its elements, so references to other entries taken before this
    // call are invalidated.
    set.LongColumns.emplace_back();
  }
  // The inline slots of a long column hold nothing but its entry index.
  const size_t base = static_cast<size_t>(column) * set.Stride;
  // Every inline slot of the column is cleared before its first attribute slot takes the entry
  // index.
  std::fill_n(set.Values.begin() + base, set.Stride, 0.0);
  std::fill_n(set.Flags.begin() + base, set.Stride, uint8_t{0});
  std::fill_n(set.Attributes.begin() + base, set.Stride, 0);
  LongIndex(set, column) = index;
  return set.LongColumns[index];
}

// Lays out the set with columns empty columns at the working stride, its
// arrays cleared in ranges on threads threads (ColumnRangeCount). step tells
// which array was being allocated when one fails (0 counts, 1 values, 2
// flags, 3 attributes).
void AllocEmptySet(DexelSet& set, int32_t columns, int& step, int32_t threads) {
  // Starts from a default set, so long columns, the free list, RefusedWrites and the value extent
  // are reset too.
  set = DexelSet{};
  set.Columns = columns;
  const size_t slots = static_cast<size_t>(columns) * set.Stride;
  // step is set before each resize so that a bad_alloc tells the caller which array failed.
  step = 0;
  set.Counts.resize(columns);
  step = 1;
  // DexelArray leaves new plain elements unset, so the ranged fills below are what zeroes them.
  set.Values.resize(slots);
  step = 2;
  set.Flags.resize(slots);
  step = 3;
  set.Attributes.resize(slots);
  const size_t stride = static_cast<size_t>(set.Stride);
  // Each call clears the counts and the Stride-wide slices of columns [first, end); the range
  // number is not needed here.
  ForColumnRanges(columns, threads, [&set, stride](int32_t, int64_t first, int64_t end) {
    const size_t from = static_cast<size_t>(first), to = static_cast<size_t>(end);
    std::fill(set.Counts.begin() + from, set.Counts.begin() + to, 0);
    std::fill(set.Values.begin() + from * stride, set.Values.begin() + to * stride, 0.0);
    std::fill(set.Flags.begin() + from * stride, set.Flags.begin() + to * stride, uint8_t{0});
    std::fill(set.Attributes.begin() + from * stride, set.Attributes.begin() + to * stride, 0);
  });
}

template <typename T>
std::vector<T> ExactCopy(std::span<const T> source, size_t count) {
  // Requires count <= source.size().
  return std::vector<T>(source.begin(), source.begin() + count);
}

template <typename T>
bool CopyOut(std::span<const T> source, std::span<T> out) {
  // A short output is left untouched and reported as false.
  if (out.size() < source.size()) return false;
  std::copy(source.begin(), source.end(), out.begin());
  return true;
}

}  // namespace

DexelSet& DexelModel::SetByDirection(int direction) {
  // Direction 2 selects Z and 1 selects Y; every other value, negative included, selects X.
  return direction == kDirectionZ ? ZSet() : direction == kDirectionY ? YSet() : XSet();
}

const DexelSet& DexelModel::SetByDirection(int direction) const {
  return direction == kDirectionZ ? ZSet() : direction == kDirectionY ? YSet() : XSet();
}

bool IsUsableGrid(int64_t nx, int64_t ny, int64_t nz, double pitch) {
  // A grid of fewer than 2 points per axis has no cells.
  if (nx < 2 || ny < 2 || nz < 2) return false;
  if (!std::isfinite(pitch) || pitch <= 0) return false;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (nx > kMax || ny > kMax || nz > kMax) return false;
  // Each factor is at most 2^31 - 1, so the 64-bit products cannot overflow. The column counts are
  // stored as int32_t.
  return nx * ny <= kMax && ny * nz <= kMax && nx * nz <= kMax;
}

uint64_t DexelModelBytes(int64_t slots, int32_t nx, int32_t ny, int32_t nz) {
  constexpr uint64_t kMaxBytes = std::numeric_limits<uint64_t>::max();
  constexpr uint64_t kSlotBytes = kHistorySlotBytes;
  // 4 bytes for a column's count plus 13 per inline slot (8 value, 1 flag, 4 attribute): 4 + 13 *
  // 8 = 108.
  constexpr uint64_t kColumnBytes = 4 + 13 * kDexelStride;
  const auto count = [](int64_t n) { return static_cast<uint64_t>(std::max<int64_t>(n, 0)); };
  const uint64_t x = count(nx), y = count(ny), z = count(nz);
  // Counts below 2^31: the three products and their sum stay below 2^64.
  const uint64_t columns = x * y + y * z + x * z;
  // Refuses before kSlotBytes + columns * kColumnBytes could pass 2^64.
  if (columns > (kMaxBytes - kSlotBytes) / kColumnBytes) return kMaxBytes;
  const uint64_t perSlot = kSlotBytes + columns * kColumnBytes;
  const uint64_t lines = (x + y + z) * 8;
  // perSlot is at least kSlotBytes, so the division is defined. Example: 100 points per axis give
  // 30000 columns and a perSlot of 174 + 30000 * 108 = 3240174; 2 slots plus 2400 line bytes come
  // to 6482748.
  if (count(slots) > (kMaxBytes - lines) / perSlot) return kMaxBytes;
  return count(slots) * perSlot + lines;
}

uint64_t DexelSetBytes(const DexelSet& set) {
  uint64_t bytes = static_cast<uint64_t>(std::max(set.Columns, 0)) *
                   (4 + 13 * static_cast<uint64_t>(std::max(set.Stride, 0)));
  // Inline columns add 0 through LongColumnBytes, so only columns above the stride add to the
  // base.
  for (const int32_t count : set.Counts) bytes += LongColumnBytes(count, set.Stride);
  return bytes;
}

uint64_t NewBlockChangeSerial() {
  // Not application state: only a source of numbers no block has carried
  // (every reader compares serials for equality only). Each thread takes
  // them from a run of its own: the cut's threads ask at every pose, and
  // one counter they all added to would go from core to core.
  constexpr uint64_t kRun = 1024;
  alignas(64) static std::atomic<uint64_t> last{0};
  // Both start at 0, so a thread's first call fetches. The first run fetched is 1 to 1024, and
  // since next starts at the fetched value plus 1, 0 is never returned.
  thread_local uint64_t next = 0, end = 0;
  if (next == end) {
    // Relaxed order suffices: only the uniqueness of each run matters, not its order against other
    // memory.
    next = last.fetch_add(kRun, std::memory_order_relaxed) + 1;
    end = next + kRun;
  }
  return next++;
}

void MarkAllBlocksChanged(DexelModel& model) {
  const std::span<uint64_t> changes = model.CurrentBlockChanges();
  const uint64_t serial = NewBlockChangeSerial();
  // One serial for every block and for the slot content. When the tables do not cover the current
  // slot the span is empty and only SlotContents can change.
  std::fill(changes.begin(), changes.end(), serial);
  MarkSlotContentReplaced(model, model.CurrentSlot, serial);
}

void MarkSlotContentReplaced(DexelModel& model, int32_t slot, uint64_t serial) {
  // A slot outside the table is ignored.
  if (slot >= 0 && static_cast<size_t>(slot) < model.SlotContents.size())
    model.SlotContents[static_cast<size_t>(slot)] = serial;
}

// Starts from blocks of 5 cells per axis and lets BuildUpdateBlocks grow them.
int InitDexelGrids(DexelModel& model) { return InitGrids(model, 5, 5, 5, false); }

// The zeros are replaced by the point counts inside InitGrids.
int InitDexelGridsWhole(DexelModel& model) { return InitGrids(model, 0, 0, 0, true); }

void BuildUpdateBlocks(DexelModel& model, int32_t cellsX, int32_t cellsY, int32_t cellsZ) {
  const int32_t cx = model.CountX - 1;
  const int32_t cy = model.CountY - 1;
  const int32_t cz = model.CountZ - 1;
  // A size below 1 is raised to 1.
  int32_t sx = std::max(cellsX, 1), sy = std::max(cellsY, 1), sz = std::max(cellsZ, 1);
  int32_t bx, by, bz;
  // The sizes grow together until fewer than kMaxUpdateBlocks blocks remain. Example: 100 cells
  // per axis; size 10 gives 1000 and size 11 still 10 blocks per axis, so it stops at size 12 with
  // 9 blocks a side (729). The loop always ends, since clamped sizes reach one block per axis.
  for (;;) {
    sx = std::min(sx, cx);
    sy = std::min(sy, cy);
    sz = std::min(sz, cz);
    bx = CeilDiv(cx, sx);
    by = CeilDiv(cy, sy);
    bz = CeilDiv(cz, sz);
    // Multiplied in 64 bits so large block counts cannot overflow.
    if (static_cast<int64_t>(bx) * by * bz < kMaxUpdateBlocks) break;
    ++sx;
    ++sy;
    ++sz;
  }
  model.BlocksX = bx;
  model.BlocksY = by;
  model.BlocksZ = bz;
  model.LastBlockX = bx - 1;
  model.LastBlockY = by - 1;
  model.LastBlockZ = bz - 1;
  model.BlockCellsX = sx;
  model.BlockCellsY = sy;
  model.BlockCellsZ = sz;
  model.BlockCount = bx * by * bz;
  // In the 100-cell example, 9 * 12 = 108 gives a last block of 100 - 96 = 4 cells.
  model.LastBlockCellsX = LastBlockCells(cx, bx, sx);
  model.LastBlockCellsY = LastBlockCells(cy, by, sy);
  model.LastBlockCellsZ = LastBlockCells(cz, bz, sz);
  // New blocks: no drawing of any slot stands for them.
  model.BlockLayout = NewBlockChangeSerial();
  model.SlotContents.assign(static_cast<size_t>(std::max(model.SlotCount, 1)), model.BlockLayout);
  // BlockChanges takes a serial of its own, distinct from BlockLayout, the same for every block of
  // every slot.
  model.BlockChanges.assign(
      static_cast<size_t>(std::max(model.SlotCount, 1)) * static_cast<size_t>(model.BlockCount),
      NewBlockChangeSerial());
  // Must follow the size loop: the tables use the final sizes and block counts.
  FillBlockTables(model.CountX, sx, bx, model.BlockLowX, model.BlockHighX);
  FillBlockTables(model.CountY, sy, by, model.BlockLowY, model.BlockHighY);
  FillBlockTables(model.CountZ, sz, bz, model.BlockLowZ, model.BlockHighZ);
}

// Relies on InitGrids having set ColumnsZ, ColumnsX and ColumnsY for the current grid.
int AllocDexelModel(DexelModel& model) {
  if (!IsUsableGrid(model.CountX, model.CountY, model.CountZ, model.Pitch)) {
    model.CountX = 0;
    return kModelBadGrid;
  }
  model.SlotCount = std::max(model.SlotCount, 1);
  model.Slots.clear();
  // The ring restarts at slot 0 whatever it held before.
  model.CurrentSlot = model.HighestSlot = 0;

  int code = 0;
  // Releases the slots and grid lines but keeps the block tables and plain fields from InitGrids.
  const auto fail = [&model](int result) {
    model.Slots.clear();
    model.Slots.shrink_to_fit();
    model.GridX.clear();
    model.GridY.clear();
    model.GridZ.clear();
    return result;
  };
  // Zero-filled arrays of one set; the codes follow counts, values, flags,
  // attributes of the set whose first code is given.
  const auto allocSet = [&code, &model](DexelSet& set, int32_t columns, int firstCode) {
    int step = 0;
    try {
      AllocEmptySet(set, columns, step, model.LayoutThreads);
    } catch (const std::bad_alloc&) {
      code = firstCode - step;
      return false;
    }
    return true;
  };

  try {
    code = -12;
    // New slots are default-built with empty sets, so HoldsState is false for every one of them.
    model.Slots.resize(model.SlotCount);
  } catch (const std::bad_alloc&) {
    return fail(code);
  }
  // Only the working slot: the others take memory when a push reaches them.
  ModelHistorySlot& first = model.Slots.front();
  // Short-circuit evaluation stops at the first failing set, leaving code as allocSet set it.
  if (!allocSet(first.Z, model.ColumnsZ, -1) || !allocSet(first.X, model.ColumnsX, -5) ||
      !allocSet(first.Y, model.ColumnsY, -9))
    return fail(code);
  const auto fillGrid = [](std::vector<double>& grid, int32_t count, double origin, double pitch) {
    grid.resize(count);
    // Point i lies at origin + i * pitch, e.g. origin 10, pitch 0.5 gives 10, 10.5, 11.
    for (int32_t i = 0; i < count; ++i) grid[i] = origin + i * pitch;
  };
  try {
    code = -10001;
    fillGrid(model.GridZ, model.CountZ, model.OriginZ, model.Pitch);
    code = -10002;
    fillGrid(model.GridY, model.CountY, model.OriginY, model.Pitch);
    code = -10003;
    fillGrid(model.GridX, model.CountX, model.OriginX, model.Pitch);
  } catch (const std::bad_alloc&) {
    return fail(code);
  }
  // Slot 0 now holds empty sets at the working stride, so this call only confirms CurrentSlot and
  // relays nothing.
  SelectModelHistorySlot(model);
  return kModelOk;
}

void FreeDexelColumns(DexelSet& set) {
  // Restores the empty extent (lowest above highest). Stride, Columns and RefusedWrites are left
  // as they were.
  set.LowestValue = std::numeric_limits<double>::infinity();
  set.HighestValue = -std::numeric_limits<double>::infinity();
  set.Counts = {};
  set.Values = {};
  set.Flags = {};
  set.Attributes = {};
  set.LongColumns = {};
  set.FreeLongColumns = {};
}

void FreeDexelModel(DexelModel& model) {
  model.Slots = {};
  model.GridX = {};
  model.GridY = {};
  model.GridZ = {};
  model.BlockChanges = {};
  model.SlotContents = {};
  // 0 is a value NewBlockChangeSerial never returns.
  model.BlockLayout = 0;
  model.BlockLowX = {};
  model.BlockHighX = {};
  model.BlockLowY = {};
  model.BlockHighY = {};
  model.BlockLowZ = {};
  model.BlockHighZ = {};
}

void FreeDexelModelInRanges(DexelModel& model) {
  struct Pages {
    void* Data;
    uint64_t Bytes;
  };
  std::vector<Pages> arrays;
  uint64_t total = 0;
  // Records each array's data and byte size; empty arrays are skipped. Long columns and grid lines
  // are not included.
  const auto add = [&](auto& array) {
    const uint64_t bytes = array.size() * sizeof(array[0]);
    if (bytes == 0) return;
    arrays.push_back({array.data(), bytes});
    total += bytes;
  };
  for (ModelHistorySlot& slot : model.Slots)
    for (DexelSet* set : {&slot.Z, &slot.X, &slot.Y}) {
      add(set->Counts);
      add(set->Values);
      add(set->Flags);
      add(set->Attributes);
    }
  // The arrays one after another, split in equal runs of pages.
  constexpr uint64_t kPage = 4096;
  // Whole pages only, so a final part shorter than 4096 bytes is left to FreeDexelModel.
  const int64_t pages = static_cast<int64_t>(total / kPage);
  const int32_t ranges = ColumnRangeCount(model.ColumnsZ, model.LayoutThreads);
  // With one range or fewer, no pages are handed back before the arrays are freed.
  if (ranges > 1)
    ForColumnRanges(pages, ranges, [&arrays](int32_t, int64_t first, int64_t end) {
      const uint64_t from = static_cast<uint64_t>(first) * kPage;
      const uint64_t to = static_cast<uint64_t>(end) * kPage;
      uint64_t at = 0;
      for (const Pages& array : arrays) {
        // Maps the range's byte window onto each array. Example: arrays of 6000 and 10000 bytes
        // and pages [1, 3) give bytes 4096 to 6000 of the first and 0 to 6288 of the second.
        const uint64_t low = std::max(from, at), high = std::min(to, at + array.Bytes);
        if (low < high) ReturnPages(static_cast<char*>(array.Data) + (low - at), high - low);
        at += array.Bytes;
      }
    });
  FreeDexelModel(model);
}

void SelectModelHistorySlot(DexelModel& model) {
  // The working sets are always those of CurrentSlot; keep it inside the ring.
  const int32_t slots = static_cast<int32_t>(model.Slots.size());
  // An out-of-range index, or an empty ring, falls back to slot 0.
  if (model.CurrentSlot < 0 || model.CurrentSlot >= slots) model.CurrentSlot = 0;
  if (slots == 0) return;
  ModelHistorySlot& slot = model.Slots[static_cast<size_t>(model.CurrentSlot)];
  // A slot no push has reached gets empty columns at the working stride; a failed allocation here
  // is not caught.
  if (!slot.HoldsState()) {
    int step = 0;
    AllocEmptySet(slot.Z, model.ColumnsZ, step, model.LayoutThreads);
    AllocEmptySet(slot.X, model.ColumnsX, step, model.LayoutThreads);
    AllocEmptySet(slot.Y, model.ColumnsY, step, model.LayoutThreads);
    return;
  }
  // The cutters work at the working stride.
  for (DexelSet* set : {&slot.Z, &slot.X, &slot.Y})
    if (set->Stride != kDexelStride)
      *set = RelaidDexelSet(*set, kDexelStride, model.LayoutThreads);
}

// Works in two passes over the same column ranges: first each range counts its long columns, then
// each range copies its columns and numbers its entries from its own start. Whether a column is
// long is judged by the new stride, not the old one.
DexelSet RelaidDexelSet(const DexelSet& set, int32_t stride, int32_t threads) {
  DexelSet out;
  // Stride is at least 1 and Columns at least 0, so an odd source still yields a well-formed set.
  out.Stride = std::max(stride, 1);
  out.Columns = std::max(set.Columns, 0);
  out.RefusedWrites = set.RefusedWrites;
  out.LowestValue = set.LowestValue;
  out.HighestValue = set.HighestValue;
  const size_t width = static_cast<size_t>(out.Stride);
  const size_t slots = static_cast<size_t>(out.Columns) * width;
  out.Counts.resize(static_cast<size_t>(out.Columns));
  out.Values.resize(slots);
  out.Flags.resize(slots);
  out.Attributes.resize(slots);
  // The long columns' entries are numbered in column order: each range
  // first counts its own, and numbers them from the ranges' before it.
  const int32_t ranges = ColumnRangeCount(out.Columns, threads);
  std::vector<int32_t> firstEntry(static_cast<size_t>(ranges) + 1, 0);
  ForColumnRanges(out.Columns, threads, [&](int32_t range, int64_t first, int64_t end) {
    int32_t longColumns = 0;
    for (int64_t c = first; c < end; ++c) longColumns += set.Counts[c] > out.Stride ? 1 : 0;
    // Stored one place ahead so the prefix sum gives each range its first entry. Example: 2, 0 and
    // 5 long columns give starts 0, 2, 2 and 7 entries in all.
    firstEntry[static_cast<size_t>(range) + 1] = longColumns;
  });
  for (size_t r = 1; r < firstEntry.size(); ++r) firstEntry[r] += firstEntry[r - 1];
  out.LongColumns.resize(static_cast<size_t>(firstEntry.back()));
  // Uses the same column count and threads as the counting pass, so range r covers the same
  // columns and its numbering matches firstEntry.
  ForColumnRanges(out.Columns, threads, [&](int32_t range, int64_t first, int64_t end) {
    int32_t entry = firstEntry[static_cast<size_t>(range)];
    for (int64_t column = first; column < end; ++column) {
      const int32_t c = static_cast<int32_t>(column);
      const int32_t count = set.Counts[c];
      out.Counts[c] = count;
      const size_t base = static_cast<size_t>(c) * width;
      // Slots past the column's values stay cleared, as in a new set.
      size_t inlineCount = 0;
      if (count > 0) {
        // The source is read at its own stride, so a column may change form between the two sets.
        const std::span<const double> values = DexelColumnValues(set, c);
        const std::span<const uint8_t> flags = DexelColumnFlags(set, c);
        const std::span<const int32_t> attributes = DexelColumnAttributes(set, c);
        if (count > out.Stride) {
          out.LongColumns[entry] = {{values.begin(), values.end()},
                                    {flags.begin(), flags.end()},
                                    {attributes.begin(), attributes.end()}};
        } else {
          std::copy(values.begin(), values.end(), out.Values.begin() + base);
          std::copy(flags.begin(), flags.end(), out.Flags.begin() + base);
          std::copy(attributes.begin(), attributes.end(), out.Attributes.begin() + base);
          inlineCount = static_cast<size_t>(count);
        }
      }
      // For a long column inlineCount stays 0, so all its inline slots are cleared.
      std::fill(out.Values.begin() + base + inlineCount, out.Values.begin() + base + width, 0.0);
      std::fill(out.Flags.begin() + base + inlineCount, out.Flags.begin() + base + width,
                uint8_t{0});
      std::fill(out.Attributes.begin() + base + inlineCount,
                out.Attributes.begin() + base + width, 0);
      // Written after the clearing above, which would otherwise erase the entry index in the first
      // attribute slot.
      if (count > out.Stride) LongIndex(out, c) = entry++;
    }
  });
  return out;
}

// Only columns of 1 to kDexelStride values can change cost with the stride. Empty and longer
// columns land in tally 0, which is never summed.
int32_t CompactDexelStride(const DexelSet& set) {
  // Columns of each count up to the working stride; longer ones have their
  // own arrays whatever the stride.
  // Counted into four tallies by turns: most columns have the same count, and
  // one tally would have each increment wait for the last.
  std::array<std::array<uint64_t, kDexelStride + 1>, 4> tallies{};
  const size_t total = set.Counts.size();
  for (size_t i = 0; i < total; ++i) {
    const int32_t count = set.Counts[i];
    const int32_t kept = count > 0 && count <= kDexelStride ? count : 0;
    ++tallies[i % 4][static_cast<size_t>(kept)];
  }
  std::array<uint64_t, kDexelStride + 1> columnsOf{};
  for (const auto& tally : tallies)
    for (size_t count = 1; count < columnsOf.size(); ++count) columnsOf[count] += tally[count];
  const uint64_t columns = static_cast<uint64_t>(std::max(set.Columns, 0));
  int32_t best = kDexelStride;
  uint64_t bestBytes = std::numeric_limits<uint64_t>::max();
  // Inline slots cost 13 bytes each at every stride; columns longer than the stride add their own
  // arrays. If every column holds 2 values, stride 2 costs 26 bytes a column, while stride 1 costs
  // 13 plus at least 96 in heap blocks. The strict < keeps the smallest stride on a tie.
  for (int32_t stride = 1; stride <= kDexelStride; ++stride) {
    uint64_t bytes = columns * 13 * static_cast<uint64_t>(stride);
    for (int32_t count = stride + 1; count <= kDexelStride; ++count)
      bytes += columnsOf[static_cast<size_t>(count)] * LongColumnBytes(count, stride);
    if (bytes < bestBytes) {
      best = stride;
      bestBytes = bytes;
    }
  }
  return best;
}

namespace detail {

const LongColumn& LongColumnOf(const DexelSet& set, int32_t column) {
  // Requires the column to be in long form.
  return set.LongColumns[LongIndex(set, column)];
}
LongColumn& LongColumnOf(DexelSet& set, int32_t column) {
  return set.LongColumns[LongIndex(set, column)];
}

}  // namespace detail

std::span<uint8_t> DexelColumnFlagsMutable(DexelSet& set, int32_t column) {
  const int32_t count = set.Counts[column];
  // An empty column yields an empty span. An inline column yields only its count slots, not the
  // full stride.
  if (count < 1) return {};
  if (count > set.Stride) return set.LongColumns[LongIndex(set, column)].Flags;
  return std::span<uint8_t>(set.Flags).subspan(static_cast<size_t>(column) * set.Stride, count);
}

bool SetDexelColumn(DexelSet& set, int32_t column, std::span<const double> values,
                    std::span<const uint8_t> flags, std::span<const int32_t> attributes) {
  const size_t newCount = values.size();
  // Short flags or attributes are refused and counted in RefusedWrites just as an overlong write
  // is.
  if (newCount > static_cast<size_t>(kMaxColumnValues) || flags.size() < newCount ||
      attributes.size() < newCount) {
    ++set.RefusedWrites;
    return false;
  }
  const int32_t oldCount = set.Counts[column];
  const int32_t count = static_cast<int32_t>(newCount);
  // Every value, not only the ends: a column is not always in order.
  for (const double value : values) WidenDexelSetExtent(set, value, value);
  // The new data may be a view of this very column (a cutter writing back a
  // shortened column): read it completely before the old storage goes.
  if (count > set.Stride) {
    // Index-by-index copying stays correct even when values is a view of these same arrays.
    if (oldCount == count) {
      // Same length: overwrite the own arrays in place.
      LongColumn& own = set.LongColumns[LongIndex(set, column)];
      for (int32_t i = 0; i < count; ++i) {
        own.Values[i] = values[i];
        own.Flags[i] = flags[i];
        own.Attributes[i] = attributes[i];
      }
    } else {
      // Copies are made first, so the source may be the arrays released on the next line.
      LongColumn fresh{ExactCopy(values, newCount), ExactCopy(flags, newCount),
                       ExactCopy(attributes, newCount)};
      if (oldCount > set.Stride) ReleaseLongEntry(set, LongIndex(set, column));
      AcquireLong(set, column) = std::move(fresh);
    }
  } else {
    // Read before the inline writes, which overwrite the first attribute slot holding the entry
    // index.
    const int32_t oldEntry = oldCount > set.Stride ? LongIndex(set, column) : -1;
    const size_t base = static_cast<size_t>(column) * set.Stride;
    for (int32_t i = 0; i < count; ++i) {
      set.Values[base + i] = values[i];
      set.Flags[base + i] = flags[i];
      set.Attributes[base + i] = attributes[i];
    }
    // Released only after the values were copied out of it. Inline slots beyond the new count keep
    // their old contents.
    if (oldEntry >= 0) ReleaseLongEntry(set, oldEntry);
  }
  set.Counts[column] = count;
  return true;
}

bool SetDexelColumnInSet(DexelModel& model, int direction, int32_t a, int32_t b,
                         std::span<const double> values, std::span<const uint8_t> flags,
                         std::span<const int32_t> attributes) {
  int32_t acrossA, acrossB;  // grid counts of the two indexes
  if (direction == kDirectionZ) {
    acrossA = model.CountX;
    acrossB = model.CountY;
  } else if (direction == kDirectionY) {
    acrossA = model.CountZ;
    acrossB = model.CountX;
  } else {
    acrossA = model.CountY;
    acrossB = model.CountZ;
  }
  if (a < 0 || b < 0 || a >= acrossA || b >= acrossB) return false;
  // The column is acrossA * b + a, e.g. direction Z with nx = 4, a = 1, b = 2 gives column 9.
  return SetDexelColumn(model.SetByDirection(direction), acrossA * b + a, values, flags,
                        attributes);
}

namespace detail {

void CloseDexelColumn(DexelSet& set, int32_t column, int32_t newCount) {
  const int32_t oldCount = set.Counts[column];
  // An inline column needs only its count, since the edit wrote its slots directly.
  if (oldCount > set.Stride) {
    const int32_t entry = LongIndex(set, column);
    LongColumn& own = set.LongColumns[entry];
    if (newCount > set.Stride) {
      // Shortened in its own arrays: drop the tail, keep the arrays.
      own.Values.resize(newCount);
      own.Flags.resize(newCount);
      own.Attributes.resize(newCount);
    } else {
      const size_t base = static_cast<size_t>(column) * set.Stride;
      // Copied before the entry is released; the copy also overwrites the index in the first
      // attribute slot whenever newCount is at least 1.
      std::copy_n(own.Values.begin(), newCount, set.Values.begin() + base);
      std::copy_n(own.Flags.begin(), newCount, set.Flags.begin() + base);
      std::copy_n(own.Attributes.begin(), newCount, set.Attributes.begin() + base);
      ReleaseLongEntry(set, entry);
    }
  }
  set.Counts[column] = newCount;
}

bool RewriteLongColumn(DexelSet& set, int32_t column, std::span<const double> values,
                       std::span<const uint8_t> flags, std::span<const int32_t> attributes) {
  const int32_t oldCount = set.Counts[column];
  const size_t count = values.size();
  if (oldCount <= set.Stride || count <= static_cast<size_t>(set.Stride) ||
      count > static_cast<size_t>(kMaxColumnValues) || flags.size() < count ||
      attributes.size() < count)
    return false;
  // oldCount exceeds Stride, so own.Values is not empty and the minmax result can be dereferenced.
  LongColumn& own = set.LongColumns[LongIndex(set, column)];
  // Beyond the old values a value could widen the set's extent (a column is
  // not always in order).
  const auto [low, high] = std::minmax_element(own.Values.begin(), own.Values.end());
  for (const double value : values)
    if (!(value >= *low && value <= *high)) return false;
  // The copies are built before assignment, so values may view own's old arrays.
  own = LongColumn{ExactCopy(values, count), ExactCopy(flags, count),
                   ExactCopy(attributes, count)};
  set.Counts[column] = static_cast<int32_t>(count);
  return true;
}

}  // namespace detail

DexelColumnEdit CopyDexelColumnForEdit(const DexelSet& set, int32_t column,
                                       ColumnEditScratch& scratch) {
  const int32_t count = std::max(set.Counts[column], 0);
  // Example: count 5 gives room 7; count 9999 gives 10000; count 10000 gives 10000 with no extra
  // room. A negative count is taken as 0, giving room 2.
  const size_t room = std::min(count + 2, std::max(count, kMaxColumnValues));
  scratch.Values.resize(room);
  scratch.Flags.resize(room);
  scratch.Attributes.resize(room);
  // room is at least count, so these copies always succeed.
  CopyOut(DexelColumnValues(set, column), std::span<double>(scratch.Values));
  CopyOut(DexelColumnFlags(set, column), std::span<uint8_t>(scratch.Flags));
  CopyOut(DexelColumnAttributes(set, column), std::span<int32_t>(scratch.Attributes));
  // The spans point into scratch and are valid until scratch is next resized.
  return {scratch.Values, scratch.Flags, scratch.Attributes, count};
}

int32_t GetDexelColumn(const DexelSet& set, int32_t column, std::span<double> outValues,
                       std::span<uint8_t> outFlags, std::span<int32_t> outAttributes) {
  const int32_t count = set.Counts[column];
  // A zero or negative count is returned as it is, with nothing copied.
  if (count < 1) return count;
  const size_t n = count;
  // All outputs are checked before any copy, so a -1 result writes nothing.
  if (outValues.size() < n || outFlags.size() < n || outAttributes.size() < n) return -1;
  CopyOut(DexelColumnValues(set, column), outValues);
  CopyOut(DexelColumnFlags(set, column), outFlags);
  CopyOut(DexelColumnAttributes(set, column), outAttributes);
  return count;
}

int32_t GetDexelColumnValues(const DexelSet& set, int32_t column, std::span<double> outValues) {
  const int32_t count = set.Counts[column];
  if (count < 1) return count;
  // CopyOut checks the length, so a short output writes nothing.
  return CopyOut(DexelColumnValues(set, column), outValues) ? count : -1;
}

int32_t GetDexelColumnValuesAttrs(const DexelSet& set, int32_t column, std::span<double> outValues,
                                  std::span<int32_t> outAttributes) {
  const int32_t count = set.Counts[column];
  if (count < 1) return count;
  const size_t n = count;
  // Both outputs are checked before either copy.
  if (outValues.size() < n || outAttributes.size() < n) return -1;
  CopyOut(DexelColumnValues(set, column), outValues);
  CopyOut(DexelColumnAttributes(set, column), outAttributes);
  return count;
}

int32_t GetDexelColumnValuesFlags(const DexelSet& set, int32_t column, std::span<double> outValues,
                                  std::span<uint8_t> outFlags) {
  const int32_t count = set.Counts[column];
  if (count < 1) return count;
  const size_t n = count;
  // Both outputs are checked before either copy.
  if (outValues.size() < n || outFlags.size() < n) return -1;
  CopyOut(DexelColumnValues(set, column), outValues);
  CopyOut(DexelColumnFlags(set, column), outFlags);
  return count;
}

int32_t GetDexelColumnFlags(const DexelSet& set, int32_t column, std::span<uint8_t> outFlags) {
  const int32_t count = set.Counts[column];
  if (count < 1) return count;
  // A short output yields -1 with nothing written.
  return CopyOut(DexelColumnFlags(set, column), outFlags) ? count : -1;
}

bool PutDexelColumnFlags(DexelSet& set, int32_t column, std::span<const uint8_t> inFlags) {
  // For an empty column the span is empty, so any inFlags is accepted and nothing is written.
  std::span<uint8_t> flags = DexelColumnFlagsMutable(set, column);
  if (inFlags.size() < flags.size()) return false;
  std::copy_n(inFlags.begin(), flags.size(), flags.begin());
  return true;
}

}  // namespace vestan
