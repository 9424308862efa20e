// The copy of a model the views draw from while a run cuts: brought up to
// date block by block, it holds what the model holds wherever a block
// changed, whole after a history push or a new layout.
#include "model/model_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>
#include <vector>

#include "model/model_history.h"
#include "model/box_models.h"
#include "model/stock.h"

namespace vestan {
namespace {

using testing::ColumnAt;
using testing::ExpectSameColumns;
using testing::MakeRandomModel;

// Marks every block whose cells touch grid point p (the blocks on both
// sides of a block boundary) changed, as a cut through p does.
void MarkPointChanged(DexelModel& model, const std::array<int32_t, 3>& p) {
  const int32_t size[3] = {model.BlockCellsX, model.BlockCellsY, model.BlockCellsZ};
  const int32_t last[3] = {model.LastBlockX, model.LastBlockY, model.LastBlockZ};
  const int32_t cells[3] = {model.CountX - 1, model.CountY - 1, model.CountZ - 1};
  std::array<int32_t, 3> low{}, high{};
  for (int a = 0; a < 3; ++a) {
    low[a] = std::min(std::max(p[a] - 1, 0) / size[a], last[a]);
    high[a] = std::min(std::min(p[a], cells[a] - 1) / size[a], last[a]);
  }
  const uint64_t serial = NewBlockChangeSerial();
  for (int32_t z = low[2]; z <= high[2]; ++z)
    for (int32_t y = low[1]; y <= high[1]; ++y)
      for (int32_t x = low[0]; x <= high[0]; ++x)
        model.CurrentBlockChanges()[static_cast<size_t>(x + model.BlocksX * (y + model.BlocksY * z))] =
            serial;
}

// Marks only the block whose upper corners reach grid point p (its columns
// are copied through the corner lines it shares with the next blocks).
void MarkBlockBelowChanged(DexelModel& model, const std::array<int32_t, 3>& p) {
  const int32_t size[3] = {model.BlockCellsX, model.BlockCellsY, model.BlockCellsZ};
  const int32_t last[3] = {model.LastBlockX, model.LastBlockY, model.LastBlockZ};
  int32_t b[3] = {};
  for (int a = 0; a < 3; ++a) b[a] = std::min(std::max(p[a] - 1, 0) / size[a], last[a]);
  model.CurrentBlockChanges()[static_cast<size_t>(b[0] + model.BlocksX * (b[1] + model.BlocksY * b[2]))] =
      NewBlockChangeSerial();
}

void SetColumn(DexelModel& model, int d, int32_t first, int32_t second,
               const std::vector<double>& values) {
  ASSERT_TRUE(SetDexelColumn(model.SetByDirection(d), ColumnAt(model, d, first, second), values,
                             std::vector<uint8_t>(values.size(), 0x21),
                             std::vector<int32_t>(values.size(), 7)));
}

TEST(ModelMirror, HoldsTheModelWhereverABlockChanged) {
  for (const uint32_t seed : {2u, 3u}) {
    DexelModel model;
    MakeRandomModel(model, seed);
    // Blocks of 3 cells: several along every axis, the last one shorter.
    BuildUpdateBlocks(model, 3, 3, 3);
    ASSERT_GT(model.BlocksX, 2);
    DexelModel mirror;
    EXPECT_EQ(MirrorChangedBlocks(model, mirror), model.BlockCount) << "the first copy is whole";
    ExpectSameColumns(model, mirror, "whole");
    EXPECT_EQ(MirrorChangedBlocks(model, mirror), 0) << "nothing changed";

    // A column of each set grows past its slots, one shrinks back into them,
    // one empties; on block boundaries and on the grid's last lines.
    const double z0 = GridLinesOf(model, 2).front();
    std::vector<double> many;
    for (int k = 0; k < 12; ++k) many.push_back(z0 + 0.1 * k);
    SetColumn(model, kDirectionZ, 3, 6, many);
    MarkPointChanged(model, {3, 6, 0});
    SetColumn(model, kDirectionX, model.CountY - 1, model.CountZ - 1, many);
    MarkPointChanged(model, {0, model.CountY - 1, model.CountZ - 1});
    SetColumn(model, kDirectionY, 0, 0, {});
    MarkPointChanged(model, {0, 0, 0});
    EXPECT_GT(MirrorChangedBlocks(model, mirror), 0);
    ExpectSameColumns(model, mirror, "grown");
    SetColumn(model, kDirectionZ, 3, 6, {z0, z0 + 0.5});
    MarkPointChanged(model, {3, 6, 0});
    EXPECT_GT(MirrorChangedBlocks(model, mirror), 0);
    ExpectSameColumns(model, mirror, "shrunk");
    EXPECT_TRUE(std::equal(model.CurrentBlockChanges().begin(), model.CurrentBlockChanges().end(),
                           mirror.CurrentBlockChanges().begin(),
                           mirror.CurrentBlockChanges().end()));

    // A change whose blocks were not marked is not a change to the copy:
    // only the marked blocks are read.
    SetColumn(model, kDirectionZ, 4, 4, {z0, z0 + 0.25});
    EXPECT_EQ(MirrorChangedBlocks(model, mirror), 0);
    EXPECT_NE(testing::Column(mirror, kDirectionZ, 4, 4), (std::vector<double>{z0, z0 + 0.25}));
  }
}

// Copies on several threads share out lines of columns: a column on the
// boundary of blocks copied by different threads, a long column (whose arrays
// are the set's) and a column no changed block reaches must come out as one
// thread leaves them.
TEST(ModelMirror, ManyBlocksCopiedOnSeveralThreadsLeaveWhatOneThreadLeaves) {
  DexelModel model;
  MakeRandomModel(model, 3);
  // Blocks of 2 cells: hundreds, the last along Y and Z shorter.
  BuildUpdateBlocks(model, 2, 2, 2);
  ASSERT_GT(model.BlockCount, 300);
  DexelModel one, several;
  MirrorChangedBlocks(model, one);
  MirrorChangedBlocks(model, several);
  std::mt19937 random(11);
  const double z0 = GridLinesOf(model, 2).front();
  const int32_t counts[3] = {model.CountX, model.CountY, model.CountZ};
  for (const bool unmarked : {false, true, false}) {
    SCOPED_TRACE(unmarked ? "with unmarked changes" : "every change marked");
    std::vector<std::pair<int, std::array<int32_t, 3>>> unmarkedColumns;
    for (int c = 0; c < 40; ++c) {
      const int d = static_cast<int>(random() % 3);
      std::array<int32_t, 3> p{};
      for (int a = 0; a < 3; ++a) p[a] = static_cast<int32_t>(random() % counts[a]);
      std::vector<double> values;
      const int length = std::array{0, 2, 4, 12}[random() % 4];
      for (int k = 0; k < length; ++k) values.push_back(z0 + 0.1 * k);
      // (i, j) for Z, (j, k) for X, (k, i) for Y.
      const int u = d == kDirectionZ ? 0 : d == kDirectionX ? 1 : 2;
      SetColumn(model, d, p[u], p[(u + 1) % 3], values);
      if (unmarked && c % 5 == 0)
        unmarkedColumns.push_back({d, p});
      else if (c % 3 == 0)
        MarkBlockBelowChanged(model, p);
      else
        MarkPointChanged(model, p);
    }
    model.LayoutThreads = 1;
    const int32_t blocks = MirrorChangedBlocks(model, one);
    EXPECT_GT(blocks, 20);
    model.LayoutThreads = 4;
    EXPECT_EQ(MirrorChangedBlocks(model, several), blocks);
    ExpectSameColumns(one, several, "several threads");
    if (!unmarked) ExpectSameColumns(model, several, "model");
    // Settled: nothing more to copy.
    EXPECT_EQ(MirrorChangedBlocks(model, several), 0);
    // What was not marked is copied once it is.
    for (const auto& [d, p] : unmarkedColumns) MarkPointChanged(model, p);
    MirrorChangedBlocks(model, one);
    MirrorChangedBlocks(model, several);
    ExpectSameColumns(model, several, "marked later");
    ExpectSameColumns(model, one, "marked later, one thread");
  }
}

// A first copy of a model whose arrays take several pieces each is made on
// several threads: long and emptied columns and the set figures included, it
// holds what the model holds, as one thread's copy does.
TEST(ModelMirror, AFirstCopyInPiecesOnSeveralThreadsHoldsTheModel) {
  DexelModel model;
  ASSERT_EQ(CreateBoxModel(model, {0, 0, 0, 300, 200, 40}, 1.0), kModelOk);
  ASSERT_GT(model.Slots[0].Z.Values.size() * sizeof(double), size_t{3} << 20);
  std::vector<double> longColumn;
  for (int k = 0; k < 2 * kDexelStride + 2; ++k) longColumn.push_back(0.5 * k);
  SetColumn(model, kDirectionZ, 7, 9, longColumn);
  SetColumn(model, kDirectionX, 3, 5, {});
  SetColumn(model, kDirectionY, 11, 250, {1.0, 2.0, 5.0, 6.5});
  for (const int32_t threads : {1, 4}) {
    model.LayoutThreads = threads;
    DexelModel mirror;
    EXPECT_EQ(MirrorChangedBlocks(model, mirror), model.BlockCount) << threads;
    ExpectSameColumns(model, mirror, threads == 1 ? "one thread" : "several threads");
    for (int d = 0; d < 3; ++d) {
      const DexelSet& from = model.SetByDirection(d);
      const DexelSet& to = mirror.SetByDirection(d);
      EXPECT_EQ(to.Columns, from.Columns) << d;
      EXPECT_EQ(to.LowestValue, from.LowestValue) << d;
      EXPECT_EQ(to.HighestValue, from.HighestValue) << d;
      EXPECT_EQ(to.LongColumns.size(), from.LongColumns.size()) << d;
    }
  }
}

TEST(ModelMirror, IsCopiedWholeForAnotherSlotOrLayoutAndEmptiedWithTheModel) {
  DexelModel model;
  model.SlotCount = 3;
  ASSERT_EQ(CreateBoxModel(model, {0, 0, 0, 12, 10, 8}, 1.0), kModelOk);
  DexelModel mirror;
  MirrorChangedBlocks(model, mirror);
  PushModelHistory(model);
  SetColumn(model, kDirectionZ, 2, 2, {});
  EXPECT_EQ(MirrorChangedBlocks(model, mirror), model.BlockCount);
  EXPECT_EQ(mirror.CurrentSlot, model.CurrentSlot);
  ExpectSameColumns(model, mirror, "pushed");
  BuildUpdateBlocks(model, 2, 2, 2);
  EXPECT_EQ(MirrorChangedBlocks(model, mirror), model.BlockCount);
  EXPECT_EQ(mirror.BlockCount, model.BlockCount);
  FreeDexelModel(model);
  EXPECT_EQ(MirrorChangedBlocks(model, mirror), 0);
  EXPECT_FALSE(mirror.Allocated());
}

}  // namespace
}  // namespace vestan
