#include "model/model_history.h"

#include <algorithm>

namespace vestan {

namespace {

// Slots of the ring: SlotCount, kept within the slots that exist.
int32_t RingSize(const DexelModel& model) {
  return std::clamp(model.SlotCount, 1, static_cast<int32_t>(model.Slots.size()));
}

// Bytes of the own arrays of the set's columns longer than its stride.
uint64_t LongColumnsBytes(const DexelSet& set) {
  uint64_t bytes = 0;
  for (int32_t count : set.Counts) bytes += LongColumnBytes(count, set.Stride);
  return bytes;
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
    // A copy of the slot is a deep copy: the sets own their long columns, and
    // whatever the target slot held before (the oldest or an undone state) goes.
    model.Slots[to] = model.Slots[from];
    model.UndoSteps = std::min(model.UndoSteps + 1, ring - 1);
  }
  SelectModelHistorySlot(model);
}

void PopModelHistory(DexelModel& model) {
  if (!model.Allocated()) return;
  --model.CurrentSlot;
  model.UndoSteps = std::max(model.UndoSteps - 1, 0);
  if (model.CurrentSlot < 0)
    model.CurrentSlot = std::clamp(model.HighestSlot, 0, RingSize(model) - 1);
  SelectModelHistorySlot(model);
}

uint64_t EstimateModelMemory(const DexelModel& model) {
  if (model.CountX == 0 || !model.Allocated()) return 0;
  uint64_t bytes = DexelModelBytes(model.Slots.size(), model.CountX, model.CountY, model.CountZ);
  for (const ModelHistorySlot& slot : model.Slots)
    bytes += LongColumnsBytes(slot.Z) + LongColumnsBytes(slot.X) + LongColumnsBytes(slot.Y);
  return bytes;
}

}  // namespace vestan
