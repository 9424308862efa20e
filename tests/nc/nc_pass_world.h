// One NC pass's context with every record it reads and writes besides, for
// the NC tests and fuzz targets (no test framework needed): the records an
// NC pass takes, owned here over a recording host, and the definition reads
// an NC pass depends on, applied to them in the order a run applies them.
#pragma once

#include <string>

#include "definitions/controller_definition.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/machine_definition_file.h"
#include "definitions/work_offset_frame.h"
#include "machine/composed_work_frame.h"
#include "model/current_tool.h"
#include "model/run_state.h"
#include "model/tool_profile.h"
#include "nc/nc_context.h"
#include "nc/run_control.h"
#include "support/recording_host.h"

namespace vestan::testing {

struct NcWorld {
  RecordingHost Host;
  Definitions Defs;
  ControllerMemory Memory;
  WorkOffsetFrame Frame;
  DisplayListTable Display;
  CurrentTool Tool;
  ToolProfile Profile;
  RunControl Control;
  RunState Run;
  NcContext Context;
  MachinePositionState& Position = Context.Position;
  NcPassRecords Records{Defs,    Memory,  Defs.Tools, Defs.Settings.ControlPoint,
                        Frame,   Display, Tool,       Profile,
                        Control, Host};

  NcModalState& Modal() { return Context.Modal; }

  // Reads the controller definition named in the paths (its notes logged)
  // with its memory: the subprogram levels closed, the initial plane, the
  // rotary route switches and the warning level taken, the work offset
  // frame following.
  DefinitionReadResult ReadController() {
    ControllerReadResult result = ReadControllerDefinition(
        Defs.Paths.Controller, {Defs.Controller, Memory.Offsets, Defs.ControllerFile, Display});
    LogNotes(result);
    ClearSubprogramStack(Context.Subprograms);
    if (result.State == kFileRead) Context.Modal.Plane = InitialPlaneState(Defs.Controller);
    Memory.ShortestRoute = DefinedShortestRoutes(Defs.Controller);
    Context.BlockEnd.WarningOption = Defs.Controller.WarningLevel;
    FollowWorkOffset();
    return result;
  }

  // What a machine definition read writes.
  MachineReadRecords MachineRead() {
    return {Defs.Machine,     Defs.Kinematics, Defs.Limits,   Defs.Parts,
            Defs.MachineFile, Defs.Controller, Defs.Settings, Display};
  }

  // Reads the machine definition named in the paths (clearFlag as
  // ClearMachineModel takes it): the queued ends of moves dropped, the work
  // offset frame turning with the new rotary axes.
  DefinitionReadResult ReadMachine(int32_t clearFlag) {
    MachineReadResult result =
        ReadMachineDefinition(Defs.Paths.Machine, clearFlag, MachineRead(), Host);
    LogNotes(result);
    Context.Modal.PendingEnds.Count = 0;
    Context.Modal.PendingEnds.ReadIndex = 0;
    if (result.State == kFileRead) FollowWorkOffset();
    return result;
  }

 private:
  void LogNotes(const DefinitionReadResult& result) {
    for (const DefinitionNote& note : result.Notes) Host.Log(FormatNote(note));
  }
  void FollowWorkOffset() {
    UpdateWorkOffsetFrame(Memory.Offsets.ActiveWorkOffset, Defs.Kinematics, Defs.Controller, Frame,
                          Display);
  }
};

}  // namespace vestan::testing
