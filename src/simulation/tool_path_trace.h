// The tool-tip path of the NC program, traced for the path lists:
// the whole program run from its first block through its own interpreter,
// motion driver and controller memory (never the run's), removing nothing
// and checking nothing, each move stepped the way the run steps it.
#pragma once

#include <array>
#include <cstdint>

#include "definitions/display_list_table.h"
#include "nc/tool_path.h"
#include "simulation/detached_pass.h"

namespace vestan {

// The path of the NC program; with chords every linear move (G00, G01) is
// one chord from its start to its end (arcs and NURBS curves are still
// stepped). The program runs from its first block as a run would start it
// (from the start position, with the tool now in the spindle) on records of
// its own (DetachedNcPass): the run's position, NC state and current tool,
// the controller memory and the display flags are as they were afterwards. A program
// that cannot be opened is reported and traces nothing; an interpreter
// alarm ends the path where the run would end. Progress is shown per move;
// the run control's abort ends the tracing after the current move (what was
// traced stays). Main thread, and only while no run is active: it reads the
// program text and the tool table a run reads.
ToolPath TraceToolPath(const DetachedPassRecords& records, bool chords);

// The paths the path lists draw and the display table's serials of lists 31
// and 32 they were traced at.
struct ToolPathTraces {
  ToolPaths Paths;
  std::array<uint64_t, 2> Serials{~uint64_t{0}, ~uint64_t{0}};
};

// Traces again each path whose list was asked for anew in display since it
// was traced (the path toggled, its colours or points changed), as the list
// is then drawn again from the program as it now is. Main thread, no run
// active.
const ToolPaths& UpdateToolPaths(const DetachedPassRecords& records,
                                 const DisplayListTable& display, ToolPathTraces& traces);

}  // namespace vestan
