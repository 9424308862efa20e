/*
 * Turns a program position into the machine's axis position plus the tool tip and axis, and back,
 * under the modal inputs the interpreter passes in. Convert picks one case by precedence:
 * reference point reached, tool-tip control, a program position given (in the tilted plane or
 * plain), or else a machine position given. Every case works on MachinePositionState, whose tool
 * length value and reference length give the length effect. UpdateMachinePosition then refreshes
 * the state's rotary sines and pending tool frame. The plain and plane transforms come in inverse
 * pairs, and a kept position set can be swapped back in.
 */
#include "machine/position_conversion.h"

#include <optional>
#include <utility>

#include "machine/forward_kinematics.h"
#include "machine/path_geometry.h"

namespace vestan {

namespace {

Vec3 LinearPart(const AxisPosition& p) { return {p[0], p[1], p[2]}; }
Vec3 ScaledVector(const Vec3& v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }

// Applies sign times offset on all five axes, rotary included: X 10 with an offset of 5 gives 15
// when adding and 5 when subtracting.
AxisPosition ShiftedBy(const AxisPosition& position, const WorkOffsetValues& offset, double sign) {
  AxisPosition out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = position[i] + sign * offset[i];
  return out;
}

bool RotaryOffsetsKeptOut(const PositionModalInputs& inputs, const WorkOffsetValues& offset) {
  return inputs.KeepRotaryOffsetsOut != 0 && offset[3] == 0.0 && offset[4] == 0.0;
}

// Whether the work point turns with the table: TABLE when either machine
// angle differs from the program's, MIX when the second does.
bool TableTurnsWorkPoint(PositionConverter& c, const PositionModalInputs& inputs,
                         const AxisPosition& program, const AxisPosition& machine) {
  // Head machines never turn the work point, and it never turns while rotary offsets are kept out.
  // FromToolTip compares the program angles with the same angles plus offset and base angles, so
  // there the result is true only when these add a non-zero amount.
  if (RotaryOffsetsKeptOut(inputs, c.WorkOffset)) return false;
  if (c.Kinematics.RotaryType == kRotaryTable)
    return machine[3] != program[3] || machine[4] != program[4];
  if (c.Kinematics.RotaryType == kRotaryMix) return machine[4] != program[4];
  return false;
}

// The tool length along the spindle: along the tool direction when the
// machine gives one, else along Z.
void AddToolLength(const MachineKinematics& k, double length, AxisPosition& machine) {
  if (k.ToolDirectionInUse != 0) {
    for (size_t i = 0; i < 3; ++i) machine[i] += length * k.ToolDirection[i];
  } else {
    machine[2] += length;
  }
}

// Reference point: the machine position is given.
DerivedProgramPosition FromReferencePoint(PositionConverter& c, const PositionModalInputs& inputs,
                                          MachinePositionState& state, const AxisPosition& machine,
                                          Vec3& tip, Vec3& axis) {
  // Here machine is the position handed in, and it is only read. ProgramPosition keeps the length
  // effect; only End and Commanded lose it. Example along Z: machine Z 100, work offset Z 20,
  // reference length 50 and tool length value 30 give program Z 80 and Commanded Z 60.
  ComputeToolTipAndAxis(c.Kinematics, c.Controller, state.ReferenceLength, machine, tip, axis);
  state.ProgramPosition = SubtractWorkOffset(machine, c.WorkOffset);
  DerivedProgramPosition derived{true, state.ProgramPosition, state.ProgramPosition};
  // Only End loses the length vector's X and Z (Y is left alone), or, with tool-tip length on, the
  // length in force on LengthAxis 0 to 2.
  if (inputs.LengthVectorInUse != 0) {
    derived.End[0] -= inputs.LengthVector[0];
    derived.End[2] -= inputs.LengthVector[2];
  } else if (inputs.ToolTipLength != 0 && inputs.LengthAxis >= 0 && inputs.LengthAxis < 3) {
    derived.End[static_cast<size_t>(inputs.LengthAxis)] -= inputs.ToolLengthInForce;
  }
  const double effect = ToolLengthEffect(state);
  if (c.Kinematics.ToolDirectionInUse != 0) {
    for (size_t i = 0; i < 3; ++i) {
      derived.End[i] -= effect * c.Kinematics.ToolDirection[i];
      derived.Commanded[i] -= effect * c.Kinematics.ToolDirection[i];
    }
  } else {
    derived.End[2] -= effect;
    derived.Commanded[2] -= effect;
  }
  return derived;
}

// Tool-tip control: the program position is the tool tip.
void FromToolTip(PositionConverter& c, const PositionModalInputs& inputs,
                 const MachinePositionState& state, const AxisPosition& program,
                 AxisPosition& machine, Vec3& tip, Vec3& axis) {
  const MachineKinematics& k = c.Kinematics;
  const WorkOffsetValues& offset = c.WorkOffset;
  // The work offset carries the program point into machine space, and the rotary angles add both
  // offset and base angles; off TABLE machines the tip's Z also takes the length effect.
  tip = {program[0] + offset[0], program[1] + offset[1], program[2] + offset[2]};
  const RotaryAngles angles{program[3] + offset[3] + state.RotaryBaseAngles[0],
                            program[4] + offset[4] + state.RotaryBaseAngles[1]};
  if (k.RotaryType != kRotaryTable) tip[2] += ToolLengthEffect(state);
  AxisPosition turned = program;
  turned[3] = angles[0];
  turned[4] = angles[1];
  if (TableTurnsWorkPoint(c, inputs, program, turned))
    CorrectRotaryCentre(k, state.TableRotationSinCos, tip);
  const double value = static_cast<double>(state.ToolLength);
  const ToolTipControlLengths lengths{state.ReferenceLength, inputs.ToolLengthInForce, value};
  machine = RotatePointAndAxisThroughRotaryAxes(k, c.Controller, lengths, tip, angles);
  axis = RotatePointThroughRotaryAxes2(k, c.Controller, angles);
  // d is the tool length value (on TABLE) or the reference length (elsewhere) less the length in
  // force, and the tip moves back along the axis by d; a reference length of 50 with 50 in force
  // leaves the tip where it is.
  const double d =
      (k.RotaryType == kRotaryTable ? value : state.ReferenceLength) - inputs.ToolLengthInForce;
  if (d != 0.0) tip = VectorSub(tip, ScaledVector(axis, d));
}

// The tool at a machine position with the work offset and the tool length
// in it: the tip, the axis and the rotary sines.
void PlaceTool(const MachineKinematics& kinematics, const ControllerDefinition& controller,
               const MachinePositionState& state, const AxisPosition& machine, Vec3& tip,
               Vec3& axis, RotarySinCos& sinCos) {
  // The sines come from the machine position's own rotary angles and are handed back, so the
  // caller can store the same sines the tip and axis were computed with.
  sinCos = ComputeRotarySinCos(controller, {machine[3], machine[4]});
  ComputeToolTipAndAxis(kinematics, sinCos, state.ReferenceLength, machine, tip, axis);
}

// A plain block outside the tilted plane: the program position is given.
// sinCos: the rotary sines and cosines of the machine position found.
void FromProgramPosition(PositionConverter& c, const PositionModalInputs& inputs,
                         const MachinePositionState& state, const AxisPosition& program,
                         AxisPosition& machine, Vec3& tip, Vec3& axis, RotarySinCos& sinCos) {
  if (inputs.Polar != 0) {
    const PolarInputs polar{inputs.PolarAngleOffset, inputs.LengthVectorInUse, inputs.LengthVector};
    machine = AddWorkOffset(ToPolarCoordinates(program, 1, polar), c.WorkOffset);
  } else if (inputs.Cylindrical != 0) {
    // X takes the plane normal's coordinate, Y is zeroed, and the fifth axis becomes the source
    // axis over the divisor, for example 31.4 / 10 = 3.14; with no positive divisor or no valid
    // source axis, the fifth axis keeps the program's value.
    AxisPosition cylinder = program;
    if (inputs.PlaneNormalAxis >= 0 && inputs.PlaneNormalAxis < 3)
      cylinder[0] = program[static_cast<size_t>(inputs.PlaneNormalAxis)];
    cylinder[1] = 0.0;
    if (inputs.CylinderDivisor > 0.0 && inputs.CylinderSourceAxis >= 0 &&
        inputs.CylinderSourceAxis < 5)
      cylinder[4] =
          program[static_cast<size_t>(inputs.CylinderSourceAxis)] / inputs.CylinderDivisor;
    machine = AddWorkOffset(cylinder, c.WorkOffset);
  } else {
    machine = AddWorkOffset(program, c.WorkOffset);
  }
  AddToolLength(c.Kinematics, ToolLengthEffect(state), machine);
  PlaceTool(c.Kinematics, c.Controller, state, machine, tip, axis, sinCos);
}

// A plain block in the tilted plane with tool-vector output: the program
// position lies in the plane.
void FromTiltedPlane(PositionConverter& c, const PositionModalInputs& inputs,
                     const MachinePositionState& state, const AxisPosition& program,
                     AxisPosition& machine, Vec3& tip, Vec3& axis) {
  const MachineKinematics& k = c.Kinematics;
  // The program point passes through the plane matrix and origin, then through the placement or
  // the work offset.
  tip =
      TransformPositionByMatrix(c.Placement, inputs.TiltedPlane, c.WorkOffset, LinearPart(program));
  RotaryAngles angles{0.0, 0.0};
  if (inputs.TiltedPlaneActive != 0) {
    const Matrix3& m = inputs.TiltedPlane.Matrix;
    // The axis is elements 6 to 8 of the plane matrix, turned by the placement when the work is
    // placed. Mode 2 takes the plane's own angles; otherwise the solver chooses them from the
    // previous angles and the machine's rotary ranges. With the plane off, the machine's tool
    // direction is used and the angles stay 0.
    axis = {m[6], m[7], m[8]};
    if (c.Placement.Placed != 0) axis = MultiplyMatrixVector(c.Placement.Matrix, axis);
    if (inputs.TiltedPlaneMode == 2) {
      angles = inputs.TiltedPlaneAngles;
    } else {
      RotarySolver solver{k, c.Controller, inputs.Rotary, c.Solve, c.Warn};
      angles = ChooseRotaryAnglesForToolAxis(solver, axis, state.PreviousRotaryAngles,
                                             MachineRotaryRanges(c.Limits));
    }
  } else {
    axis = k.ToolDirection;
  }
  tip = VectorSub(tip, ScaledVector(axis, static_cast<double>(state.ToolLength)));
  machine = ComputeToolPosture(k, c.Controller, state.ReferenceLength, tip, angles);
  if (inputs.RotaryProgrammedDirectly != 0) {
    machine[3] = program[3] + c.WorkOffset[3];
    machine[4] = program[4] + c.WorkOffset[4];
    // The rotary axes stand elsewhere than the plane's solution: the tool
    // is where they put it, and that pose is the one cut.
    ComputeToolTipAndAxis(k, c.Controller, state.ReferenceLength, machine, tip, axis);
  }
}

// G53 or G53.1: the machine position is given.
DerivedProgramPosition FromMachinePosition(PositionConverter& c, const PositionModalInputs& inputs,
                                           MachinePositionState& state, const AxisPosition& machine,
                                           bool withTiltedPlane, Vec3& tip, Vec3& axis) {
  ComputeToolTipAndAxis(c.Kinematics, c.Controller, state.ReferenceLength, machine, tip, axis);
  // The path is plain when no plane is wanted (ConvertProgramToMachine2), when the plane is not in
  // state 1, or when machine coordinates are used with Heidenhain off.
  const bool plain = !withTiltedPlane || inputs.TiltedPlaneState != 1 ||
                     (inputs.MachineCoordinates != 0 && inputs.Rotary.Heidenhain == 0);
  DerivedProgramPosition derived;
  derived.Derived = true;
  if (plain) {
    // Here only Z loses the length effect, even with a tool direction. With a length vector in
    // use, End loses X and Z and the function returns before the tool-tip length step.
    state.ProgramPosition = SubtractWorkOffset(machine, c.WorkOffset);
    state.ProgramPosition[2] -= ToolLengthEffect(state);
    derived.End = derived.Commanded = state.ProgramPosition;
    if (inputs.LengthVectorInUse != 0) {
      derived.End[0] -= inputs.LengthVector[0];
      derived.End[2] -= inputs.LengthVector[2];
      return derived;
    }
  } else {
    // In the plane, the tip goes back to model coordinates and Z regains the tool length value;
    // the rotary entries of ProgramPosition are left as they were.
    const Vec3 p = ConvertToModelCoordinates(c.Placement, inputs.TiltedPlane, c.WorkOffset, tip);
    state.ProgramPosition[0] = p[0];
    state.ProgramPosition[1] = p[1];
    state.ProgramPosition[2] = p[2] + static_cast<double>(state.ToolLength);
    derived.End = derived.Commanded = state.ProgramPosition;
  }
  if (inputs.ToolTipLength != 0 && inputs.LengthAxis >= 0 && inputs.LengthAxis < 3)
    derived.End[static_cast<size_t>(inputs.LengthAxis)] -= inputs.ToolLengthInForce;
  return derived;
}

// sinCos: the rotary sines and cosines of the machine position where the
// conversion works them out for it, else left alone.
DerivedProgramPosition Convert(PositionConverter& c, const PositionModalInputs& inputs,
                               MachinePositionState& state, const AxisPosition& program,
                               AxisPosition& machine, Vec3& tip, Vec3& axis, bool withTiltedPlane,
                               std::optional<RotarySinCos>& sinCos) {
  // The reference-point case takes precedence over every mode, and only the plain program-position
  // case fills sinCos. The tool-tip and program-position cases return a default
  // DerivedProgramPosition.
  if (inputs.ReferenceReturnStage == kReferencePointReached)
    return FromReferencePoint(c, inputs, state, machine, tip, axis);
  if (inputs.ToolAxisMode == 1 || inputs.ToolAxisMode == 2) {
    FromToolTip(c, inputs, state, program, machine, tip, axis);
    return {};
  }
  if (ProgramPositionGiven(inputs.MachineCoordinates, inputs.LastGCode)) {
    if (inputs.TiltedPlaneState == 1)
      FromTiltedPlane(c, inputs, state, program, machine, tip, axis);
    else
      FromProgramPosition(c, inputs, state, program, machine, tip, axis, sinCos.emplace());
    return {};
  }
  return FromMachinePosition(c, inputs, state, machine, withTiltedPlane, tip, axis);
}

}  // namespace

// Example: a reference length of 150 and a tool length value of 120 give 30, which the plain
// conversion adds along the spindle.
double ToolLengthEffect(const MachinePositionState& state) {
  return state.ReferenceLength - static_cast<double>(state.ToolLength);
}

// The translation is elements 9 to 11 of the model's placement array, the matrix is built from the
// same array, and the inverse is the model's own.
WorkpiecePlacement PlacementOf(const DexelModel& model) {
  WorkpiecePlacement placement;
  placement.Placed = model.Placed;
  placement.Matrix = PlacementMatrix(model.Placement);
  placement.Inverse = model.InverseMatrix;
  placement.Translation = {model.Placement[9], model.Placement[10], model.Placement[11]};
  return placement;
}

DerivedProgramPosition UpdateMachinePosition(PositionConverter& converter,
                                             const PositionModalInputs& inputs,
                                             MachinePositionState& state) {
  // The program is copied because Convert takes it by reference, while the reference-point and
  // machine-position cases overwrite state.ProgramPosition; those two cases read
  // state.MachinePosition as the given position.
  const AxisPosition program = state.ProgramPosition;
  std::optional<RotarySinCos> sinCos;
  const DerivedProgramPosition derived =
      Convert(converter, inputs, state, program, state.MachinePosition, state.ToolTip,
              state.ToolAxis, true, sinCos);
  // The plain case's sines are reused; every other case recomputes them from the machine position
  // found.
  if (sinCos.has_value())
    SetRotaryState(converter.Kinematics, *sinCos, state);
  else
    RefreshRotaryState(converter.Kinematics, converter.Controller, state);
  return derived;
}

void UpdatePlainMachinePosition(const MachineKinematics& kinematics,
                                const ControllerDefinition& controller,
                                const WorkOffsetValues& workOffset, MachinePositionState& state) {
  // Skips the modal cases and applies only the work offset and the length effect; the tool is then
  // placed and the rotary state set from the same sines.
  state.MachinePosition =
      PlainMachinePosition(kinematics, workOffset, state, state.ProgramPosition);
  RotarySinCos sinCos;
  PlaceTool(kinematics, controller, state, state.MachinePosition, state.ToolTip, state.ToolAxis,
            sinCos);
  SetRotaryState(kinematics, sinCos, state);
}

AxisPosition PlainMachinePosition(const MachineKinematics& kinematics,
                                  const WorkOffsetValues& workOffset,
                                  const MachinePositionState& state, const AxisPosition& program) {
  AxisPosition machine = AddWorkOffset(program, workOffset);
  AddToolLength(kinematics, ToolLengthEffect(state), machine);
  return machine;
}

// Inverse of PlainMachinePosition: with no tool direction, a work offset of X 5 and an effect of
// 30, machine (15, 0, 130) gives program (10, 0, 100).
AxisPosition PlainProgramPosition(const MachineKinematics& kinematics,
                                  const WorkOffsetValues& workOffset,
                                  const MachinePositionState& state, const AxisPosition& machine) {
  AxisPosition program = SubtractWorkOffset(machine, workOffset);
  AddToolLength(kinematics, -ToolLengthEffect(state), program);
  return program;
}

void RefreshRotaryState(const MachineKinematics& kinematics, const ControllerDefinition& controller,
                        MachinePositionState& state) {
  const AxisPosition& machine = state.MachinePosition;
  SetRotaryState(kinematics, ComputeRotarySinCos(controller, {machine[3], machine[4]}), state);
}

void SetRotaryState(const MachineKinematics& kinematics, const RotarySinCos& sinCos,
                    MachinePositionState& state) {
  state.RotarySinCos = sinCos;
  // PendingFrame holds ComputeToolFrame with the kinematics' address, the sines and the machine
  // position, set together with RotarySinCos so both match the same machine position.
  state.PendingFrame = {ComputeToolFrame, &kinematics, sinCos, state.MachinePosition};
}

DerivedProgramPosition ConvertProgramToMachine(PositionConverter& converter,
                                               const PositionModalInputs& inputs,
                                               MachinePositionState& state,
                                               const AxisPosition& program, AxisPosition& machine,
                                               Vec3& tip, Vec3& axis) {
  // The copy guards against program being state.ProgramPosition. The sines are dropped, so the
  // state's rotary sines and frame are left alone.
  const AxisPosition given = program;
  std::optional<RotarySinCos> unused;
  return Convert(converter, inputs, state, given, machine, tip, axis, true, unused);
}

DerivedProgramPosition ConvertProgramToMachine2(PositionConverter& converter,
                                                const PositionModalInputs& inputs,
                                                MachinePositionState& state,
                                                const AxisPosition& program, AxisPosition& machine,
                                                Vec3& tip, Vec3& axis) {
  // Differs only in passing false, so a given machine position always takes the plain path.
  const AxisPosition given = program;
  std::optional<RotarySinCos> unused;
  return Convert(converter, inputs, state, given, machine, tip, axis, false, unused);
}

void AdjustPositionOffsets(PositionConverter& converter, const PositionModalInputs& inputs,
                           MachinePositionState& state, const Vec3& point, const Vec3& axis) {
  // Runs FromToolTip's steps in reverse order. The point moves forward along axis by the same d,
  // CorrectRotaryCentre2 is applied where CorrectRotaryCentre was, the length effect comes off Z
  // except on TABLE machines, and then the work offset comes off. The rotary program angles are
  // the machine's less offset and base angles.
  const MachineKinematics& k = converter.Kinematics;
  const double value = static_cast<double>(state.ToolLength);
  const double inForce = inputs.ToolLengthInForce;
  Vec3 p = point;
  if (k.RotaryType == kRotaryTable) {
    if (inForce != value) p = VectorAdd(p, ScaledVector(axis, value - inForce));
  } else if (inForce != state.ReferenceLength) {
    p = VectorAdd(p, ScaledVector(axis, state.ReferenceLength - inForce));
  }
  if (TableTurnsWorkPoint(converter, inputs, state.ProgramPosition, state.MachinePosition))
    CorrectRotaryCentre2(k, state.TableRotationSinCos, p);
  if (k.RotaryType != kRotaryTable) p[2] -= ToolLengthEffect(state);
  const WorkOffsetValues& offset = converter.WorkOffset;
  for (size_t i = 0; i < 3; ++i) state.ProgramPosition[i] = p[i] - offset[i];
  for (size_t r = 0; r < 2; ++r)
    state.ProgramPosition[3 + r] =
        state.MachinePosition[3 + r] - offset[3 + r] - state.RotaryBaseAngles[r];
}

Vec3 ConvertToModelCoordinates(const WorkpiecePlacement& placement, const TiltedPlaneFrame& plane,
                               const WorkOffsetValues& workOffset, const Vec3& point) {
  // Mirrors TransformPositionByMatrix. Placed work takes off the translation and placement and
  // then the plane origin; unplaced work takes off the plane origin and the linear work offset.
  // Both end with the plane inverse, and the work offset plays no part for placed work.
  if (placement.Placed != 0) {
    const Vec3 q = MultiplyMatrixVector(placement.Inverse, VectorSub(point, placement.Translation));
    return MultiplyMatrixVector(plane.Inverse, VectorSub(q, plane.Origin));
  }
  const Vec3 shifted = VectorSub(VectorSub(point, plane.Origin), LinearPart(workOffset));
  return MultiplyMatrixVector(plane.Inverse, shifted);
}

Vec3 TransformPositionByMatrix(const WorkpiecePlacement& placement, const TiltedPlaneFrame& plane,
                               const WorkOffsetValues& workOffset, const Vec3& point) {
  const Vec3 inPlane = VectorAdd(MultiplyMatrixVector(plane.Matrix, point), plane.Origin);
  if (placement.Placed != 0)
    return VectorAdd(MultiplyMatrixVector(placement.Matrix, inPlane), placement.Translation);
  return VectorAdd(inPlane, LinearPart(workOffset));
}

AxisPosition SubtractWorkOffset(const AxisPosition& position, const WorkOffsetValues& workOffset) {
  return ShiftedBy(position, workOffset, -1.0);
}

AxisPosition AddWorkOffset(const AxisPosition& position, const WorkOffsetValues& workOffset) {
  return ShiftedBy(position, workOffset, 1.0);
}

SavedPositionState KeepPositionState(const MachinePositionState& state, int32_t blockNumber,
                                     int32_t toolNumber, const WorkOffsetValues& activeWorkOffset) {
  // Only the positions, tip, axis and work offset are kept, with the block and tool numbers; the
  // rotary sines are not kept.
  SavedPositionState kept;
  kept.BlockNumber = blockNumber;
  kept.ToolNumber = toolNumber;
  kept.ProgramPosition = state.ProgramPosition;
  kept.MachinePosition = state.MachinePosition;
  kept.ActiveWorkOffset = activeWorkOffset;
  kept.ToolTip = state.ToolTip;
  kept.ToolAxis = state.ToolAxis;
  return kept;
}

void SavePositionState(MachinePositionState& state, int32_t blockNumber, int32_t toolNumber,
                       const WorkOffsetValues& activeWorkOffset) {
  state.Saved = KeepPositionState(state, blockNumber, toolNumber, activeWorkOffset);
}

void SwapPositionState(MachinePositionState& state, WorkOffsetValues& activeWorkOffset,
                       SavedPositionState& kept, const ControllerDefinition& controller) {
  // Each swap leaves the other set in kept, so a second swap restores both; the sines are
  // recomputed from the swapped-in angles because kept carries none.
  std::swap(state.ProgramPosition, kept.ProgramPosition);
  std::swap(state.MachinePosition, kept.MachinePosition);
  std::swap(activeWorkOffset, kept.ActiveWorkOffset);
  std::swap(state.ToolTip, kept.ToolTip);
  std::swap(state.ToolAxis, kept.ToolAxis);
  state.RotarySinCos =
      ComputeRotarySinCos(controller, {state.MachinePosition[3], state.MachinePosition[4]});
}

}  // namespace vestan
