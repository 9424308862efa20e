// The copy of a model the views draw from while a run cuts: brought up to
// date block by block, it holds what the model holds wherever a block
// changed, whole after a history push or a new layout.
#include "model/model_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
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
