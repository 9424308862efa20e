// The blocks that change a coordinate state rather than cut, and the test
// whether a block moves at all.
#include <cmath>

#include "machine/forward_kinematics.h"
#include "machine/path_geometry.h"
#include "machine/position_conversion.h"
#include "machine/rotary_solution.h"
#include "nc/block_end.h"
#include "nc/coordinate_transforms.h"
#include "nc/motion_driver.h"
#include "nc/nc_modal_operations.h"
#include "nc/position_update.h"
#include "simulation/move_steps.h"
#include "simulation/session_files.h"

namespace vestan {

namespace {

// The status texts and the position panes show the block's new state: a
// frame for whoever watches.
void ShowRunState(SpecialBlockRecords& b) {
  if (b.Shows == nullptr || b.Shows->View.Window.load() == 0) return;
  b.Shows->Frames.Publish();
}

void DrawStatusTexts(SpecialBlockRecords& b) { ShowRunState(b); }

void PaintPositionPanes(SpecialBlockRecords& b) { ShowRunState(b); }

void UpdatePosition(SpecialBlockRecords& b) { UpdateMachinePosition(b.Nc, b.Records, b.Placement); }

// G92 shifted the work offset: the tool stays where it stands, so its
// program position, and the place the block end keeps for the next move
// (turned or mirrored), shift the other way.
void KeepToolInPlace(SpecialBlockRecords& b) {
  NcContext& nc = b.Nc;
  const AxisPosition program = ProgramPositionAtMachine(nc, b.Records, true);
  for (size_t a = 0; a < program.size(); ++a)
    nc.BlockEnd.Current[a] += program[a] - nc.Position.ProgramPosition[a];
  nc.Position.ProgramPosition = program;
}

// The layout offset of a tool: none for a tool off the layout.
Vec3 LayoutOffset(const ToolLayout& layout, int32_t tool) {
  if (tool <= 0 || tool >= kLayoutEntries || layout.Placed[static_cast<size_t>(tool)] == 0)
    return {};
  const std::array<double, 3>& p = layout.Position[static_cast<size_t>(tool)];
  return {p[0], p[1], p[2]};
}

// A layout tool that came in after tool 0 or another layout tool starts
// from the outgoing tool's place moved by the difference of their layout
// offsets, as a rapid; once.
void ApplyLayoutShift(SpecialBlockRecords& b) {
  ToolChangerState& changer = b.Changer;
  if (changer.LayoutShift == 0) return;
  changer.LayoutShift = 0;
  NcContext& nc = b.Nc;
  const ToolLayout& layout = b.Records.Defs.Tools.Layout;
  const Vec3 now = LayoutOffset(layout, b.Move.Tool);
  const Vec3 before = LayoutOffset(layout, changer.PreviousLayoutTool);
  b.Move.MotionMode = nc.MoveMotionMode = kMotionRapid;
  for (size_t a = 0; a < 3; ++a) {
    b.Move.Start[a] += now[a] - before[a];
    nc.BlockEnd.Previous[a] += now[a] - before[a];
  }
}

// The tool stays at the program position at: start, end, the block end's
// places and the position alike.
void PlaceToolAt(SpecialBlockRecords& b, const AxisPosition& at) {
  NcContext& nc = b.Nc;
  b.Move.Start = b.Move.End = at;
  nc.BlockEnd.Previous = nc.BlockEnd.Current = at;
  nc.Position.ProgramPosition = at;
  UpdatePosition(b);
}

// Tool-tip control takes over. On a table (the second table of a mixed
// machine) the turned table becomes the program's frame: its angle is kept
// as the base angle and the program's rotary value becomes 0; the dialects
// that keep rotary offsets apart only refresh the turn of nonzero offsets.
// The program position then is the one at which tool-tip control puts the
// tool where it stands.
void StartToolCentreControl(SpecialBlockRecords& b) {
  NcContext& nc = b.Nc;
  MachinePositionState& position = nc.Position;
  const ControllerDefinition& ctl = b.Records.Defs.Controller;
  const int32_t type = b.Records.Defs.Kinematics.RotaryType;
  const WorkOffsetValues& offset = b.Records.Memory().Offsets.ActiveWorkOffset;
  const bool apart = ctl.isSiemens != 0 || IsHeidenhainDialect(ctl) || IsOspDialect(ctl);
  const RotarySinCos turned =
      ComputeRotarySinCos(ctl, {position.ProgramPosition[3] + offset[3],
                                position.ProgramPosition[4] + offset[4]});
  for (size_t r = 0; r < 2; ++r) {
    const bool frame = !apart && (type == kRotaryTable || (type == kRotaryMix && r == 1));
    if (frame) {
      position.RotaryBaseAngles[r] = position.ProgramPosition[3 + r];
      ZeroProgrammedRotary(nc, r);
      for (AxisPosition* p : {&b.Move.Start, &b.Move.End, &position.ProgramPosition,
                              &nc.BlockEnd.Previous, &nc.BlockEnd.Current})
        (*p)[3 + r] = 0.0;
    }
    if (frame || offset[3 + r] != 0.0) {
      position.TableRotationSinCos[2 * r] = turned[2 * r];
      position.TableRotationSinCos[2 * r + 1] = turned[2 * r + 1];
    }
  }
  AdjustProgramPositionToTool(nc, b.Records, b.Placement);
  for (size_t i = 0; i < 3; ++i)
    b.Move.Start[i] = nc.BlockEnd.Previous[i] = position.ProgramPosition[i];
}

// Polar interpolation works on X and Y; outside it X is the radius and the
// second rotary axis the angle (the polar angle offset added), as the
// machine position shows them.
void FromPolarForm(double angleOffset, AxisPosition& p) {
  const double angle = (p[4] - angleOffset) * kPi / 180.0;
  const double radius = p[0];
  p[0] = radius * std::cos(angle);
  p[1] = radius * std::sin(angle);
}

// Cylindrical interpolation works on the cylinder's linear axis: the second
// rotary value times the cylinder's divisor, with the rotary at 0.
void ToCylinderForm(int32_t axis, double divisor, AxisPosition& p) {
  if (axis < 0 || axis > 2) return;
  p[static_cast<size_t>(axis)] = p[4] * divisor;
  p[4] = 0.0;
}

void FromCylinderForm(int32_t axis, double divisor, AxisPosition& p) {
  if (axis < 0 || axis > 2 || !(divisor > 0.0)) return;
  p[4] = p[static_cast<size_t>(axis)] / divisor;
}

// The start or end of polar or cylindrical interpolation: the tool's place
// taken into the form the mode works in (or back), start, end and current
// position alike; nothing is cut.
void ChangeInterpolationForm(SpecialBlockRecords& b, int32_t polar, int32_t cylindrical) {
  const NcMoveModes& modes = b.Move.Modes;
  AxisPosition at = b.Move.End;
  if (polar == 1) FromPolarForm(modes.PolarAngleOffset, at);
  if (polar == 2) {
    const PolarInputs inputs{modes.PolarAngleOffset, modes.LengthVectorInUse,
                             modes.ToolLengthVector};
    at = ToPolarCoordinates(at, 1, inputs);
  }
  if (cylindrical == 1) ToCylinderForm(modes.CylinderSourceAxis, modes.CylinderDivisor, at);
  if (cylindrical == 2)
    FromCylinderForm(modes.CylinderSourceAxis, b.Move.Events.CylinderDivisor, at);
  PlaceToolAt(b, at);
}

// Setting a tilted working plane (G68.2, or G254 from the rotary axes)
// outside the HEIDENHAIN and SIEMENS dialects:
// where the tool stands, in the new plane's coordinates, is where the next
// move starts; this block moves nothing. The program position in a plane
// lies the tool's own length beyond the tip along the tool axis, as the
// position update takes it.
void TakeToolIntoPlane(SpecialBlockRecords& b, int32_t g) {
  NcContext& nc = b.Nc;
  const MachinePositionState& position = nc.Position;
  Vec3 tip{}, axis{};
  ComputeToolTipAndAxis(b.Records.Defs.Kinematics, b.Records.Defs.Controller,
                        position.ReferenceLength, position.MachinePosition, tip, axis);
  const double length = static_cast<double>(position.ToolLength);
  if (g == 682)
    for (size_t i = 0; i < 3; ++i) tip[i] += length * axis[i];
  Vec3 p = ConvertToModelCoordinates(b.Placement, *b.Move.Events.PlaneFrame,
                                     b.Records.Memory().Offsets.ActiveWorkOffset, tip);
  if (g == 254) p[2] += length;
  AxisPosition at = position.ProgramPosition;
  for (size_t i = 0; i < 3; ++i) at[i] = p[i];
  PlaceToolAt(b, at);
  b.Steps.MachineStart = nc.Position.MachinePosition;
}

// Where the work offset was shifted, the tool stays where the machine has
// it: start, end, centre and the block end's places become the machine
// position less the composed work offset.
void TakeProgramPositionFromMachine(SpecialBlockRecords& b) {
  NcContext& nc = b.Nc;
  const AxisPosition at =
      SubtractWorkOffset(nc.Position.MachinePosition, b.Records.Memory().Offsets.ActiveWorkOffset);
  nc.Position.ProgramPosition = at;
  b.Move.Start = b.Move.End = at;
  b.Move.Centre = {at[0], at[1], at[2]};
  nc.BlockEnd.Previous = nc.BlockEnd.Current = at;
  nc.BlockEnd.CentreCopy = b.Move.Centre;
}

// The work-offset shift: false when the block is not to go on.
bool HandleWorkOffsetShift(SpecialBlockRecords& b, int32_t g, bool osp) {
  const NcMoveEvents& events = b.Move.Events;
  if (events.WorkOffsetShift == 2) EndWorkOffsetShift(b.Nc);
  if (events.WorkOffsetShift != 1) return true;
  if (b.Move.Modes.TiltedPlaneState == 1) {
    ForgetWorkOffsetShiftAmount(b.Nc);
    return false;
  }
  if (g == 354) {
    TakeProgramPositionFromMachine(b);
    EndWorkOffsetShift(b.Nc);
    return false;
  }
  if (g == 69 || (g == 126 && osp) || g == 255) {
    EndWorkOffsetShift(b.Nc);
    return true;
  }
  if (events.WorkOffsetShiftAmount != 0.0) TakeProgramPositionFromMachine(b);
  return false;
}

// Rotary angles the same within this are the same position.
constexpr double kSameRotaryAngle = 1e-6;

// HEIDENHAIN: a move in the work plane turns the rotary axes it does not
// name to the plane's solution, the program's rotary values taking the
// machine there; once they stand there and the block names neither, the
// plane's solution places the tool again.
void TurnRotariesToPlane(SpecialBlockRecords& b) {
  NcContext& nc = b.Nc;
  const std::array<double, 2>& solution = b.Move.Modes.PlaneSolution;
  const std::array<int32_t, 5>& given = b.Move.AxisGiven;
  const AxisPosition& machine = nc.Position.MachinePosition;
  const bool there = std::fabs(machine[3] - solution[0]) <= kSameRotaryAngle &&
                     std::fabs(machine[4] - solution[1]) <= kSameRotaryAngle;
  if (there && given[3] == 0 && given[4] == 0) {
    SetRotaryProgrammedDirectly(nc, 0);
    return;
  }
  SetRotaryProgrammedDirectly(nc, 1);
  const WorkOffsetValues& offset = b.Records.Memory().Offsets.ActiveWorkOffset;
  for (size_t r = 0; r < 2; ++r) {
    if (given[3 + r] != 0) continue;
    b.Move.End[3 + r] = solution[r] - offset[3 + r];
    nc.BlockEnd.Current[3 + r] = b.Move.End[3 + r];
  }
}

// The HEIDENHAIN and SIEMENS planes (G68.2, G254): the rotary angles that
// point the tool along the plane's axis are the plane's solution; where the
// tool tip would stand with them, the machine's X, Y, Z kept, is the move's
// end in the plane. The machine itself has not moved. SIEMENS takes the
// rotary axes to the solution with the block; HEIDENHAIN with its next
// move. False when the block is not to go on.
bool SetDialectPlane(SpecialBlockRecords& b, int32_t g, bool axisGiven) {
  NcContext& nc = b.Nc;
  const Definitions& defs = b.Records.Defs;
  const bool siemens = defs.Controller.isSiemens != 0;
  MachinePositionState& position = nc.Position;
  const TiltedPlaneFrame& frame = *b.Move.Events.PlaneFrame;
  const WorkOffsetValues& offset = b.Records.Memory().Offsets.ActiveWorkOffset;
  const Matrix3& m = frame.Matrix;
  Vec3 planeAxis{m[6], m[7], m[8]};
  if (b.Placement.Placed != 0) planeAxis = MultiplyMatrixVector(b.Placement.Matrix, planeAxis);
  const RotaryModalInputs inputs = MakeRotaryModalInputs(nc, b.Records);
  RotarySolver solver{defs.Kinematics, defs.Controller, inputs, nc.RotarySolve,
                      RotaryWarningReport(nc, b.Records)};
  const RotaryAngles solution = ChooseRotaryAnglesForToolAxis(
      solver, planeAxis, position.PreviousRotaryAngles, MachineRotaryRanges(defs.Limits));
  SetTiltedPlaneSolution(nc, solution);
  AxisPosition machine = position.MachinePosition;
  machine[3] = solution[0];
  machine[4] = solution[1];
  Vec3 tip{}, axis{};
  ComputeToolTipAndAxis(defs.Kinematics, defs.Controller, position.ReferenceLength, machine, tip,
                        axis);
  const double length = static_cast<double>(position.ToolLength);
  if (g == 682 && length != 0.0)
    for (size_t i = 0; i < 3; ++i) tip[i] += length * axis[i];
  const Vec3 p = ConvertToModelCoordinates(b.Placement, frame, offset, tip);
  NcMoveRecord& move = b.Move;
  for (size_t i = 0; i < 3; ++i) move.End[i] = p[i];
  if (!siemens && g == 682) {
    FinishMove(nc, b.Records);
  } else if (siemens) {
    BlockEndState& end = nc.BlockEnd;
    for (size_t i = 0; i < 3; ++i) end.Current[i] = p[i];
    const NcMoveModes& modes = b.Move.Modes;
    const int32_t lengthAxis = modes.ToolLengthAxis;
    if (end.ExtraLengthOffset != 0 && modes.ToolTipLength == 0 && lengthAxis >= 0 &&
        lengthAxis < 3)
      end.Current[static_cast<size_t>(lengthAxis)] += modes.ToolLength;
  }
  // A block that goes on as a move starts where the tool stands in the
  // plane, not at its place in the coordinates before it.
  for (size_t i = 0; i < 3; ++i) {
    move.Start[i] = position.ProgramPosition[i] = p[i];
    nc.BlockEnd.Previous[i] = nc.BlockEnd.Current[i];
  }
  b.Steps.MachineStart = position.MachinePosition;
  if (siemens) {
    for (size_t r = 0; r < 2; ++r) {
      move.End[3 + r] = solution[r] - offset[3 + r];
      nc.BlockEnd.Current[3 + r] = move.End[3 + r];
    }
    SetRotaryProgrammedDirectly(nc, 1);
  }
  return axisGiven;
}

bool MovesAnyAxis(const NcMove& move) {
  for (size_t a = 0; a < 5; ++a)
    if (move.Start[a] != move.End[a]) return true;
  return move.ToolAxisStart != move.ToolAxisEnd;
}

bool MovesLinearAxis(const NcMove& move) {
  for (size_t a = 0; a < 3; ++a)
    if (move.Start[a] != move.End[a]) return true;
  return false;
}

}  // namespace

namespace {

// The block's coordinate-state work; true when it goes on as a move.
bool GoesOnAsMove(SpecialBlockRecords& b) {
  NcContext& nc = b.Nc;
  NcMoveRecord& move = b.Move;
  const NcMoveEvents& events = move.Events;
  const NcMoveModes& modes = move.Modes;
  const ControllerDefinition& ctl = b.Records.Defs.Controller;
  const bool osp = IsOspDialect(ctl);
  const int32_t g = events.GCode;
  const int32_t polar = events.Polar;
  const int32_t cylindrical = events.Cylindrical;
  const int32_t toolCentre = events.ToolCentre;
  const bool rapidOrLinear = move.MotionMode == kMotionRapid || move.MotionMode == kMotionLinear;
  const bool arc = IsArcMotion(move.MotionMode);
  const bool axisGiven = move.AnyAxisGiven != 0;

  // Setting a coordinate system or a rotation moves nothing.
  if (g == 92 || g == 68 || (g == 127 && osp)) {
    // Where the machine position is the program position's plain image.
    if (g == 92 && modes.ToolAxisMode == kToolAxisOff && modes.TiltedPlaneActive == 0 &&
        modes.Polar == 0 && modes.Cylindrical == 0)
      KeepToolInPlace(b);
    move.Start = nc.Position.ProgramPosition;
    UpdatePosition(b);
    return false;
  }
  // Under a coordinate rotation a block without axis words is no move.
  if (modes.RotationState == kRotationActive && events.ReferenceReturn == kReferenceNone) {
    if (rapidOrLinear && !axisGiven) return false;
    if (arc && move.Length == 0.0) return false;
  }
  if (!HandleWorkOffsetShift(b, g, osp)) return false;
  // Cancelling a rotation or plane without one in force: the program
  // position is the machine position's again, and nothing is cut.
  if ((g == 69 || (g == 126 && osp) || g == 255) && modes.RotationState == kRotationNone) {
    const AxisPosition program = ProgramPositionAtMachine(nc, b.Records, true);
    nc.Position.ProgramPosition = program;
    move.Start = move.End = program;
    LeaveTiltedPlane(nc);
    DrawStatusTexts(b);
    return false;
  }
  FinishMove(nc, b.Records);
  // The end of an OSP angle correction takes the tool-length vector off.
  TakeToolOfMove(nc.Modal, move);
  ApplyLayoutShift(b);

  // Tool-centre-point control: its start takes the tool where it is into
  // the new mode; a start without axis words ends there.
  if (toolCentre == 1) StartToolCentreControl(b);
  if (toolCentre != 0) {
    DrawStatusTexts(b);
    if (toolCentre == 1 && !axisGiven) {
      PlaceToolAt(b, nc.Position.ProgramPosition);
      return false;
    }
  }
  // Polar and cylindrical interpolation begin and end without a cut.
  if (polar != 0 || cylindrical != 0) {
    ChangeInterpolationForm(b, polar, cylindrical);
    DrawStatusTexts(b);
    PaintPositionPanes(b);
    return false;
  }
  if ((modes.Polar != 0 || modes.Cylindrical != 0 || (g >= 17 && g <= 19)) && !axisGiven)
    return false;

  const bool heidenhain = IsHeidenhainDialect(ctl);
  const bool dialectPlane = heidenhain || ctl.isSiemens != 0;
  const bool machineMove = modes.MachineCoordinates != 0;
  const bool plane = modes.TiltedPlaneActive != 0;
  if (heidenhain && plane && g != 682 && axisGiven && !machineMove) TurnRotariesToPlane(b);

  // A tilted working plane set outside the HEIDENHAIN and SIEMENS dialects
  // moves nothing; theirs go on as a move when the block names an axis.
  if ((g == 682 || g == 254) && plane) {
    if (!dialectPlane) {
      TakeToolIntoPlane(b, g);
      return false;
    }
    if (!SetDialectPlane(b, g, axisGiven)) return false;
  }

  // The motion test.
  if (arc && move.Length == 0.0) return false;
  if (!plane && !machineMove) {
    if (rapidOrLinear && g != kToolAxisDirectionCode && !MovesAnyAxis(move) &&
        modes.ReferenceStage != kReferencePointReached)
      return false;
  } else if (plane && !axisGiven && g != kToolAxisDirectionCode && !arc) {
    if (modes.CannedCycle == kNoCannedCycle || !MovesLinearAxis(move)) return false;
  }
  return true;
}

}  // namespace

bool HandleSpecialBlock(SpecialBlockRecords b) {
  if (!GoesOnAsMove(b)) return false;
  // The move is stepped from its path alone.
  TakeMovePath(b.Nc);
  return true;
}

bool HandleSpecialBlock(NcMoveRecord& move, MoveStepRecords& step) {
  return HandleSpecialBlock({step.Nc, move, step.Pass.Nc.Records, step.Pass.Steps,
                             PlacementOf(step.Work.Workpiece()), step.Changer, &step});
}

}  // namespace vestan
