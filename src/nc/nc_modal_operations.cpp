/*
 * Works on one pass's NcContext: ResetNcModalState sets its start state from the definitions, the
 * offset memory, the tool and the start position, and the other functions change it block by
 * block. Alarms go two ways: RaiseNcAlarm keeps the first code together with its line and program,
 * while RaiseRunAlarm overwrites the code. EndMotionRecord turns the live move into a rapid and
 * feeds it queued move ends one per call. ShiftLookAheadMoves and the Restore functions copy the
 * live move into and out of the look-ahead copies, and the rotation and tool-axis fields are
 * carried only while their modes hold.
 */
#include "nc/nc_modal_operations.h"

#include <algorithm>

#include "foundation/text_fields.h"
#include "machine/composed_work_frame.h"
#include "nc/motion_driver.h"
#include "nc/nc_words.h"
#include "nc/tool_length_offset.h"

namespace vestan {

namespace {

// A rotary stroke range at least this wide counts as a full turn, so its wrap flag may be set.
constexpr double kFullTurn = 360.0;

// Depth 0 with every level closed; the program folder stays, since the
// program text may be loaded before the reset.
void CloseSubprogramLevels(SubprogramStack& stack) {
  // With depth 0, CurrentLineNumber and CurrentProgramName fall back to the main program.
  for (SubprogramLevel& level : stack.Levels) level = SubprogramLevel{};
  stack.Depth = 0;
}

// The start position in machine coordinates: plus the composed work offset,
// and the tool's reach beyond its reference along the spindle (Z unless the
// machine gives a tool direction).
AxisPosition StartMachinePosition(const AxisPosition& start, const WorkOffsetValues& offset,
                                  const CurrentTool& tool, const MachineKinematics& kinematics) {
  // Example: start X 10 with offset X 100 gives X 110; with reach 50, reference 20 and no tool
  // direction, Z gains 30.
  AxisPosition machine;
  for (size_t i = 0; i < machine.size(); ++i) machine[i] = start[i] + offset[i];
  const double reach = tool.Reach - tool.ReachReference;
  if (kinematics.ToolDirectionInUse != 0) {
    for (size_t i = 0; i < 3; ++i) machine[i] += reach * kinematics.ToolDirection[i];
  } else {
    machine[2] += reach;
  }
  return machine;
}

// The tool-axis fields (14, 16-19) travel with a move only in tool-vector
// mode with a lead angle, a tilt angle or a tool-axis interpolation.
bool ToolAxisTravels(const NcModalState& modal) {
  return modal.ToolAxisMode == kToolAxisVector &&
         (modal.LeadAngle != 0.0 || modal.TiltAngle != 0.0 || modal.ToolAxisInterpolation != 0);
}

// The rotation fields (13) travel only while a rotation is in force.
bool RotationTravels(const NcModalState& modal) { return modal.TransformState > 0; }

// Where their conditions fail, the conditional fields of kept replace those
// of into: the rotation fields (13) and the tool-axis vectors (14), and with
// withToolAxisKinds also the tool-axis kinds and angles (16-19).
void KeepWhereNotTravelling(const NcModalState& modal, const NcMove& kept, bool withToolAxisKinds,
                            NcMove& into) {
  // With no rotation in force, into gets kept's rotation fields in place of its own.
  if (!RotationTravels(modal)) {
    into.RotationAxis = kept.RotationAxis;
    into.RotatedRadial = kept.RotatedRadial;
  }
  // While the tool-axis fields travel, into keeps all of its own.
  if (ToolAxisTravels(modal)) return;
  into.ToolAxisStart = kept.ToolAxisStart;
  into.ToolAxisEnd = kept.ToolAxisEnd;
  // ShiftLookAheadMoves passes false, so only the two vectors are taken there and the kinds and
  // angles stay the live move's.
  if (!withToolAxisKinds) return;
  into.ToolAxisInterpolation = kept.ToolAxisInterpolation;
  into.LeadAngle = kept.LeadAngle;
  into.TiltKind = kept.TiltKind;
  into.TiltAngle = kept.TiltAngle;
}

// A look-ahead copy back into the move with the state that travels
// with it; geometry, when given, replaces start, end, radii and length.
void RestoreMove(NcContext& context, const NcMove& record, const NcMove* geometry) {
  NcModalState& modal = context.Modal;
  // Fields whose mode is off come from the live move, not from the look-ahead copy.
  NcMove restored = record;
  KeepWhereNotTravelling(modal, context.Move, true, restored);
  if (geometry != nullptr) {
    restored.Start = geometry->Start;
    restored.End = geometry->End;
    restored.StartRadius = geometry->StartRadius;
    restored.EndRadius = geometry->EndRadius;
    restored.Length = geometry->Length;
  }
  // Only the NcMove part is replaced; Events, Modes, Path and the other record fields stay as they
  // are.
  context.Move.Geometry() = restored;
  modal.BlockLine = record.SourceLine;
  // The normal follows the restored vectors only while they travel; otherwise it keeps its value.
  if (ToolAxisTravels(modal))
    modal.ToolAxisNormal = VectorCross(restored.ToolAxisStart, restored.ToolAxisEnd);
}

}  // namespace

int32_t CurrentLineNumber(const NcContext& context) {
  const SubprogramStack& stack = context.Subprograms;
  // Example: depth 2 reads Levels[1]; depth 0, or one past kMaxSubprogramLevels, gives the main
  // line counter.
  if (stack.Depth > 0 && stack.Depth <= kMaxSubprogramLevels)
    return static_cast<int32_t>(stack.Levels[static_cast<size_t>(stack.Depth - 1)].LineCounter);
  return static_cast<int32_t>(context.Modal.MainLineCounter);
}

std::string_view CurrentProgramName(const NcContext& context) {
  const SubprogramStack& stack = context.Subprograms;
  if (stack.Depth > 0 && stack.Depth <= kMaxSubprogramLevels)
    return stack.Levels[static_cast<size_t>(stack.Depth - 1)].Name;
  return {};
}

void RaiseNcAlarm(NcContext& context, int32_t code, std::string_view text) {
  NcModalState& modal = context.Modal;
  // The first alarm wins: later codes are dropped until ResetNcModalState clears the code.
  if (modal.AlarmCode != kAlarmNone) return;
  modal.AlarmCode = code;
  // The place is the innermost level's at the moment of raising, and the column is left as it was.
  modal.AlarmPlace.Line = CurrentLineNumber(context);
  modal.AlarmPlace.Program = std::string(CurrentProgramName(context));
  modal.AlarmPlace.Text = std::string(text);
}

std::string NcPlaceText(int32_t line, std::string_view program) {
  std::string text = "line " + std::to_string(line);
  if (!program.empty()) {
    text += " of ";
    text += program;
  }
  return text;
}

void ResetNcModalState(NcContext& context, NcPassRecords& records) {
  NcModalState& modal = context.Modal;
  const Definitions& defs = records.Defs;
  const ControllerDefinition& controller = defs.Controller;

  modal.CommentPlugin = {};
  modal.Plane.PlaneCode = controller.initialPlane;
  modal.PlaneCodeAtStart = controller.initialPlane;
  CloseSubprogramLevels(context.Subprograms);
  modal.LastGCode = 0;
  // HEIDENHAIN only: the wrap flags of free-route axes are cleared to 0.
  if (controller.isHeidenhain != 0)
    ClearRotaryWrapFlags(0, controller, defs.Limits, records.Memory().ShortestRoute);
  SelectPlaneAxes(controller.Planes, modal.Plane);

  modal.ToolAxisMode = controller.ToolCenterControl[0];
  if (controller.Lathe[0] != 0) modal.LatheMode = 1;
  modal.CuttingEnabled = controller.Tables.CuttingEnabledAtStart;
  modal.MotionMode = kMotionRapid;
  // The live move takes the reset cutting switch and rapid mode, so the first block starts from
  // them.
  context.Move.CuttingEnabled = modal.CuttingEnabled;
  context.Move.MotionMode = kMotionRapid;
  // With everything seen as off, the first move handed out reports as events the modes already on.
  context.PolarSeen = 0;
  context.CylindricalSeen = 0;
  context.ToolAxisModeSeen = 0;
  context.CylinderDivisorSeen = 0.0;
  modal.MoveExists = 0;
  modal.CycleMoveCount = 0;
  modal.OffsetMoveCount = 0;
  // Queued move ends of an earlier pass are dropped, so EndMotionRecord finds none.
  modal.PendingEnds.Count = 0;
  modal.PendingEnds.ReadIndex = 0;
  modal.PendingEnds.Entries.clear();
  modal.TransformState = 0;
  modal.Rotation = CoordinateRotation{};
  modal.TiltedPlane = TiltedPlaneState{};
  modal.Polar = PolarState{};
  modal.RadiusOffset = 0.0;
  context.Move.ToolAxisStart = {};
  context.Move.ToolAxisEnd = {};
  modal.ToolAxisNormal = {};
  modal.LeadAngle = 0.0;
  modal.TiltAngle = 0.0;
  modal.Feed = 0.0;
  modal.Interp = InterpreterState{};
  modal.EndState = kEndRunning;
  modal.AlarmCode = kAlarmNone;
  modal.AlarmPlace = NcAlarmPlace{};
  modal.BlockLine = 0;
  modal.ShownLine = 0;
  modal.MainLineCounter = 0;
  std::fill(modal.WorkOffsetTransforms.begin(), modal.WorkOffsetTransforms.end(),
            WorkOffsetValues{});

  modal.WorkCoordinateDisplay = 1;
  modal.ReturnLevel = controller.ReturnLevel;
  modal.RotationAngle = 0.0;
  modal.RotationCos = 1.0;
  modal.RotationSin = 0.0;
  modal.Tools.NextToolNumber = kNoTool;
  modal.ToolChangeState = -1;

  OffsetMemory& offsets = records.Memory().Offsets;
  // The composed work offset goes to the frame and the display flags, and the offsets as they now
  // stand are kept as the run's start values.
  UpdateWorkOffsetFrame(ComposeWorkOffset(offsets), defs.Kinematics, controller, records.Frame(),
                        records.Display());
  modal.SelectedWorkOffsetAtStart = offsets.SelectedWorkOffset;
  modal.WorkOffsetsAtStart = offsets.WorkOffsets;
  modal.WorkOffsetAtStart = offsets.ActiveWorkOffset;

  modal.CannedCycle = kNoCannedCycle;
  modal.HeidenhainCycle = kNoCannedCycle;
  modal.DecimalPointMode = controller.DecimalPointMode;
  // Lines count as started at once when the controller has no end-of-record letter (a space) or a
  // read plug-in supplies the program; otherwise they wait for the start character.
  modal.ProgramStarted =
      controller.EndOfRecordLetter == ' ' || records.ActiveReadPlugin >= 0 ? 1 : 0;
  modal.SubprogramEnd = 0;

  const AxisPosition& start = records.StartPosition;
  modal.ProgramPosition = start;
  modal.DrawPosition = start;
  context.Move.End = start;
  MachinePositionState& position = context.Position;
  position.ProgramPosition = start;
  position.MachinePosition =
      StartMachinePosition(start, offsets.ActiveWorkOffset, records.Tool, defs.Kinematics);
  // The previous rotary angles start at the machine's A and B start angles, so the first rotary
  // solution measures from there.
  position.PreviousRotaryAngles = {position.MachinePosition[3], position.MachinePosition[4]};
  position.RotaryBaseAngles = {};
  context.RotarySolve = RotarySolveContext{};

  modal.ReportCounters = {};
  if (controller.TclVectorInterpolation != 0) modal.ToolAxisInterpolation = 0;

  modal.ProgramLengthWear = 0.0f;
  // The length offset is applied when the controller applies it automatically, or when B-axis
  // length vectors are in use.
  const bool lengthVectors = modal.Length.BAxisLength != 0;
  if (controller.AutoLengthOffset != 0 || lengthVectors) ApplyToolLengthOffset(modal, records);
  if (lengthVectors) {
    if ((controller.AutomaticToolOffset != 0 || controller.isMazak != 0) &&
        ToUpperAscii(controller.Rotary[0].Letter) == 'B')
      ComputeToolLengthVector(start[3], context, records);
    const Vec3& vector = modal.Length.ToolLengthVector;
    // Only X and Z of the move end and the draw position lose the vector; Y stays.
    for (AxisPosition* position : {&context.Move.End, &modal.DrawPosition}) {
      (*position)[0] -= vector[0];
      (*position)[2] -= vector[2];
    }
  }
  // Move.End already holds the start position, adjusted by any length vector above.
  SelectToolLengthAxis(controller, modal.Plane);
  // No move is in flight after a reset: a line that moves nothing (the
  // program-start mark) must not travel from where the last pass ended.
  context.Move.Start = context.Move.End;

  // The block end's frames start afresh with the pass; the warning report
  // belongs to the run and stays as it is.
  BlockEndState& end = context.BlockEnd;
  end.Previous = context.Move.End;
  end.Current = context.Move.End;
  end.CentreCopy = {};
  end.ArcNormal = {0.0, 0.0, 1.0};
  end.ArcDirection = 1;
  end.OspRotation = OspWorkOffsetRotation{};
  end.AngleCorrection = kOspOff;
  end.Mirror = MirrorImageState{};
  end.RotateAboutOrigin = 0;

  // The cycle point arrays are allocated on the first reset only; later resets keep their size and
  // contents.
  if (modal.CyclePointModes.empty()) {
    modal.CyclePointModes.assign(kCyclePointCapacity, 0);
    modal.CyclePointValues.assign(kCyclePointCapacity, 0.0);
  }
  context.Snapshots = ProcessSnapshotTable{};
  context.MoveMotionMode = kMotionRapid;
  // The status bar is refreshed only while the run's cutting mode is above idle.
  if (records.Control().CuttingMode.load() > kCuttingIdle)
    records.Shell().RequestShellUpdate(ShellUpdate::kStatusBar);
}

void ClearRotaryWrapFlags(uint8_t value, const ControllerDefinition& controller,
                          const StrokeLimits& limits, std::array<uint8_t, 2>& shortestRoute) {
  // Example: stroke limits -180 to 180 span 360, so the flag is set; limits 0 to 270 leave it as
  // it was.
  for (size_t k = 0; k < shortestRoute.size(); ++k) {
    if (controller.Rotary[k].ShortestRoute[1] != 0) continue;  // fixed by ROUTE=SHORTEST
    const size_t axis = 3 + k;
    if (limits.Enabled[axis] == 0 || limits.Maximum[axis] - limits.Minimum[axis] >= kFullTurn)
      shortestRoute[k] = value;
  }
}

// Returns 1 after loading the next queued end into the move as a rapid from its old end, and
// returns 0 once the queue is empty, the queue then cleared.
int32_t EndMotionRecord(NcContext& context, const OffsetMemory& offsets) {
  NcMove& move = context.Move;
  PendingMoveEnds& queue = context.Modal.PendingEnds;
  context.Modal.MotionMode = kMotionRapid;
  move.MotionMode = kMotionRapid;
  move.Start = move.End;
  context.Modal.MoveExists = 0;
  // The count actually held: a negative Count gives 0, and a Count larger than the entries is cut
  // to their number.
  const int32_t held = static_cast<int32_t>(
      std::min<size_t>(queue.Entries.size(), static_cast<size_t>(std::max(queue.Count, 0))));
  // An index past the held entries empties the queue, so the next call starts over.
  if (queue.ReadIndex < 0 || queue.ReadIndex >= held) {
    queue.ReadIndex = 0;
    queue.Count = 0;
    return 0;
  }
  const PendingMoveEnd& entry = queue.Entries[static_cast<size_t>(queue.ReadIndex)];
  for (size_t axis = 0; axis < entry.AxisGiven.size(); ++axis) {
    if (entry.AxisGiven[axis] == 0) continue;
    // Machine coordinates back to program coordinates: machine 150 with offset 100 gives 50. Axes
    // not given keep the move's start.
    move.End[axis] = entry.Machine[axis] - offsets.ActiveWorkOffset[axis];
    // MoveExists is set only when some given axis actually changes.
    if (move.End[axis] != move.Start[axis]) context.Modal.MoveExists = 1;
  }
  ++queue.ReadIndex;
  return 1;
}

void ClearNoToolEntry(ToolTable& table, const NcContext& context) {
  // Tool 0's record is cleared only when no plug-in tool is in use and the table holds slot 0.
  if (context.Modal.Length.PluginTool != 0 || !table.InRange(0)) return;
  table.Records[0].Kind = -1;
  table.Records[0].Name.reset();
  table.Arbors[0] = ArborRecord{};
}

int32_t ToolInSpindle(const NcContext& context) { return context.Modal.Tools.CurrentToolNumber; }

void PutToolInSpindle(NcContext& context, int32_t tool) {
  context.Modal.Tools.CurrentToolNumber = tool;
}

void EndWorkOffsetShift(NcContext& context) { context.Modal.Interp.WorkOffsetShiftState = 0; }

void ForgetWorkOffsetShiftAmount(NcContext& context) {
  context.Modal.Interp.WorkOffsetShiftAmount = 0.0;
}

void LeaveTiltedPlane(NcContext& context) { context.Modal.TiltedPlane.Active = 0; }

void SetTiltedPlaneSolution(NcContext& context, const std::array<double, 2>& angles) {
  context.Modal.TiltedPlane.RotarySolution = angles;
}

void SetRotaryProgrammedDirectly(NcContext& context, int32_t direct) {
  context.Modal.TiltedPlane.RotaryProgrammedDirectly = direct;
}

void ZeroProgrammedRotary(NcContext& context, size_t rotary) {
  // Rotary 0 and 1 are axes 3 and 4; any other index is ignored.
  if (rotary < 2) context.Modal.ProgramPosition[3 + rotary] = 0.0;
}

void EndNurbsMotion(NcContext& context) {
  context.Modal.MotionMode = kMotionRapid;
  // The last handed-out motion is set to rapid too, so a conversion does not place it as a curve.
  context.MoveMotionMode = context.Move.MotionMode = kMotionRapid;
}

void StartMoveRecord(NcContext& context) {
  NcMoveRecord& move = context.Move;
  // The geometry of the previous move is kept, so its end is where this block starts; all record
  // fields are reset.
  const NcMove kept = move.Geometry();
  move = NcMoveRecord{};
  move.Geometry() = kept;
  move.MotionMode = kMotionRapid;
  move.CuttingEnabled = context.Modal.CuttingEnabled;
  move.Feed = 0.0;
  move.SourceLine = 0;
  TakeToolOfMove(context.Modal, move);
}

// Unlike RaiseNcAlarm, this overwrites any earlier code and records no place.
void RaiseRunAlarm(NcContext& context, int32_t code) { context.Modal.AlarmCode = code; }

void ShiftLookAheadMoves(NcContext& context, LookAheadMoves& ahead) {
  // Each stream moves current to previous before current is replaced; the old ProgramCurrent then
  // supplies the fields that do not travel.
  ahead.ProgramPrevious = ahead.ProgramCurrent;
  ahead.OffsetPrevious = ahead.OffsetCurrent;
  NcMove current = context.Move;
  current.SourceLine = CurrentLineNumber(context);
  KeepWhereNotTravelling(context.Modal, ahead.ProgramCurrent, false, current);
  ahead.ProgramCurrent = current;
  ahead.OffsetCurrent = ahead.OffsetNext;
  // The programmed copy takes the feed of the offset move that becomes current.
  ahead.ProgramCurrent.Feed = ahead.OffsetNext.Feed;
}

void RestoreCurrentMove(NcContext& context, const LookAheadMoves& ahead) {
  RestoreMove(context, ahead.ProgramCurrent, nullptr);
}

void RestoreCurrentOffsetMove(NcContext& context, const LookAheadMoves& ahead) {
  // The programmed current move with the offset geometry: start, end, radii and length.
  RestoreMove(context, ahead.ProgramCurrent, &ahead.OffsetCurrent);
}

void RestorePreviousOffsetMove(NcContext& context, const LookAheadMoves& ahead) {
  RestoreMove(context, ahead.ProgramPrevious, &ahead.OffsetPrevious);
}

double ReadFeedWord(const ControllerDefinition& controller, const OffsetMemory& offsets,
                    std::string_view line, size_t& position) {
  // FeedrateMode decides when F is an index into FTable: mode 1 always, mode 2 at one digit, mode
  // 3 at up to two digits. Example: in mode 3, "F12" reads FTable[12] and "F150" is a feed of 150.
  const size_t start = position;
  const double feed = ParseNcWordRaw(line, position);
  size_t digits = 0;
  // Digits after a decimal point count too: "F1.5" has two digits.
  for (size_t i = start; i < position && i < line.size(); ++i)
    digits += line[i] >= '0' && line[i] <= '9' ? 1 : 0;
  const int32_t mode = controller.FeedrateMode;
  const bool indexed = mode == 1 || (mode == 2 && digits == 1) || (mode == 3 && digits <= 2);
  if (!indexed) return feed;
  const int32_t index = TruncateToInt32(feed);
  // An index outside FTable gives a feed of 0.
  return index >= 0 && static_cast<size_t>(index) < offsets.FTable.size()
             ? offsets.FTable[static_cast<size_t>(index)]
             : 0.0;
}

}  // namespace vestan
