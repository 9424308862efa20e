// The tool change of the session, in its order: the tool set-up of the
// model, then the length offset booking and the tool-length vector of the
// NC state, then the shape of an imported STL tool.
#pragma once

#include <cstdint>

#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/offset_memory.h"
#include "nc/tool_length_offset.h"
#include "simulation/run_records.h"

namespace vestan {

// What making a tool current reads and writes: the run's records (the
// current tool, its profile and mesh, the NC state's length compensation,
// the workpiece asked whether it is there), the definitions (the tool
// table, the settings' pitches and tool base point, the machine), the
// offset memory a tool's length is booked into and the display flags the
// change raises.
struct CurrentToolRecords {
  RunRecords& Records;
  Definitions& Defs;
  OffsetMemory& Offsets;
  DisplayListTable& Display;
};

// Makes tool `tool` current at the given pitch (the work model's; 0 when
// only the figure is needed): SetCurrentTool; then, for a defined tool,
// while either length-offset flag is set the length in force follows the
// tool (by the TOOL BASE POINT rule) and, into kIntoMemory (a run's tool
// change), its length offset is booked into the offset memory under its
// number unless the controller file or a person gave that number's values;
// a change made outside a run (kLengthOnly: the tool list, a dialog, a
// table read) books nothing, whatever the program left in force. On a
// machine whose first rotary axis is B with tool-length vectors and length
// compensation on the tool-length vector follows the rotary position, and
// an imported STL tool's shape is read again (turned by the angle head in
// use).
void ApplyToolChange(const CurrentToolRecords& records, int32_t tool, double pitch,
                     LengthBooking into);

// The tool in the spindle set up again at a new pitch (a workpiece made,
// loaded or offset, a new work pitch): no tool change, so the offset memory
// and the length in force stay as they are.
void SetUpToolOnNewGrid(const CurrentToolRecords& records, double pitch);

// After the pitch dialog's OK: with no workpiece the pitch set is the one
// the tool is set up at now; a workpiece keeps its own until it is defined
// again.
void TakePitchSetting(const CurrentToolRecords& records);

}  // namespace vestan
