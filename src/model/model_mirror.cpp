#include "model/model_mirror.h"

#include <algorithm>
#include <array>

namespace vestan {

namespace {

// Everything but the slots' columns and the serials of the blocks.
void CopyModelFrame(const DexelModel& m, DexelModel& r) {
  r.Placement = m.Placement;
  r.StrideX = m.StrideX;
  r.StrideY = m.StrideY;
  r.StrideZ = m.StrideZ;
  r.CountX = m.CountX;
  r.CountY = m.CountY;
  r.CountZ = m.CountZ;
  r.Pitch = m.Pitch;
  r.OriginX = m.OriginX;
  r.OriginY = m.OriginY;
  r.OriginZ = m.OriginZ;
  r.ColumnsZ = m.ColumnsZ;
  r.ColumnsX = m.ColumnsX;
  r.ColumnsY = m.ColumnsY;
  r.LastX = m.LastX;
  r.LastY = m.LastY;
  r.LastZ = m.LastZ;
  r.PitchSquared = m.PitchSquared;
  r.RangeLastX = m.RangeLastX;
  r.RangeLastY = m.RangeLastY;
  r.RangeLastZ = m.RangeLastZ;
  r.RangeReserved = m.RangeReserved;
  r.RangeReservedValue = m.RangeReservedValue;
  r.GridZ = m.GridZ;
  r.GridY = m.GridY;
  r.GridX = m.GridX;
  r.InverseMatrix = m.InverseMatrix;
  r.NegTranslation = m.NegTranslation;
  r.Placed = m.Placed;
  r.LayoutThreads = m.LayoutThreads;
  r.SlotCount = m.SlotCount;
  r.CurrentSlot = m.CurrentSlot;
  r.HighestSlot = m.HighestSlot;
  r.BlockLayout = m.BlockLayout;
  r.SlotContents = m.SlotContents;
  r.BlockCount = m.BlockCount;
  r.BlocksX = m.BlocksX;
  r.BlocksY = m.BlocksY;
  r.BlocksZ = m.BlocksZ;
  r.LastBlockX = m.LastBlockX;
  r.LastBlockY = m.LastBlockY;
  r.LastBlockZ = m.LastBlockZ;
  r.BlockCellsX = m.BlockCellsX;
  r.BlockCellsY = m.BlockCellsY;
  r.BlockCellsZ = m.BlockCellsZ;
  r.LastBlockCellsX = m.LastBlockCellsX;
  r.LastBlockCellsY = m.LastBlockCellsY;
  r.LastBlockCellsZ = m.LastBlockCellsZ;
  r.BlockLowX = m.BlockLowX;
  r.BlockHighX = m.BlockHighX;
  r.BlockLowY = m.BlockLowY;
  r.BlockHighY = m.BlockHighY;
  r.BlockLowZ = m.BlockLowZ;
  r.BlockHighZ = m.BlockHighZ;
}

// The set's own figures beside its columns.
void CopySetFigures(const DexelSet& from, DexelSet& to) {
  to.LowestValue = from.LowestValue;
  to.HighestValue = from.HighestValue;
  to.RefusedWrites = from.RefusedWrites;
}

void CopyColumn(const DexelSet& from, DexelSet& to, int32_t column) {
  const int32_t count = from.Counts[column];
  if (count <= from.Stride && to.Counts[column] <= to.Stride && from.Stride == to.Stride) {
    // Both in their slots: the slots as they are.
    const size_t at = static_cast<size_t>(column) * static_cast<size_t>(from.Stride);
    const size_t n = static_cast<size_t>(std::max(count, 0));
    std::copy_n(from.Values.begin() + static_cast<ptrdiff_t>(at), n,
                to.Values.begin() + static_cast<ptrdiff_t>(at));
    std::copy_n(from.Flags.begin() + static_cast<ptrdiff_t>(at), n,
                to.Flags.begin() + static_cast<ptrdiff_t>(at));
    std::copy_n(from.Attributes.begin() + static_cast<ptrdiff_t>(at), n,
                to.Attributes.begin() + static_cast<ptrdiff_t>(at));
    to.Counts[column] = count;
    return;
  }
  SetDexelColumn(to, column, DexelColumnValues(from, column), DexelColumnFlags(from, column),
                 DexelColumnAttributes(from, column));
}

// The cells of block b along each axis, first and last.
void BlockCells(const DexelModel& m, int32_t block, std::array<int32_t, 3>& low,
                std::array<int32_t, 3>& high) {
  const int32_t index[3] = {block % m.BlocksX, block / m.BlocksX % m.BlocksY,
                            block / m.BlocksX / m.BlocksY};
  const int32_t last[3] = {m.LastBlockX, m.LastBlockY, m.LastBlockZ};
  const int32_t size[3] = {m.BlockCellsX, m.BlockCellsY, m.BlockCellsZ};
  const int32_t lastSize[3] = {m.LastBlockCellsX, m.LastBlockCellsY, m.LastBlockCellsZ};
  for (int a = 0; a < 3; ++a) {
    low[a] = index[a] * size[a];
    high[a] = low[a] + (index[a] == last[a] ? lastSize[a] : size[a]) - 1;
  }
}

// The columns through every point of the block's cells, corners included.
void CopyBlockColumns(const DexelModel& m, DexelModel& r, int32_t block) {
  std::array<int32_t, 3> low{}, high{};
  BlockCells(m, block, low, high);
  const int32_t counts[3] = {m.CountX, m.CountY, m.CountZ};
  for (int a = 0; a < 3; ++a) high[a] = std::min(high[a] + 1, counts[a] - 1);
  const ModelHistorySlot& from = m.Slots[static_cast<size_t>(m.CurrentSlot)];
  ModelHistorySlot& to = r.Slots[static_cast<size_t>(r.CurrentSlot)];
  for (int32_t k = low[2]; k <= high[2]; ++k)
    for (int32_t j = low[1]; j <= high[1]; ++j) CopyColumn(from.X, to.X, ColumnIndexX(m, j, k));
  for (int32_t i = low[0]; i <= high[0]; ++i)
    for (int32_t k = low[2]; k <= high[2]; ++k) CopyColumn(from.Y, to.Y, ColumnIndexY(m, k, i));
  for (int32_t j = low[1]; j <= high[1]; ++j)
    for (int32_t i = low[0]; i <= high[0]; ++i) CopyColumn(from.Z, to.Z, ColumnIndexZ(m, i, j));
}

}  // namespace

uint64_t MirrorCopyBytes(const DexelModel& model) {
  if (!model.Allocated() || model.CurrentSlot < 0 ||
      static_cast<size_t>(model.CurrentSlot) >= model.Slots.size())
    return 0;
  const ModelHistorySlot& slot = model.Slots[static_cast<size_t>(model.CurrentSlot)];
  return DexelSetBytes(slot.Z) + DexelSetBytes(slot.X) + DexelSetBytes(slot.Y);
}

int32_t MirrorChangedBlocks(const DexelModel& model, DexelModel& mirror) {
  if (!model.Allocated() || model.CurrentSlot < 0 ||
      static_cast<size_t>(model.CurrentSlot) >= model.Slots.size()) {
    FreeDexelModel(mirror);
    mirror.CountX = 0;
    return 0;
  }
  const size_t current = static_cast<size_t>(model.CurrentSlot);
  const ModelHistorySlot& from = model.Slots[current];
  const bool whole =
      !mirror.Allocated() || mirror.BlockLayout != model.BlockLayout ||
      mirror.CurrentSlot != model.CurrentSlot || mirror.Slots.size() != model.Slots.size() ||
      mirror.SlotContents != model.SlotContents ||
      mirror.BlockChanges.size() != model.BlockChanges.size() ||
      mirror.Slots[current].X.Stride != from.X.Stride ||
      mirror.Slots[current].Y.Stride != from.Y.Stride ||
      mirror.Slots[current].Z.Stride != from.Z.Stride ||
      mirror.Slots[current].X.Columns != from.X.Columns ||
      mirror.Slots[current].Y.Columns != from.Y.Columns ||
      mirror.Slots[current].Z.Columns != from.Z.Columns;
  CopyModelFrame(model, mirror);
  if (whole) {
    // Only the current slot holds columns: no one draws the others from here.
    if (mirror.Slots.size() != model.Slots.size()) mirror.Slots.resize(model.Slots.size());
    for (size_t s = 0; s < mirror.Slots.size(); ++s)
      if (s != current) mirror.Slots[s] = ModelHistorySlot{};
    mirror.Slots[current] = from;
    mirror.BlockChanges = model.BlockChanges;
    return model.BlockCount;
  }
  ModelHistorySlot& to = mirror.Slots[current];
  to.MaxCorner = from.MaxCorner;
  to.MinCorner = from.MinCorner;
  to.SideFlags = from.SideFlags;
  const std::span<const uint64_t> serials = model.CurrentBlockChanges();
  const std::span<uint64_t> copied = mirror.CurrentBlockChanges();
  int32_t blocks = 0;
  for (size_t b = 0; b < serials.size() && b < copied.size(); ++b) {
    if (copied[b] == serials[b]) continue;
    CopyBlockColumns(model, mirror, static_cast<int32_t>(b));
    copied[b] = serials[b];
    ++blocks;
  }
  CopySetFigures(from.X, to.X);
  CopySetFigures(from.Y, to.Y);
  CopySetFigures(from.Z, to.Z);
  return blocks;
}

}  // namespace vestan
