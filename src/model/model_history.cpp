#include "model/model_history.h"

#include <algorithm>

namespace vestan {

namespace {

// Slots of the ring: SlotCount, kept within the slots that exist.
int32_t RingSize(const DexelModel& model) {
  return std::clamp(model.SlotCount, 1, static_cast<int32_t>(model.Slots.size()));
}

// A copy of the slot to keep for undo: each set laid out with the stride
// that takes the least memory for what it holds.
ModelHistorySlot KeptCopy(const ModelHistorySlot& slot, int32_t threads) {
  ModelHistorySlot kept;
  kept.Z = RelaidDexelSet(slot.Z, CompactDexelStride(slot.Z), threads);
  kept.X = RelaidDexelSet(slot.X, CompactDexelStride(slot.X), threads);
  kept.Y = RelaidDexelSet(slot.Y, CompactDexelStride(slot.Y), threads);
  kept.MaxCorner = slot.MaxCorner;
  kept.MinCorner = slot.MinCorner;
  kept.SideFlags = slot.SideFlags;
  return kept;
}

}  // namespace

void PushModelHistory(DexelModel& model) {
  if (!model.Allocated()) return;
  const int32_t ring = RingSize(model);
  const int32_t from = model.CurrentSlot;
  const int32_t to = from + 1 >= ring ? 0 : from + 1;
  model.CurrentSlot = to;
  model.HighestSlot = std::max(model.HighestSlot, to);
  if (to != from) {
    // The copy's blocks are the old slot's: a view shows their drawings
    // until they change.
    const std::span<const uint64_t> source = model.SlotBlockChanges(from);
    const std::span<uint64_t> target = model.SlotBlockChanges(to);
    if (!source.empty() && source.size() == target.size())
      std::copy(source.begin(), source.end(), target.begin());
    MarkSlotContentReplaced(model, to, NewBlockChangeSerial());
    // Whatever the target slot held before (the oldest or an undone state)
    // goes first; the new state then works on in the old one's arrays, and
    // the old state is kept in a copy that takes only what it holds.
    model.Slots[to] = ModelHistorySlot{};
    model.Slots[to] = std::move(model.Slots[from]);
    model.Slots[from] = KeptCopy(model.Slots[to], model.LayoutThreads);
  }
  SelectModelHistorySlot(model);
}

void PopModelHistory(DexelModel& model) {
  if (!model.Allocated()) return;
  const int32_t from = model.CurrentSlot;
  --model.CurrentSlot;
  if (model.CurrentSlot < 0)
    model.CurrentSlot = std::clamp(model.HighestSlot, 0, RingSize(model) - 1);
  // The state left is kept like any other (before the one stepped back to is
  // laid out for work, so that only one slot has the working layout at a time).
  if (model.CurrentSlot != from && from >= 0 && static_cast<size_t>(from) < model.Slots.size())
    model.Slots[static_cast<size_t>(from)] =
        KeptCopy(model.Slots[static_cast<size_t>(from)], model.LayoutThreads);
  SelectModelHistorySlot(model);
}

uint64_t EstimateModelMemory(const DexelModel& model) {
  if (model.CountX == 0 || !model.Allocated()) return 0;
  uint64_t bytes = model.Slots.size() * kHistorySlotBytes +
                   (static_cast<uint64_t>(model.CountX) + model.CountY + model.CountZ) * 8;
  for (const ModelHistorySlot& slot : model.Slots)
    bytes += DexelSetBytes(slot.Z) + DexelSetBytes(slot.X) + DexelSetBytes(slot.Y);
  return bytes;
}

}  // namespace vestan
