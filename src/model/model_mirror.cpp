#include "model/model_mirror.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "model/column_ranges.h"
#include "platform/thread_pool.h"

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

// A set's columns as lines: column = Outer * CountInner + Inner, the axes
// given as 0 X, 1 Y, 2 Z (the Z set's lines run along Y, the X set's along
// Z, the Y set's along X).
struct SetLines {
  DexelSet ModelHistorySlot::*Set;
  int Outer;
  int Inner;
};
constexpr std::array<SetLines, 3> kSetLines{{{&ModelHistorySlot::X, 2, 1},
                                             {&ModelHistorySlot::Y, 0, 2},
                                             {&ModelHistorySlot::Z, 1, 0}}};

// A block along one axis: its first cell and, one past its last cell, the
// last point of its columns.
struct AxisBlocks {
  int32_t Size = 0;
  int32_t Last = 0;
  int32_t LastSize = 0;
  int32_t Low(int32_t b) const { return b * Size; }
  int32_t High(int32_t b) const { return Low(b) + (b == Last ? LastSize : Size); }
  // The block whose cells hold point p (the last point is the last block's).
  int32_t Of(int32_t p) const { return std::min(p / Size, Last); }
};

AxisBlocks Axis(const DexelModel& m, int a) {
  if (a == 0) return {m.BlockCellsX, m.LastBlockX, m.LastBlockCellsX};
  if (a == 1) return {m.BlockCellsY, m.LastBlockY, m.LastBlockCellsY};
  return {m.BlockCellsZ, m.LastBlockZ, m.LastBlockCellsZ};
}

int32_t BlocksAlong(const DexelModel& m, int a) {
  return a == 0 ? m.BlocksX : a == 1 ? m.BlocksY : m.BlocksZ;
}

int32_t PointsAlong(const DexelModel& m, int a) {
  return a == 0 ? m.CountX : a == 1 ? m.CountY : m.CountZ;
}

// Changed blocks from this many on are copied on several threads: a block of
// the example's stock at pitch 0.2 copies in some 50 us, and opening a run on
// the threads costs about as much, so that two blocks copy as fast either
// way and three already faster on the threads; four leave room for a
// loaded machine.
constexpr int32_t kThreadedMirrorBlocks = 4;

// The columns the changed blocks reach, each once: a set's column lies on the
// lines of the blocks whose cells or upper corners touch it, and blocks that
// differ only along the set's own axis reach the same columns.
class ChangedColumns {
 public:
  ChangedColumns(const DexelModel& m, const std::vector<int32_t>& blocks) : m_(m) {
    for (size_t s = 0; s < kSetLines.size(); ++s) {
      const SetLines& set = kSetLines[s];
      Reach& reach = reach_[s];
      reach.Outer = Axis(m, set.Outer);
      reach.Inner = Axis(m, set.Inner);
      reach.InnerBlocks = BlocksAlong(m, set.Inner);
      reach.Present.assign(
          static_cast<size_t>(BlocksAlong(m, set.Outer)) * static_cast<size_t>(reach.InnerBlocks),
          0);
      for (const int32_t b : blocks) {
        const int32_t index[3] = {b % m.BlocksX, b / m.BlocksX % m.BlocksY,
                                  b / m.BlocksX / m.BlocksY};
        reach.Present[static_cast<size_t>(index[set.Outer]) *
                          static_cast<size_t>(reach.InnerBlocks) +
                      static_cast<size_t>(index[set.Inner])] = 1;
      }
      // The lines some block reaches, in order.
      const int32_t points = PointsAlong(m, set.Outer);
      for (int32_t o = 0; o < points; ++o)
        if (LineReached(reach, o)) lines_.push_back({static_cast<int32_t>(s), o});
    }
  }

  int32_t Lines() const { return static_cast<int32_t>(lines_.size()); }

  // Copies the columns of line k that both hold in their slots; the column
  // of any other goes to later, to be copied once the threads are done (a
  // long column's arrays are the set's, shared by all its columns).
  void CopyLine(int32_t k, DexelModel& r, std::vector<int32_t>& later) const {
    const Line line = lines_[static_cast<size_t>(k)];
    const SetLines& lines = kSetLines[static_cast<size_t>(line.Set)];
    const Reach& reach = reach_[static_cast<size_t>(line.Set)];
    const DexelSet& from = m_.Slots[static_cast<size_t>(m_.CurrentSlot)].*lines.Set;
    DexelSet& to = r.Slots[static_cast<size_t>(r.CurrentSlot)].*lines.Set;
    const int32_t inner = PointsAlong(m_, lines.Inner);
    const int32_t ob = reach.Outer.Of(line.Outer);
    const bool alsoBelow = ob > 0 && line.Outer == reach.Outer.Low(ob);
    // Blocks side by side along the line share their boundary's column.
    int32_t next = 0;
    for (int32_t ib = 0; ib < reach.InnerBlocks; ++ib) {
      if (!Present(reach, ob, ib) && !(alsoBelow && Present(reach, ob - 1, ib))) continue;
      const int32_t first = std::max(next, reach.Inner.Low(ib));
      const int32_t last = std::min(reach.Inner.High(ib), inner - 1);
      for (int32_t i = first; i <= last; ++i) {
        const int32_t column = line.Outer * inner + i;
        if (from.Counts[column] > from.Stride || to.Counts[column] > to.Stride)
          later.push_back(column);
        else
          CopyColumn(from, to, column);
      }
      next = last + 1;
    }
  }

  // Copies the columns CopyLine left for later, of the set of line k.
  void CopyLater(int32_t set, const std::vector<int32_t>& columns, DexelModel& r) const {
    const SetLines& lines = kSetLines[static_cast<size_t>(set)];
    const DexelSet& from = m_.Slots[static_cast<size_t>(m_.CurrentSlot)].*lines.Set;
    DexelSet& to = r.Slots[static_cast<size_t>(r.CurrentSlot)].*lines.Set;
    for (const int32_t column : columns) CopyColumn(from, to, column);
  }

  int32_t SetOfLine(int32_t k) const { return lines_[static_cast<size_t>(k)].Set; }

 private:
  struct Reach {
    AxisBlocks Outer, Inner;
    int32_t InnerBlocks = 0;
    std::vector<uint8_t> Present;  // outer block x inner block
  };
  struct Line {
    int32_t Set;
    int32_t Outer;
  };

  static bool Present(const Reach& reach, int32_t ob, int32_t ib) {
    return reach.Present[static_cast<size_t>(ob) * static_cast<size_t>(reach.InnerBlocks) +
                         static_cast<size_t>(ib)] != 0;
  }
  // Line o lies on its own blocks and, on a boundary, the upper corners of
  // those below it.
  static bool LineReached(const Reach& reach, int32_t o) {
    const int32_t ob = reach.Outer.Of(o);
    const bool alsoBelow = ob > 0 && o == reach.Outer.Low(ob);
    for (int32_t ib = 0; ib < reach.InnerBlocks; ++ib)
      if (Present(reach, ob, ib) || (alsoBelow && Present(reach, ob - 1, ib))) return true;
    return false;
  }

  const DexelModel& m_;
  std::array<Reach, 3> reach_;
  std::vector<Line> lines_;
};

// Copies the changed blocks' columns, split by lines over the threads when
// there are enough blocks to pay for waking them.
void CopyChangedColumns(const DexelModel& m, DexelModel& r, const std::vector<int32_t>& blocks) {
  const ChangedColumns columns(m, blocks);
  const int32_t lines = columns.Lines();
  const int32_t threads =
      m.LayoutThreads > 0 ? m.LayoutThreads : DefaultThreadCount("VESTAN_CUT_THREADS");
  std::shared_ptr<ThreadPool> pool;
  // The cut's own threads: the run waits in its handshake meanwhile.
  if (static_cast<int32_t>(blocks.size()) >= kThreadedMirrorBlocks && lines > 1 && threads > 1)
    pool = ThreadPool::Shared(threads);
  // Each thread's columns left for later, by set.
  std::vector<std::array<std::vector<int32_t>, 3>> later(
      static_cast<size_t>(pool ? pool->Threads() : 1));
  const std::function<void(int32_t, int32_t)> copy = [&](int32_t k, int32_t thread) {
    columns.CopyLine(k, r, later[static_cast<size_t>(thread)][static_cast<size_t>(columns.SetOfLine(k))]);
  };
  // A pool busy with another owner's run leaves the lines to this thread.
  if (!pool || !pool->TryRun(lines, copy, std::min(threads, lines)))
    for (int32_t k = 0; k < lines; ++k) copy(k, 0);
  // Every task has returned: the long columns one at a time.
  for (const std::array<std::vector<int32_t>, 3>& sets : later)
    for (int32_t set = 0; set < 3; ++set)
      columns.CopyLater(set, sets[static_cast<size_t>(set)], r);
}

// Copies one array of a set whole: the copy's elements are left unset,
// then filled by pieces.
template <typename T>
void ArrayPieces(const DexelArray<T>& from, DexelArray<T>& to,
                 std::vector<std::function<void()>>& pieces) {
  constexpr size_t kPieceBytes = size_t{1} << 20;
  to.clear();
  to.resize(from.size());
  const size_t step = std::max<size_t>(1, kPieceBytes / sizeof(T));
  for (size_t first = 0; first < from.size(); first += step) {
    const size_t count = std::min(step, from.size() - first);
    pieces.push_back([&from, &to, first, count] {
      std::copy_n(from.data() + first, count, to.data() + first);
    });
  }
}

// The slot copied whole, its arrays in pieces on the cut's shared threads
// (the run waits in its handshake): the first copy of a large model, which
// one thread takes tens of milliseconds to make (every page of it new).
void CopySlotWhole(const DexelModel& m, const ModelHistorySlot& from, ModelHistorySlot& to) {
  std::vector<std::function<void()>> pieces;
  for (int set = 0; set < 3; ++set) {
    const DexelSet& f = set == 0 ? from.Z : set == 1 ? from.X : from.Y;
    DexelSet& t = set == 0 ? to.Z : set == 1 ? to.X : to.Y;
    t.Stride = f.Stride;
    t.Columns = f.Columns;
    t.LongColumns = f.LongColumns;
    t.FreeLongColumns = f.FreeLongColumns;
    t.RefusedWrites = f.RefusedWrites;
    t.LowestValue = f.LowestValue;
    t.HighestValue = f.HighestValue;
    ArrayPieces(f.Counts, t.Counts, pieces);
    ArrayPieces(f.Values, t.Values, pieces);
    ArrayPieces(f.Flags, t.Flags, pieces);
    ArrayPieces(f.Attributes, t.Attributes, pieces);
  }
  to.MaxCorner = from.MaxCorner;
  to.MinCorner = from.MinCorner;
  to.SideFlags = from.SideFlags;
  const int32_t threads =
      m.LayoutThreads > 0 ? m.LayoutThreads : DefaultThreadCount("VESTAN_CUT_THREADS");
  ForColumnRanges(static_cast<int64_t>(pieces.size()), threads,
                  [&pieces](int32_t, int64_t first, int64_t end) {
                    for (int64_t k = first; k < end; ++k) pieces[static_cast<size_t>(k)]();
                  });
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
    CopySlotWhole(model, from, mirror.Slots[current]);
    mirror.BlockChanges = model.BlockChanges;
    return model.BlockCount;
  }
  ModelHistorySlot& to = mirror.Slots[current];
  to.MaxCorner = from.MaxCorner;
  to.MinCorner = from.MinCorner;
  to.SideFlags = from.SideFlags;
  const std::span<const uint64_t> serials = model.CurrentBlockChanges();
  const std::span<uint64_t> copied = mirror.CurrentBlockChanges();
  std::vector<int32_t> changed;
  for (size_t b = 0; b < serials.size() && b < copied.size(); ++b) {
    if (copied[b] == serials[b]) continue;
    changed.push_back(static_cast<int32_t>(b));
    copied[b] = serials[b];
  }
  if (!changed.empty()) CopyChangedColumns(model, mirror, changed);
  const auto blocks = static_cast<int32_t>(changed.size());
  CopySetFigures(from.X, to.X);
  CopySetFigures(from.Y, to.Y);
  CopySetFigures(from.Z, to.Z);
  return blocks;
}

}  // namespace vestan
