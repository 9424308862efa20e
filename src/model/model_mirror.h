// A copy of a model's current state for another thread to draw from while
// the model is cut: brought up to date block by block, only the update
// blocks whose change serial moved on copied again.
#pragma once

#include <cstdint>

#include "model/dexel_model.h"

namespace vestan {

// Brings mirror up to the current slot of model: the grid, the placement,
// the block layout and the slot's serials and bounds always; the columns of
// every point of each update block whose change serial differs from the
// mirror's (the whole slot when the layout, the current slot or its content
// changed). The mirror's other slots hold nothing. Each column is copied
// once, however many changed blocks reach it; enough changed blocks are
// copied on the cut's shared threads (LayoutThreads of them, or as many as
// the cutting takes), which must be idle: the run waits in its handshake.
// Returns the blocks copied; the whole slot counts as all of them. An empty
// model empties the mirror.
int32_t MirrorChangedBlocks(const DexelModel& model, DexelModel& mirror);

// The bytes a mirror of the model's current slot holds: what a first copy
// takes. 0 for an empty model.
uint64_t MirrorCopyBytes(const DexelModel& model);

}  // namespace vestan
