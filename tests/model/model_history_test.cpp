#include "model/model_history.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/block_marking.h"
#include "model/column_ranges.h"
#include "model/model_flag_passes.h"
#include "model/stock.h"

namespace vestan {
namespace {

using Values = std::vector<double>;

// count values start, start + 1, ... with flags and attributes derived from them.
void Write(DexelSet& set, int32_t column, int count, double start) {
  Values v;
  std::vector<uint8_t> f;
  std::vector<int32_t> a;
  for (int i = 0; i < count; ++i) {
    v.push_back(start + i);
    f.push_back(static_cast<uint8_t>(start) + i);
    a.push_back(static_cast<int32_t>(start) * 100 + i);
  }
  ASSERT_TRUE(SetDexelColumn(set, column, v, f, a));
}

// The column's first value, or -1 when empty; checks the column's payload too.
double First(const DexelSet& set, int32_t column) {
  const auto v = DexelColumnValues(set, column);
  if (v.empty()) return -1;
  const auto f = DexelColumnFlags(set, column);
  const auto a = DexelColumnAttributes(set, column);
  EXPECT_EQ(f.size(), v.size());
  EXPECT_EQ(a.size(), v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i], v[0] + static_cast<double>(i));
    EXPECT_EQ(f[i], static_cast<uint8_t>(v[0]) + i);
    EXPECT_EQ(a[i], static_cast<int32_t>(v[0]) * 100 + static_cast<int32_t>(i));
  }
  return v[0];
}

std::vector<uint64_t> Serials(const DexelModel& m, int32_t slot) {
  const auto serials = m.SlotBlockChanges(slot);
  return {serials.begin(), serials.end()};
}

// A cut's marking: what it removed from a Z column at (1, 1).
void MarkCut(DexelModel& m) {
  const std::vector<double> removed{1.0, 2.0};
  MarkChangedBlocksZ(m, m.BlockLowX[1], m.BlockHighX[1], m.BlockLowY[1], m.BlockHighY[1], removed);
}

DexelModel BoxWithSlots(int32_t slots) {
  DexelModel m;
  m.SlotCount = slots;
  EXPECT_EQ(CreateBoxModel(m, {0, 0, 0, 4, 4, 4}, 1), kModelOk);
  return m;
}

// Everything a slot holds as content, whatever its layout: per set its
// extent, refusals and every column's count, values, flags and attributes;
// the corners and side flags.
std::string Content(const ModelHistorySlot& slot) {
  std::string out;
  const auto put = [&out](const void* data, size_t bytes) {
    out.append(static_cast<const char*>(data), bytes);
  };
  for (const DexelSet* set : {&slot.Z, &slot.X, &slot.Y}) {
    put(&set->Columns, sizeof set->Columns);
    put(&set->LowestValue, sizeof(double));
    put(&set->HighestValue, sizeof(double));
    put(&set->RefusedWrites, sizeof set->RefusedWrites);
    for (int32_t c = 0; c < set->Columns; ++c) {
      put(&set->Counts[c], sizeof(int32_t));
      const auto v = DexelColumnValues(*set, c);
      const auto f = DexelColumnFlags(*set, c);
      const auto a = DexelColumnAttributes(*set, c);
      put(v.data(), v.size_bytes());
      put(f.data(), f.size_bytes());
      put(a.data(), a.size_bytes());
    }
  }
  put(slot.MaxCorner.data(), sizeof slot.MaxCorner);
  put(slot.MinCorner.data(), sizeof slot.MinCorner);
  put(slot.SideFlags.data(), slot.SideFlags.size());
  return out;
}

// Rewrites a few columns of every set with random even counts up to 14
// (both sides of the working stride), values, flags and attributes.
void Scramble(DexelModel& m, std::mt19937& random) {
  for (DexelSet* set : {&m.ZSet(), &m.XSet(), &m.YSet()}) {
    for (int n = 0; n < 12; ++n) {
      const int32_t column = static_cast<int32_t>(random() % set->Columns);
      const int count = 2 * static_cast<int>(random() % 8);
      Values v;
      std::vector<uint8_t> f;
      std::vector<int32_t> a;
      for (int i = 0; i < count; ++i) {
        v.push_back(0.25 * i + static_cast<double>(random() % 100) / 1000);
        f.push_back(static_cast<uint8_t>(random()));
        a.push_back(static_cast<int32_t>(random()));
      }
      ASSERT_TRUE(SetDexelColumn(*set, column, v, f, a));
    }
  }
  m.MaxCorner()[1] = static_cast<double>(random() % 1000);
  m.SideFlags()[random() % 6] ^= 1;
}

bool WorkingLayout(const ModelHistorySlot& slot) {
  return slot.Z.Stride == kDexelStride && slot.X.Stride == kDexelStride &&
         slot.Y.Stride == kDexelStride;
}

// Slots a push has not reached hold nothing; a kept state holds exactly what
// it held when it was current, in less room; the current slot always has the
// working layout. Pushes wrap the ring and pops walk back through it.
TEST(ModelHistory, KeptStatesAreExactInTheirOwnLayout) {
  std::mt19937 random(61);
  DexelModel m = BoxWithSlots(3);
  ASSERT_EQ(CreateBoxModel(m, {0, 0, 0, 10, 10, 10}, 1), kModelOk);
  EXPECT_TRUE(m.Slots[0].HoldsState());
  EXPECT_FALSE(m.Slots[1].HoldsState());
  EXPECT_FALSE(m.Slots[2].HoldsState());
  std::vector<std::string> states;  // by push: the state each push kept
  std::vector<int32_t> keptIn;
  for (int push = 0; push < 4; ++push) {
    Scramble(m, random);
    const uint64_t working = EstimateModelMemory(m);
    states.push_back(Content(m.Slots[m.CurrentSlot]));
    keptIn.push_back(m.CurrentSlot);
    PushModelHistory(m);
    ASSERT_TRUE(WorkingLayout(m.Slots[m.CurrentSlot])) << push;
    EXPECT_EQ(Content(m.Slots[m.CurrentSlot]), states.back()) << push;
    EXPECT_EQ(Content(m.Slots[keptIn.back()]), states.back()) << push;
    // A stock with a few longer columns is kept at a stride of 2.
    EXPECT_EQ(m.Slots[keptIn.back()].Z.Stride, 2) << push;
    EXPECT_EQ(m.Slots[keptIn.back()].X.Stride, 2) << push;
    if (push == 0) EXPECT_LT(EstimateModelMemory(m) - working, working / 2);
  }
  EXPECT_EQ(m.CurrentSlot, 1);  // 1, 2, 0, 1: the first kept state is gone
  Scramble(m, random);
  const std::string newest = Content(m.Slots[1]);
  // Back through the kept states, newest first, then round to the newest.
  for (const int k : {3, 2}) {
    PopModelHistory(m);
    EXPECT_EQ(m.CurrentSlot, keptIn[k]);
    ASSERT_TRUE(WorkingLayout(m.Slots[m.CurrentSlot])) << k;
    EXPECT_EQ(Content(m.Slots[m.CurrentSlot]), states[k]) << k;
    EXPECT_EQ(m.Slots[1].Z.Stride, 2) << "the state left is kept again";
  }
  PopModelHistory(m);
  EXPECT_EQ(m.CurrentSlot, 1);
  EXPECT_EQ(Content(m.Slots[1]), newest);
  ASSERT_TRUE(WorkingLayout(m.Slots[1]));
  // The state stepped back to works like any other: cut it and push.
  Scramble(m, random);
  const std::string again = Content(m.Slots[1]);
  PushModelHistory(m);
  EXPECT_EQ(Content(m.Slots[1]), again);
  EXPECT_EQ(Content(m.Slots[2]), again);
}

// The kept layout takes the stride with the fewest bytes; any stride keeps a
// column's content exactly.
TEST(ModelHistory, KeptStrideFollowsTheCounts) {
  struct Case {
    const char* name;
    std::vector<int> counts;  // one column each
    int32_t stride;
  };
  const Case cases[] = {
      {"all empty", {0, 0, 0, 0}, 1},
      {"pairs", {2, 2, 2, 0}, 2},
      {"mostly fours", {4, 4, 4, 2}, 4},
      {"pairs and a long column", {2, 2, 2, 2, 2, 2, 2, 2, 2, 12}, 2},
      {"full stride", {8, 8, 8, 8, 6}, 8},
  };
  for (const Case& c : cases) {
    DexelSet set;
    set.Columns = static_cast<int32_t>(c.counts.size());
    set.Counts.assign(set.Columns, 0);
    set.Values.assign(set.Columns * kDexelStride, 0.0);
    set.Flags.assign(set.Columns * kDexelStride, 0);
    set.Attributes.assign(set.Columns * kDexelStride, 0);
    for (int32_t column = 0; column < set.Columns; ++column)
      Write(set, column, c.counts[column], 10.0 * column + 1);
    EXPECT_EQ(CompactDexelStride(set), c.stride) << c.name;
    for (int32_t stride = 1; stride <= kDexelStride; ++stride) {
      const DexelSet relaid = RelaidDexelSet(set, stride);
      EXPECT_EQ(relaid.Stride, stride);
      EXPECT_EQ(relaid.Values.size(), static_cast<size_t>(set.Columns) * stride);
      for (int32_t column = 0; column < set.Columns; ++column) {
        EXPECT_EQ(First(relaid, column), c.counts[column] == 0 ? -1 : 10.0 * column + 1)
            << c.name << " stride " << stride;
        EXPECT_EQ(DexelColumnCount(relaid, column), c.counts[column]);
      }
      EXPECT_EQ(relaid.LowestValue, set.LowestValue);
      EXPECT_EQ(relaid.HighestValue, set.HighestValue);
    }
  }
}

TEST(ModelHistory, PushesWrapAndKeepEveryEarlierStateIntact) {
  DexelModel m = BoxWithSlots(4);
  // Each state has a long column (12 values) and a short one of its own.
  const int32_t kLong = 6, kShort = 7;
  Write(m.ZSet(), kLong, 12, 10);
  Write(m.XSet(), kShort, 4, 10);
  m.MaxCorner() = {10, 10, 10};
  m.SideFlags()[2] = 1;
  MarkCut(m);
  // The block serials of each state as it was left, by slot.
  std::vector<std::vector<uint64_t>> left(4);

  const int32_t expectedSlots[] = {1, 2, 3, 0};
  for (int push = 0; push < 4; ++push) {
    const int32_t from = m.CurrentSlot;
    left[from] = Serials(m, from);
    PushModelHistory(m);
    ASSERT_EQ(m.CurrentSlot, expectedSlots[push]) << "push " << push;
    // The new slot starts as a copy of the previous state...
    EXPECT_EQ(First(m.ZSet(), kLong), 10.0 + 10 * push) << "push " << push;
    EXPECT_EQ(m.MaxCorner(), (Vec3{10.0 + push, 10, 10})) << "push " << push;
    EXPECT_EQ(m.SideFlags()[2], 1) << "push " << push;
    EXPECT_EQ(Serials(m, m.CurrentSlot), left[from]) << "push " << push;
    // ...and then changes on its own: a cut's serials leave the old slot's.
    Write(m.ZSet(), kLong, 12 + push, 20.0 + 10 * push);
    Write(m.XSet(), kShort, 2, 20.0 + 10 * push);
    MarkCut(m);
    m.MaxCorner()[0] += 1;
    EXPECT_NE(Serials(m, m.CurrentSlot), left[from]) << "push " << push;
    EXPECT_EQ(Serials(m, from), left[from]) << "push " << push;
  }
  EXPECT_EQ(m.HighestSlot, 3);
  left[m.CurrentSlot] = Serials(m, m.CurrentSlot);

  // Slot 0 now holds the fourth state; slots 3, 2, 1 the three before it,
  // each with the serials it was left with.
  const double firstValues[] = {40, 30, 20};
  for (double first : firstValues) {
    PopModelHistory(m);
    EXPECT_EQ(First(m.ZSet(), kLong), first) << "slot " << m.CurrentSlot;
    EXPECT_EQ(First(m.XSet(), kShort), first) << "slot " << m.CurrentSlot;
    EXPECT_EQ(Serials(m, m.CurrentSlot), left[m.CurrentSlot]) << "slot " << m.CurrentSlot;
  }
  EXPECT_EQ(m.CurrentSlot, 1);
  PopModelHistory(m);
  PopModelHistory(m);  // from slot 0 back to the highest slot
  EXPECT_EQ(m.CurrentSlot, 3);
  EXPECT_EQ(First(m.ZSet(), kLong), 40);
}

TEST(ModelHistory, PopWalksBackThroughTheSlotsInUse) {
  DexelModel m = BoxWithSlots(3);
  PushModelHistory(m);
  PushModelHistory(m);
  const int32_t visits[] = {1, 0, 2, 1, 0};
  for (int32_t expected : visits) {
    PopModelHistory(m);
    EXPECT_EQ(m.CurrentSlot, expected);
  }
  // A push after pops overwrites the undone state in the slot it moves into.
  Write(m.ZSet(), 0, 2, 50);
  PushModelHistory(m);
  EXPECT_EQ(m.CurrentSlot, 1);
  EXPECT_EQ(First(m.ZSet(), 0), 50);
}

TEST(ModelHistory, OneSlotOrABadSlotCountNeverLeavesTheSlotsThatExist) {
  DexelModel one = BoxWithSlots(1);
  Write(one.ZSet(), 3, 10, 5);
  PushModelHistory(one);
  EXPECT_EQ(one.CurrentSlot, 0);
  EXPECT_EQ(one.HighestSlot, 0);
  EXPECT_EQ(First(one.ZSet(), 3), 5);
  PopModelHistory(one);
  EXPECT_EQ(one.CurrentSlot, 0);

  DexelModel zero = BoxWithSlots(2);
  zero.SlotCount = 0;  // taken as one slot
  PushModelHistory(zero);
  EXPECT_EQ(zero.CurrentSlot, 0);
  zero.SlotCount = 9;  // only two slots exist
  PushModelHistory(zero);
  PushModelHistory(zero);
  EXPECT_EQ(zero.CurrentSlot, 0);
  EXPECT_EQ(zero.HighestSlot, 1);

  DexelModel absent;
  PushModelHistory(absent);
  PopModelHistory(absent);
  EXPECT_EQ(absent.CurrentSlot, 0);
}

TEST(ModelHistory, MemoryEstimateFollowsTheStorageLayout) {
  DexelModel absent;
  EXPECT_EQ(EstimateModelMemory(absent), 0u);

  // 11 x 11 x 11 points, one slot, every column one pair:
  // 120 + 48 + 6 + 33 * 8 + 3 * 121 * (4 + 104).
  DexelModel m = BoxWithSlots(1);
  ASSERT_EQ(CreateBoxModel(m, {0, 0, 0, 10, 10, 10}, 1), kModelOk);
  EXPECT_EQ(EstimateModelMemory(m), 39642u);
  // A long column of 12 values adds its entry (72 bytes) and the allocator's
  // blocks of its arrays: 96, 12 and 48 bytes with an 8-byte header each,
  // rounded up to 16 and at least 32; a second slot its whole layout.
  Write(m.YSet(), 0, 12, 0);
  EXPECT_EQ(EstimateModelMemory(m), 39642u + 72 + 112 + 32 + 64);

  // A second slot takes its bookkeeping only until a push reaches it; then
  // the state kept in slot 0 takes 2 slots a column (every column but the
  // long one holds a pair) and the long column's arrays once more.
  DexelModel two = BoxWithSlots(2);
  ASSERT_EQ(CreateBoxModel(two, {0, 0, 0, 10, 10, 10}, 1), kModelOk);
  Write(two.YSet(), 0, 12, 0);
  EXPECT_EQ(EstimateModelMemory(two), 39642u + 280 + 174);
  PushModelHistory(two);
  EXPECT_EQ(EstimateModelMemory(two), 39642u + 280 + 174 + 3 * 121 * (4 + 26) + 280);
}

// Everything a set stores, padding and the order of its long columns'
// entries included.
std::string Storage(const DexelSet& set) {
  std::string out;
  const auto put = [&out](const void* data, size_t bytes) {
    out.append(static_cast<const char*>(data), bytes);
  };
  put(&set.Stride, sizeof set.Stride);
  put(&set.Columns, sizeof set.Columns);
  put(&set.LowestValue, sizeof(double));
  put(&set.HighestValue, sizeof(double));
  put(&set.RefusedWrites, sizeof set.RefusedWrites);
  put(set.Counts.data(), set.Counts.size() * sizeof(int32_t));
  put(set.Values.data(), set.Values.size() * sizeof(double));
  put(set.Flags.data(), set.Flags.size());
  put(set.Attributes.data(), set.Attributes.size() * sizeof(int32_t));
  for (const LongColumn& own : set.LongColumns) {
    put(own.Values.data(), own.Values.size() * sizeof(double));
    put(own.Flags.data(), own.Flags.size());
    put(own.Attributes.data(), own.Attributes.size() * sizeof(int32_t));
  }
  put(set.FreeLongColumns.data(), set.FreeLongColumns.size() * sizeof(int32_t));
  return out;
}

std::string Storage(const DexelModel& m) {
  std::string out;
  for (const ModelHistorySlot& slot : m.Slots)
    for (const DexelSet* set : {&slot.Z, &slot.X, &slot.Y}) out += Storage(*set);
  return out;
}

// A large model's arrays are laid out, filled, copied for undo, read for
// the material bounds and given back in ranges on several threads: what any
// number of ranges leaves is what one leaves, byte for byte, and the undo
// brings back the state it kept.
TEST(ModelHistory, RangesOnSeveralThreadsLeaveWhatOneLeaves) {
  // The last grid line of every axis lies beyond the box: its columns stay
  // empty. Turned about Z, the bounds come from the turned corners.
  const std::array<double, 6> box{0, 0, 0, 10.5, 9.5, 6.5};
  const auto made = [&box](int32_t threads) {
    DexelModel m;
    m.SlotCount = 3;
    m.LayoutThreads = threads;
    EXPECT_EQ(CreateBoxModel(m, box, 1), kModelOk);
    return m;
  };
  DexelModel one = made(1);
  Vec3 low, high;
  ComputeMaterialBounds(one, low, high);
  EXPECT_EQ(low, (Vec3{0, 0, 0}));
  EXPECT_EQ(high, (Vec3{10.5, 9.5, 6.5}));
  const double turn = 0.5;
  const Placement turned{std::cos(turn), std::sin(turn), 0, -std::sin(turn), std::cos(turn), 0,
                         0, 0, 1, 3, -2, 1};
  {
    DexelModel m = made(7);
    m.Placement = turned;
    FinishModelPlacement(m);
    ComputeMaterialBounds(m, low, high);
    // x = x cos - y sin + 3: least at the corner (0, 9.5), most at (10.5, 0).
    EXPECT_NEAR(low[0], 3 - 9.5 * std::sin(turn), 1e-12);
    EXPECT_NEAR(high[0], 3 + 10.5 * std::cos(turn), 1e-12);
    EXPECT_NEAR(high[2], 7.5, 1e-12);
  }
  std::mt19937 random(61);
  Scramble(one, random);
  const std::string cut = Content(one.Slots[0]);
  PushModelHistory(one);
  Scramble(one, random);
  const std::string pushed = Storage(one);
  PopModelHistory(one);
  EXPECT_EQ(Content(one.Slots[one.CurrentSlot]), cut);
  one.Placement = turned;
  FinishModelPlacement(one);
  Vec3 turnedLow, turnedHigh;
  ComputeMaterialBounds(one, turnedLow, turnedHigh);

  for (const int32_t threads : {2, 3, 7, 0}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    DexelModel m = made(threads);
    EXPECT_EQ(Storage(m), Storage(made(1)));
    std::mt19937 same(61);
    Scramble(m, same);
    PushModelHistory(m);
    Scramble(m, same);
    EXPECT_EQ(Storage(m), pushed);
    PopModelHistory(m);
    EXPECT_EQ(Storage(m), Storage(one));
    m.Placement = one.Placement;
    FinishModelPlacement(m);
    Vec3 l, h;
    ComputeMaterialBounds(m, l, h);
    EXPECT_EQ(l, turnedLow);
    EXPECT_EQ(h, turnedHigh);
    FreeDexelModelInRanges(m);
    EXPECT_FALSE(m.Allocated());
  }
  EXPECT_EQ(ColumnRangeCount(kRangesMinColumns - 1, 0), 1) << "a small model stays on one thread";
  EXPECT_EQ(ColumnRangeCount(5, 7), 5) << "never more ranges than columns";
}

}  // namespace
}  // namespace vestan
