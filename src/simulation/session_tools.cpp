#include "simulation/session_tools.h"

#include "modelfiles/imported_tool_stl.h"
#include "nc/tool_length_offset.h"

namespace vestan {

namespace {

void ReloadMeshOfImportedTool(RunRecords& records, const MachineKinematics& kinematics) {
  const CurrentTool& current = records.Tool();
  if (current.Tool.Defined == 0 || current.Tool.Kind != kToolImportedMesh) return;
  AngleHeadAngles angles;
  ReloadImportedToolMesh(current.Tool, AngleHeadInUse(kinematics, angles), records.ToolMesh());
}

}  // namespace

void ApplyToolChange(Session& session, int32_t tool, double pitch) {
  session.Control.Records.Check("a tool change");
  ToolChangeRecords records =
      ToolChangeOf(session.Records, session.Defs.Tools, session.Defs, session.Display);
  SetCurrentTool(tool, pitch, records);
  const CurrentTool& current = session.Records.Tool();
  if (current.Tool.Defined == 0) return;

  LengthCompensationState& length = session.Records.Nc().Modal.Length;
  const Definitions& defs = session.Defs;
  if (length.LengthOffsetInForce())
    StoreToolLengthOffset(tool, current, session.Records.Profile().ProfileHeight,
                          defs.Settings.ToolBasePoint, defs.Kinematics.ToolHolderOffset,
                          session.Memory.Offsets, length);
  if (defs.Controller.Rotary[0].Letter == 'B' && length.BAxisLength != 0 &&
      length.LengthCompensationActive != 0)
    ComputeToolLengthVector(length.ProgramRotary1 + length.WorkOffsetRotary1, session.Records.Nc(),
                            NcPassOf(session.PassSources));

  ReloadMeshOfImportedTool(session.Records, session.Defs.Kinematics);
}

void SetUpToolOnNewGrid(Session& session, double pitch) {
  session.Control.Records.Check("a tool set-up");
  ToolChangeRecords records =
      ToolChangeOf(session.Records, session.Defs.Tools, session.Defs, session.Display);
  SetCurrentTool(session.Records.Nc().Modal.Tools.CurrentToolNumber, pitch, records);
  ReloadMeshOfImportedTool(session.Records, session.Defs.Kinematics);
}

void TakePitchSetting(Session& session) {
  if (session.Records.Work().WorkPresent != 0) return;
  PitchSettings& pitch = session.Defs.Settings.Pitch;
  pitch.WorkPitch = pitch.WorkPitchSetting;
  SetUpToolOnNewGrid(session, pitch.WorkPitch);
}

}  // namespace vestan
