// An NC pass that leaves the records it starts from as they were, for the
// data check and the path drawing: an NC state of its own, started as a run
// would start (the tool in the spindle, its length compensation, where the
// machine stands), over copies of what the program changes (the controller
// memory, the frame of its work offset, the tool table) and tool records of
// its own.
#pragma once

#include <cstdint>

#include "definitions/app_state.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/work_offset_frame.h"
#include "model/current_tool.h"
#include "model/tool_profile.h"
#include "nc/line_reader.h"
#include "nc/nc_context.h"
#include "nc/nc_pass.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "simulation/module_links.h"
#include "simulation/run_records.h"

namespace vestan {

// What a pass that must leave the application's records as they are writes
// in their place: a copy of the controller memory, of the work offset frame
// that follows its offsets and of the tool table (the reset clears its
// no-tool entry, a tool change may raise a cutting length, a plug-in writes
// its tool into it).
struct NcPassCopy {
  ControllerMemory Memory;
  WorkOffsetFrame Frame;
  ToolTable Tools;
};

// The world a detached pass is started from and reads through, and the few
// records it writes: the host (its log, messages and log count), the
// language, the definitions, the controller memory and the work offset
// frame it copies, the program held in memory, the modules that read the
// program or give its tools, the progress it shows, the run control (the
// cutting mode, the shell's abort), and the run's records: where the
// machine stands, the tool in the spindle with its profile and length
// compensation, the workpiece's placement and the tool changer are read; a
// check leaves its alarm in the run's NC state. A read module's start point
// goes to the settings' start position, as a run's does.
struct DetachedPassRecords {
  Host& Shell;
  const AppState& App;
  const Definitions& Defs;
  AxisPosition& StartPosition;
  const ControllerMemory& Memory;
  const WorkOffsetFrame& Frame;
  LoadedNcProgram& Program;
  const ModuleLinks& Modules;
  ProgressState& Progress;
  const RunControl& Control;
  RunRecords& Run;
};

// Its reader has a run control of its own (idle), so that it never takes a
// line the run holds at a stop nor clears the run's one-shot stop, and
// display flags of its own, so that the offsets and tools the program sets
// rebuild no list of the view. Its driver writes no radius-offset alarm.
struct DetachedNcPass {
  explicit DetachedNcPass(const DetachedPassRecords& records);
  DetachedNcPass(const DetachedNcPass&) = delete;
  DetachedNcPass& operator=(const DetachedNcPass&) = delete;

  NcPassCopy Copy;
  NcContext Nc;
  RunControl Control;
  DisplayListTable Flags;
  CurrentTool Tool;
  ToolProfile Profile;
  NcPass Pass;

  // The pass from the program's start: its no-tool entry cleared (unless a
  // plug-in delivered tool 0), the NC state reset, the driver emptied.
  void Reset();
  // Puts the tool into the pass's own tool records as the run's tool change
  // would; no pitch: only its lengths and pen are needed, not its profile.
  void LoadTool(const Definitions& defs, int32_t tool);
};

}  // namespace vestan
