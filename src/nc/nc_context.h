// The state one NC pass shares between the line reader, the block
// interpreter, the motion driver and whoever consumes the moves (the run, the
// data check, the path drawing): the current line, the subprogram levels,
// the modal state, the live move with its look-ahead copies and the process
// snapshots, grouped in one NcContext per pass; and the records of the
// definitions and the run that a pass reads and writes besides it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/offset_memory.h"
#include "definitions/work_offset_frame.h"
#include "foundation/vector_math.h"
#include "machine/rotary_solution.h"
#include "model/current_tool.h"
#include "model/length_compensation.h"
#include "model/position_state.h"
#include "model/run_state.h"
#include "model/tool_profile.h"
#include "nc/block_end_state.h"
#include "nc/interpreter_state.h"
#include "nc/nc_records.h"
#include "nc/nurbs_curve.h"
#include "nc/run_control.h"
#include "nc/transform_state.h"
#include "platform/host.h"

namespace vestan {

// Bytes one NC line holds, its line end included.
inline constexpr size_t kNcLineCapacity = 1023;

struct NcLineBuffer {
  // The line; after a read it ends with one "\n".
  std::string Text;

  // Replaces the line; false and the buffer unchanged for a line longer than
  // kNcLineCapacity.
  bool Assign(std::string_view line) {
    if (line.size() > kNcLineCapacity) return false;
    Text.assign(line);
    return true;
  }
  // The same for a line the caller no longer needs: it gets the buffer's old
  // text (and its room) back instead of a copy being made.
  bool Take(std::string& line) {
    if (line.size() > kNcLineCapacity) return false;
    Text.swap(line);
    return true;
  }
  std::string_view View() const { return Text; }
  int32_t Length() const { return static_cast<int32_t>(Text.size()); }
};

// The move handed to the run, the data check and the path drawing; the
// look-ahead copies have the same fields.
struct NcMove {
  int32_t SourceLine = 0;  // line that produced the move
  int32_t MotionMode = kMotionRapid;
  AxisPosition Start{};
  AxisPosition End{};
  Vec3 Centre{};       // arcs only
  Vec3 StartRadial{};  // (start - centre) / start radius, in the plane
  Vec3 EndRadial{};    // (end - centre) / end radius
  // In the offset stream of the look-ahead the offset radii and length.
  double StartRadius = 0.0;
  double EndRadius = 0.0;  // differs from the start radius on a spiral
  double ArcAngle = 0.0;
  double Length = 0.0;
  double Feed = 0.0;
  // A canned-cycle block's initial level on the plane's normal axis: where
  // the cycle mode started, not where this block starts.
  double CycleInitialLevel = 0.0;
  // Kept only while a coordinate rotation is in force.
  Vec3 RotationAxis{};
  Vec3 RotatedRadial{};
  // Kept only in tool-vector mode with a lead angle, a tilt angle or a
  // tool-axis interpolation.
  Vec3 ToolAxisStart{};
  Vec3 ToolAxisEnd{};
  int32_t CuttingEnabled = 1;  // 0: the move removes nothing
  // The block ends the coordinate rotation (G69): its block end does, so
  // that moves read before it and finished after it stay turned.
  int32_t EndsRotation = 0;
  int32_t EndsRotationWords = 0;  // bit i: axis i (X, Y, Z) given in that block
  int32_t ToolAxisInterpolation = 0;
  double LeadAngle = 0.0;
  int32_t TiltKind = 0;
  double TiltAngle = 0.0;
  // Long rotary movements the interpreter's own solution of the block
  // (towards its tool vector) told the warning report and the run's steps
  // through the move have not come to: a turn they find is that one, not
  // told again.
  int32_t LongRotaryMovesTold = 0;
};

// The moves cutter-radius compensation looks at: two as programmed, three as
// displaced by the radius offset. The motion driver of a pass keeps them.
struct LookAheadMoves {
  NcMove ProgramPrevious;
  NcMove ProgramCurrent;
  NcMove OffsetPrevious;
  NcMove OffsetCurrent;
  NcMove OffsetNext;
};

inline constexpr int32_t kNoCannedCycle = 80;
inline constexpr int32_t kNoTool = -1;
// Tool-axis modes: off, rotary angles given (G43.4), tool vector given (G43.5).
inline constexpr int32_t kToolAxisOff = 0;
inline constexpr int32_t kToolAxisAngles = 1;
inline constexpr int32_t kToolAxisVector = 2;

// End states of the program.
inline constexpr int32_t kEndRunning = 0;
inline constexpr int32_t kEndReached = 1;  // no more lines
inline constexpr int32_t kEndHandled = 2;

// Alarm codes; any code above 0 ends a run.
inline constexpr int32_t kAlarmNone = 0;
inline constexpr int32_t kAlarmArcRadii = 1;  // start and end radius differ
inline constexpr int32_t kAlarmZeroFeed = 2;  // a cutting move at feed 0 under CHECK F0
inline constexpr int32_t kAlarmNoStartCode = 3;   // data check
inline constexpr int32_t kAlarmCharacter = 4;     // a character not allowed
inline constexpr int32_t kAlarmTwoPoints = 5;     // two decimal points in one word
inline constexpr int32_t kAlarmRadiusOffset = 6;  // offset larger than an arc radius
inline constexpr int32_t kAlarmRotaryLock = 8;    // and 9: the run's rotary-lock checks
inline constexpr int32_t kAlarmRotaryUnlock = 9;
// The run refuses a move of more interpolation steps than it can take, or a
// move pitch of 0 or less.
inline constexpr int32_t kAlarmMoveSteps = 10;
// A NURBS curve that cannot be held or evaluated: an order outside 1 to 16,
// more points or knots than the buffers hold, a weight of 0 or less, a
// point whose weighted basis sums to 0.
inline constexpr int32_t kAlarmNurbsData = 11;
// Blocks refused as written, each at its own line: an address with no
// number after it, letters that make no word, a number out of range, a G
// code no controller of the dialect knows, a tool the tool table does not
// define, an offset number the offset memory does not hold.
inline constexpr int32_t kAlarmNoNumber = 12;
inline constexpr int32_t kAlarmNoWord = 13;
inline constexpr int32_t kAlarmNumberRange = 14;
inline constexpr int32_t kAlarmUnknownGCode = 15;
inline constexpr int32_t kAlarmUndefinedTool = 16;
inline constexpr int32_t kAlarmOffsetNumber = 17;
// A subprogram call whose program is found neither after the main program
// in its file nor as a file of its own.
inline constexpr int32_t kAlarmSubprogramMissing = 18;
// A lower-case address letter where the dialect takes none, and a
// character that belongs to no word of the plain G-code dialect.
inline constexpr int32_t kAlarmLowerCase = 19;
inline constexpr int32_t kAlarmNoNcCharacter = 20;
// A read module handed back a path record that is not a number: the program
// is refused there, the module named.
inline constexpr int32_t kAlarmModuleRecord = 21;

// Where the pass's alarm was raised: the line of the block in its own
// program, that program's name (empty for the main program) and the word
// as written (the character refused, for the line reader's alarms 4 and 5,
// with its 1-based column). Line 0: not recorded (the alarm's message names
// its own place).
struct NcAlarmPlace {
  int32_t Line = 0;
  std::string Program;
  std::string Text;
  int32_t Column = 0;
};

// Canned-cycle point arrays: their first and their largest capacity.
inline constexpr size_t kCyclePointCapacity = 1000;
inline constexpr size_t kMaxCyclePointCapacity = 50000;

// What the NC-comment plug-in delivered this run, per kind: above 0 data,
// 2 "do not call again".
struct CommentPluginStatus {
  int32_t Tool = 0;
  int32_t ToolLength = 0;
  int32_t Arbor = 0;
};

// The interpreter's modal state. The composed work offset and the number in
// force are the offset memory's.
struct NcModalState {
  // The motion mode in force (0 G00, 1-3 G01-G03, 0x84 NURBS) and the NC
  // cutting switch (the controller's OFF/ON CODE M codes). Each move carries
  // its own copies: with blocks read ahead these are already the later
  // blocks'.
  int32_t MotionMode = kMotionRapid;
  int32_t CuttingEnabled = 1;

  // Plane and tool-length axis; the controller definition's reader sets them
  // too.
  NcPlaneState Plane;
  int32_t PlaneCodeAtStart = 17;
  // Ends of moves the interpreter queued; a machine definition read drops
  // them.
  PendingMoveEnds PendingEnds;
  // The length in force (PreviousToolLength), the tool-length vector and the
  // length-offset flags; a tool change reads and writes them.
  LengthCompensationState Length;
  // The tool in the spindle and the next tool (kNoTool none); a tool table
  // read sets them too.
  NcToolNumbers Tools;

  // Motion.
  int32_t LastGCode = 0;   // 353 for G353 and so on
  int32_t LastMCode = -1;  // -1 before the first
  int32_t MoveExists = 0;  // the block moves at least one axis
  int32_t CannedCycle = kNoCannedCycle;
  int32_t HeidenhainCycle = kNoCannedCycle;
  int32_t DecimalPointMode = 0;
  int32_t ReturnLevel = 1;  // 0 R point (G99), 1 initial point (G98)
  int32_t LatheMode = 0;
  double Feed = 0.0;
  // Spindle: 1 after M03, -1 after M04, 0 after M05; the S word's speed.
  int32_t SpindleState = 0;
  double SpindleSpeed = 0.0;

  // Tool.
  int32_t BlockTool = 0;           // the tool number of the block
  int32_t LengthOffsetNumber = 0;  // H in force
  // A second copy of the length in force, set together with it.
  double ToolLengthCopy = 0.0;
  // The wear a BOTTOM tool point books with the length; 0 after a reset.
  float ProgramLengthWear = 0.0f;
  double RadiusOffset = 0.0;  // signed: the side of the path; 0 none
  int32_t ToolChangeState = -1;
  int32_t ToolAxisMode = kToolAxisOff;
  int32_t ToolAxisInterpolation = 0;
  // Keeps a MAZAK tool-length vector tilting with B.
  int32_t ToolAxisOverride = 0;
  double LeadAngle = 0.0;
  double TiltAngle = 0.0;
  Vec3 ToolAxisNormal{};  // the two tool-axis vectors' cross product

  // Work offsets at the start of the run, and the OSP rotation's transform
  // per work offset.
  WorkOffsetValues WorkOffsetAtStart{};
  int32_t SelectedWorkOffsetAtStart = 0;
  std::vector<WorkOffsetValues> WorkOffsetsAtStart =
      std::vector<WorkOffsetValues>(kWorkOffsetEntries, WorkOffsetValues{});
  std::vector<WorkOffsetValues> WorkOffsetTransforms =
      std::vector<WorkOffsetValues>(kWorkOffsetEntries, WorkOffsetValues{});

  // Positioning: 0 absolute (G90), 1 incremental (G91).
  int32_t PositioningMode = 0;
  // A plain G53 block (1), or a HEIDENHAIN line with M91 or M92 (91, 92),
  // positions in machine coordinates; the motion driver's
  // reference return is at stage kReferencePointReached at a reference point.
  int32_t MachineCoordinates = 0;
  int32_t ReferenceReturnStage = 0;
  // Tool-tip control length: moves derived from the machine position lose
  // the length in force on the tool-length axis.
  int32_t ToolTipLength = 0;

  // Coordinate transformations and interpolation forms.
  ScalingState Scaling;
  CoordinateRotation Rotation;
  TiltedPlaneState TiltedPlane;
  TiltedPlaneParams Swivel;
  PolarState Polar;
  CylindricalState Cylindrical;

  // HEIDENHAIN TOOL CALL: the length and radius deltas.
  double ToolCallDeltaLength = 0.0;
  double ToolCallDeltaRadius = 0.0;

  // Coordinate rotation or tilted plane: 0 none, above 0 in force.
  int32_t TransformState = 0;
  double RotationAngle = 0.0;
  double RotationCos = 1.0;
  double RotationSin = 0.0;
  int32_t WorkCoordinateDisplay = 1;

  // Program positions of the interpreter and of the path drawing.
  AxisPosition ProgramPosition{};
  AxisPosition DrawPosition{};

  // Counters.
  uint32_t MainLineCounter = 0;  // lines read from the main program
  int32_t BlockLine = 0;         // source line of the block being interpreted
  int32_t ShownLine = 0;
  int32_t CycleMoveCount = 0;
  int32_t OffsetMoveCount = 0;

  // Run state.
  int32_t EndState = kEndRunning;
  int32_t AlarmCode = kAlarmNone;
  NcAlarmPlace AlarmPlace;
  std::array<int32_t, 4> ReportCounters{};  // alarm and interference reports
  // 0 while waiting for the program-start character.
  int32_t ProgramStarted = 1;
  // A start character was met inside a subprogram level.
  int32_t SubprogramEnd = 0;

  CommentPluginStatus CommentPlugin;
  // Canned-cycle points: the motion mode and a value per point.
  std::vector<int32_t> CyclePointModes;
  std::vector<double> CyclePointValues;

  // The block interpreter's words, shifts, code tables and dialect records.
  InterpreterState Interp;
};

// What a move's block asks of the run besides moving, as the pass hands it
// out: events of the block rather than differences of modal state.
struct NcMoveEvents {
  // The block's last G code (92, 68, 69, 126 and 127 of OSP, 254, 255, 354,
  // 682, 17 to 19, 531 the run acts on).
  int32_t GCode = 0;
  // The tool change: the tool commanded and not yet loaded (kNoTool none,
  // and none while move ends are pending), M6 in the block, the block's own
  // tool number.
  int32_t PendingTool = kNoTool;
  int32_t ChangeCode = 0;
  int32_t BlockTool = 0;
  // Polar and cylindrical interpolation and tool-centre-point control: 1
  // switched on, 2 switched off since the move handed out before.
  int32_t Polar = 0;
  int32_t Cylindrical = 0;
  int32_t ToolCentre = 0;
  // The cylinder's divisor while cylindrical interpolation was on: the block
  // that ends it has cleared the interpreter's.
  double CylinderDivisor = 0.0;
  // The work-offset shift: 1 while the run is to take the program position
  // anew from the machine position, 2 once it is over; with its amount.
  int32_t WorkOffsetShift = 0;
  double WorkOffsetShiftAmount = 0.0;
  // A reference return of the block (G27, G28, G30); kReferenceNone none.
  int32_t ReferenceReturn = 0;
  // A dwell (G04) and its time, seconds.
  int32_t Dwell = 0;
  double DwellTime = 0.0;
  // A tilted working plane set or cancelled (G68.2, G254) while one is in
  // force: the plane's frame.
  std::optional<TiltedPlaneFrame> PlaneFrame;
};

// The modal values a move runs under, as they stood when the pass handed it
// out (the tool and the length in force as its tool change left them).
struct NcMoveModes {
  int32_t MachineCoordinates = 0;  // a G53 block, or M91/M92 of HEIDENHAIN
  int32_t ToolAxisMode = 0;
  int32_t CannedCycle = kNoCannedCycle;  // the cycle's G code
  int32_t ReferenceStage = 0;
  int32_t RotationState = 0;  // of the coordinate rotation (G68)
  // The move is a queued end of move (a tool-change route).
  int32_t QueuedEnd = 0;
  std::array<int32_t, 3> PlaneAxes{0, 1, 2};
  int32_t ToolLengthAxis = 2;
  int32_t ToolTipLength = 0;
  std::array<int32_t, 2> LatheModes{};
  std::array<int32_t, 2> RotaryLocked{};
  int32_t SpindleState = 0;
  double SpindleSpeed = 0.0;
  // The D and H numbers in force.
  int32_t RadiusOffsetNumber = 0;
  int32_t LengthOffsetNumber = 0;
  // The tilted working plane: its state (1 on, -1 being cancelled), whether
  // its matrix is in force, and the rotary solution the run found for it.
  int32_t TiltedPlaneState = 0;
  int32_t TiltedPlaneActive = 0;
  std::array<double, 2> PlaneSolution{};
  int32_t Polar = 0;
  double PolarAngleOffset = 0.0;
  int32_t Cylindrical = 0;
  int32_t CylinderSourceAxis = 0;
  double CylinderDivisor = 0.0;
  // The length in force, and the tool-length vector with its switch.
  double ToolLength = 0.0;
  Vec3 ToolLengthVector{};
  int32_t LengthVectorInUse = 0;
};

// Where a move goes, as its block end left it: what the per-step work
// interpolates.
struct NcMovePath {
  // The places the move goes between: the block end's (turned by a
  // coordinate rotation, mirrored, OSP-rotated) when Transformed, else the
  // move's own.
  AxisPosition Start{};
  AxisPosition End{};
  bool Transformed = false;
  // The motion the block end left (a mirror image reverses an arc's).
  int32_t MotionMode = kMotionRapid;
  // Arcs: centre, start radial, radii, sweep and length in the plane.
  Vec3 Centre{};
  Vec3 StartRadial{};
  double StartRadius = 0.0;
  double EndRadius = 0.0;
  double ArcAngle = 0.0;
  double Length = 0.0;
  // Long rotary movements the interpreter's own solution of the block told:
  // the steps do not tell them again.
  int32_t LongRotaryMovesTold = 0;
};

// The pass's move: the interpreter reads each block into it, and the pass
// hands it out with everything the run, the special blocks and the cut read
// of it (the record's own fields, filled when it is handed out), its path
// included once the block end has placed it. The steps and the special
// blocks work on it alone; its end is where the next block starts from.
// The texts are the pass's: valid until its next move.
struct NcMoveRecord : NcMove {
  // The move's own part, as the interpreter and its look-ahead copy it.
  NcMove& Geometry() { return *this; }

  int32_t Moves = 0;  // the block moves an axis
  // Inside a canned cycle: the driver counts this point as a cycle motion.
  int32_t CycleMotion = 0;
  // The line number shown (the innermost level's), the main line counter,
  // the line as read and the program it is read from (empty: the main one).
  int32_t Line = 0;
  uint32_t MainLine = 0;
  std::string_view Text;
  std::string_view Program;
  // The tool in the spindle for the move.
  int32_t Tool = 0;
  int32_t AnyAxisGiven = 0;
  std::array<int32_t, 5> AxisGiven{};
  NcMoveEvents Events;
  NcMoveModes Modes;
  // The path, once the block end has placed it (TakeMovePath).
  NcMovePath Path;
};

// One pass's NC state. The run, the data check and the path drawing each
// work on their own.
struct NcContext {
  NcContext() = default;
  NcContext(const NcContext&) = delete;
  NcContext& operator=(const NcContext&) = delete;

  NcLineBuffer Line;
  SubprogramStack Subprograms;
  NcModalState Modal;
  // The move being read and, once handed out, the move the pass hands out.
  NcMoveRecord Move;
  ProcessSnapshotTable Snapshots;
  // Where the pass has the machine: program, machine, tool tip and axis.
  MachinePositionState Position;
  // What the rotary solutions keep from one to the next.
  RotarySolveContext RotarySolve;
  // The block end positions FinishMove leaves.
  BlockEndState BlockEnd;
  // The curve of the last G6.2 block.
  NurbsCurve Nurbs;
  // The motion mode of the move the pass handed out last (rapid before the
  // first and after a NURBS curve's end): a conversion places that move,
  // between passes too, while the next block is read into Move.
  int32_t MoveMotionMode = kMotionRapid;
  // What the move handed out before saw of the modes whose switching is an
  // event: polar and cylindrical interpolation, the tool-axis mode, and the
  // cylinder's divisor while cylindrical interpolation is on.
  int32_t PolarSeen = 0;
  int32_t CylindricalSeen = 0;
  int32_t ToolAxisModeSeen = 0;
  double CylinderDivisorSeen = 0.0;
};

// What a pass reads and writes besides its context. What it only reads is
// open; what it writes (the controller memory, the work offset frame, the
// display flags, the run control, the host) is reached through a non-const
// bundle: a const one gives read access only, and a stage that writes takes
// the bundle as a non-const parameter.
class NcPassRecords {
 public:
  NcPassRecords(const Definitions& defs, ControllerMemory& memory, const ToolTable& tools,
                const AxisPosition& startPosition, WorkOffsetFrame& frame,
                DisplayListTable& display, const CurrentTool& tool, const ToolProfile& profile,
                RunControl& control, Host& shell)
      : Defs(defs),
        Tools(tools),
        StartPosition(startPosition),
        Tool(tool),
        Profile(profile),
        memory_(&memory),
        frame_(&frame),
        display_(&display),
        control_(&control),
        shell_(&shell) {}
  // A copy may write what its source may: none is made of a const bundle.
  NcPassRecords(NcPassRecords&) = default;
  NcPassRecords(const NcPassRecords&) = delete;
  NcPassRecords(NcPassRecords&&) = default;
  NcPassRecords& operator=(const NcPassRecords&) = delete;

  // Settings, controller, tools, machine.
  const Definitions& Defs;
  // The pass's tool table (the application's for a run, a copy for a pass
  // that leaves it as it is) and the start position; a plug-in's tool and
  // start point go to their owner through the reader (NcReader).
  const ToolTable& Tools;
  const AxisPosition& StartPosition;
  const CurrentTool& Tool;
  const ToolProfile& Profile;
  // The read plug-in that supplies the program (0 to 2); -1 none.
  int32_t ActiveReadPlugin = -1;
  // Subprogram calls, plug-in records, NURBS and comments; none when null.
  const BlockInterpreterHooks* BlockHooks = nullptr;

  // The offset memory and the rotary route switches the program changes:
  // the application's own for a run, a copy for a pass that must leave them
  // as they are.
  ControllerMemory& Memory() { return *memory_; }
  const ControllerMemory& Memory() const { return *memory_; }
  // The frame of the composed work offset (model files are loaded into and
  // saved in it) and the display flags that follow it.
  WorkOffsetFrame& Frame() { return *frame_; }
  DisplayListTable& Display() { return *display_; }
  // The reader takes back the line held at a stop and clears the one-shot
  // stop; the cutting mode is read.
  RunControl& Control() { return *control_; }
  const RunControl& Control() const { return *control_; }
  // Logs, messages and requests to the shell.
  Host& Shell() { return *shell_; }

 private:
  ControllerMemory* memory_;
  WorkOffsetFrame* frame_;
  DisplayListTable* display_;
  RunControl* control_;
  Host* shell_;
};

// Number of the line being read: the innermost subprogram level's counter,
// else the main line counter.
int32_t CurrentLineNumber(const NcContext& context);

}  // namespace vestan
