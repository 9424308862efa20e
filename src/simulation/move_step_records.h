// What a pass's per-step work reads and writes: one bundle of references,
// made once per pass (MoveStepRecordsOf), that the move's steps, the
// coordinate-state blocks and the steps cut together take with the move's
// record in place of the whole session.
#pragma once

#include "definitions/definitions.h"
#include "definitions/imported_tool_mesh.h"
#include "machine/part_models.h"
#include "model/current_tool.h"
#include "model/run_state.h"
#include "model/tool_profile.h"
#include "model/work_document.h"
#include "nc/nc_context.h"
#include "nc/nc_pass.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "simulation/step_state.h"
#include "simulation/view_frame.h"

namespace vestan {

struct RunPass;

struct MoveStepRecords {
  // The workpiece the steps cut and the structure checks read.
  WorkDocument& Work;
  // The current tool, its profile and the machine's meshes, as the
  // structure checks and the layout tools read them.
  const CurrentTool& Tool;
  const ToolProfile& Profile;
  const MachinePartMeshes& Meshes;
  const Definitions& Defs;
  // The composed work offset the saved positions and layout tools read.
  const ControllerMemory& Memory;
  NcContext& Nc;
  RunState& Run;
  // The layout tools' shift the tool change left.
  ToolChangerState& Changer;
  RunControl& Control;
  const RunViewHooks& View;
  // The pass's parts: its NC records, cutting seam, reports, multi-tool
  // state, step state and gathered steps.
  RunPass& Pass;
  // The frames the steps show, and the host for the log and the handshake.
  RunFramePublisher Frames;
  Host& Shell;
};

}  // namespace vestan
