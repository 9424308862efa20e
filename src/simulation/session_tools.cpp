/*
 * Makes a tool current and keeps its length state and mesh in step with it. ApplyToolChange builds
 * the tool-change records and sets the tool. For a defined tool it then books the length offset
 * while one is in force, recomputes the tool-length vector when the first rotary axis is B, and
 * reloads an imported mesh. SetUpToolOnNewGrid repeats only the set-up and mesh reload, and
 * TakePitchSetting feeds it the work pitch.
 */
#include "simulation/session_tools.h"

#include "modelfiles/imported_tool_stl.h"

namespace vestan {

namespace {

void ReloadMeshOfImportedTool(RunRecords& records, const MachineKinematics& kinematics) {
  const CurrentTool& current = records.Tool();
  // Only a defined tool of kind kToolImportedMesh has a mesh to read again; any other tool leaves
  // ToolMesh untouched.
  if (current.Tool.Defined == 0 || current.Tool.Kind != kToolImportedMesh) return;
  AngleHeadAngles angles;
  ReloadImportedToolMesh(current.Tool, AngleHeadInUse(kinematics, angles), records.ToolMesh());
}

}  // namespace

void ApplyToolChange(const CurrentToolRecords& records, int32_t tool, double pitch,
                     LengthBooking into) {
  RunRecords& run = records.Records;
  run.Check("a tool change");
  const Definitions& defs = records.Defs;
  ToolChangeRecords change = ToolChangeOf(run, records.Defs.Tools, defs, records.Display);
  SetCurrentTool(tool, pitch, change);
  const CurrentTool& current = run.Tool();
  // An undefined tool books no length and reloads no mesh.
  if (current.Tool.Defined == 0) return;

  LengthCompensationState& length = run.Nc().Modal.Length;
  if (length.LengthOffsetInForce())
    StoreToolLengthOffset(tool, current, run.Profile().ProfileHeight, defs.Settings.ToolBasePoint,
                          defs.Kinematics.ToolHolderOffset, records.Offsets, length, into);
  if (defs.Controller.Rotary[0].Letter == 'B' && length.BAxisLength != 0 &&
      length.LengthCompensationActive != 0)
    ComputeToolLengthVector(length.ProgramRotary1 + length.WorkOffsetRotary1, run.Nc(), defs,
                            current);

  ReloadMeshOfImportedTool(run, defs.Kinematics);
}

void SetUpToolOnNewGrid(const CurrentToolRecords& records, double pitch) {
  RunRecords& run = records.Records;
  run.Check("a tool set-up");
  ToolChangeRecords change = ToolChangeOf(run, records.Defs.Tools, records.Defs, records.Display);
  // The number is taken from the modal state, so the tool already in the spindle is set up again
  // rather than changed.
  SetCurrentTool(run.Nc().Modal.Tools.CurrentToolNumber, pitch, change);
  ReloadMeshOfImportedTool(run, records.Defs.Kinematics);
}

void TakePitchSetting(const CurrentToolRecords& records) {
  // While a workpiece exists it keeps its own pitch, so nothing is set up.
  if (records.Records.Work().WorkPresent != 0) return;
  PitchSettings& pitch = records.Defs.Settings.Pitch;
  pitch.WorkPitch = pitch.WorkPitchSetting;
  SetUpToolOnNewGrid(records, pitch.WorkPitch);
}

}  // namespace vestan
