/*
 * Gathers the interpreter's modal values that a position conversion reads and runs the conversions
 * over the pass's position state. UpdateMachinePosition first decides, from seven modal values,
 * whether the block is a plain conversion; that conversion needs only the kinematics, controller
 * and active work offset. Otherwise ConverterOf builds a PositionConverter from the definitions,
 * active work offset, placement, rotary solver and warning report, and MakePositionInputs supplies
 * everything else.
 */
#include "nc/position_update.h"

#include "nc/block_end.h"

namespace vestan {

// Both input records are built field by field in one initialisation: each
// is filled once per position update, and a frame first set to the identity
// and then overwritten costs as much as the rest.
namespace {

// The rotary inputs with the motion mode of the move they place.
RotaryModalInputs RotaryInputs(const NcContext& context, const NcPassRecords& records,
                               int32_t motionMode) {
  // The motion mode is a parameter because rotary inputs for the interpreter use the modal mode,
  // while a conversion uses the mode of the move being executed.
  const NcModalState& modal = context.Modal;
  const ControllerDefinition& controller = records.Defs.Controller;
  // The third tilted-plane angle travels here as SpcAngle, the cutting mode is an atomic load, and
  // the path angles start empty.
  return {.SolutionSign = modal.TiltedPlane.SolutionSign,
          .Heidenhain = controller.isHeidenhain,
          .Siemens = controller.isSiemens,
          .TiltedPlaneActive = modal.TiltedPlane.Active,
          .SpcAngle = modal.TiltedPlane.Angles[2],
          .SwivelCode = modal.Swivel.OrderCode,
          .SwivelAngles = modal.Swivel.Angles,
          .ToolAxisMode = modal.ToolAxisMode,
          .MotionMode = motionMode,
          .Incremental = modal.PositioningMode,
          .CuttingMode = records.Control().CuttingMode.load(),
          .ShortestRoute = records.Memory().ShortestRoute,
          .PathAngles = {}};
}

}  // namespace

RotaryModalInputs MakeRotaryModalInputs(const NcContext& context, const NcPassRecords& records) {
  // The modal motion mode, not the executing move's.
  return RotaryInputs(context, records, context.Modal.MotionMode);
}

PositionModalInputs MakePositionInputs(const NcContext& context, const NcPassRecords& records) {
  const NcModalState& modal = context.Modal;
  const ControllerDefinition& controller = records.Defs.Controller;
  const TiltedPlaneState& plane = modal.TiltedPlane;
  // Only the first two tilted-plane angles are copied here; the third reaches the conversion
  // through the rotary inputs.
  return {.ReferenceReturnStage = modal.ReferenceReturnStage,
          .MachineCoordinates = modal.MachineCoordinates,
          .LastGCode = modal.LastGCode,
          .ToolAxisMode = modal.ToolAxisMode,
          .ToolTipLength = modal.ToolTipLength,
          .ToolLengthInForce = modal.Length.PreviousToolLength,
          .TiltedPlaneState = plane.State,
          .TiltedPlaneActive = plane.Active,
          .TiltedPlaneMode = plane.Mode,
          .TiltedPlaneAngles = {plane.Angles[0], plane.Angles[1]},
          .TiltedPlane = plane.Frame,
          .RotaryProgrammedDirectly = plane.RotaryProgrammedDirectly,
          .Polar = modal.Polar.On,
          .PolarAngleOffset = modal.Polar.AngleOffset,
          .Cylindrical = modal.Cylindrical.On,
          .CylinderDivisor = modal.Cylindrical.Divisor,
          .CylinderSourceAxis = modal.Cylindrical.SourceAxis,
          .PlaneNormalAxis = modal.Plane.PlaneAxes[2],
          .LengthVectorInUse = modal.Length.BAxisLength,
          .LengthVector = modal.Length.ToolLengthVector,
          .LengthAxis = modal.Plane.ToolLengthAxis,
          .KeepRotaryOffsetsOut =
              controller.isSiemens != 0 || controller.isHeidenhain != 0 || controller.isOsp != 0
                  ? 1
                  : 0,
          // A conversion places the move being executed.
          .Rotary = RotaryInputs(context, records, context.MoveMotionMode)};
}

namespace {

PositionConverter ConverterOf(NcContext& context, NcPassRecords& records,
                              const WorkpiecePlacement& placement) {
  const Definitions& defs = records.Defs;
  return {defs.Kinematics,
          defs.Controller,
          defs.Limits,
          records.Memory().Offsets.ActiveWorkOffset,
          placement,
          context.RotarySolve,
          RotaryWarningReport(context, records)};
}

}  // namespace

void UpdateMachinePosition(NcContext& context, NcPassRecords& records,
                           const WorkpiecePlacement& placement) {
  const NcModalState& modal = context.Modal;
  // Only the values that decide a plain conversion are built here, which avoids gathering the full
  // inputs for every block.
  if (IsPlainConversion({.ReferenceReturnStage = modal.ReferenceReturnStage,
                         .ToolAxisMode = modal.ToolAxisMode,
                         .MachineCoordinates = modal.MachineCoordinates,
                         .LastGCode = modal.LastGCode,
                         .TiltedPlaneState = modal.TiltedPlane.State,
                         .Polar = modal.Polar.On,
                         .Cylindrical = modal.Cylindrical.On})) {
    // A plain block reads none of the other inputs: they are not gathered.
    UpdatePlainMachinePosition(records.Defs.Kinematics, records.Defs.Controller,
                               records.Memory().Offsets.ActiveWorkOffset, context.Position);
    return;
  }
  PositionConverter converter = ConverterOf(context, records, placement);
  const DerivedProgramPosition derived =
      UpdateMachinePosition(converter, MakePositionInputs(context, records), context.Position);
  // When no program position was derived, the live move and the modal program position are left as
  // they were.
  if (!derived.Derived) return;
  context.Move.End = derived.End;
  context.Modal.ProgramPosition = derived.Commanded;
}

void AdjustProgramPositionToTool(NcContext& context, NcPassRecords& records,
                                 const WorkpiecePlacement& placement) {
  // There is no plain shortcut here: the full converter and inputs are always built. The position
  // state supplies the tool tip and axis and also receives the result.
  PositionConverter converter = ConverterOf(context, records, placement);
  MachinePositionState& position = context.Position;
  AdjustPositionOffsets(converter, MakePositionInputs(context, records), position,
                        position.ToolTip, position.ToolAxis);
}

}  // namespace vestan
