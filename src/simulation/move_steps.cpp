#include "simulation/move_steps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "machine/forward_kinematics.h"
#include "machine/interference_transforms.h"
#include "machine/multi_tool_pass.h"
#include "machine/path_geometry.h"
#include "machine/position_conversion.h"
#include "machine/rotary_angles.h"
#include "machine/rotary_axes.h"
#include "machine/rotary_solution.h"
#include "machine/structure_interference.h"
#include "nc/block_end.h"
#include "nc/nc_modal_operations.h"
#include "nc/nurbs.h"
#include "nc/position_update.h"
#include "platform/clock.h"
#include "simulation/interference_bookkeeping.h"
#include "simulation/run_reports.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"

namespace vestan {

namespace {

// The records one move's steps work on.
struct StepWork {
  StepWork(NcMoveRecord& move, MoveStepRecords& step)
      : S(step),
        Nc(step.Nc),
        Running(move),
        Run(step.Run),
        Position(step.Nc.Position),
        Pass(step.Pass),
        St(step.Pass.Steps),
        Defs(step.Defs),
        Checks(step.Defs.Checks),
        Control(step.Control),
        View(step.View),
        Records(step.Pass.Nc.Records) {}

  MoveStepRecords& S;
  // The pass's NC state the steps move the machine in.
  NcContext& Nc;
  // What the run reads of the move: the record the pass handed out, with
  // its path.
  NcMoveRecord& Running;
  RunState& Run;
  MachinePositionState& Position;
  RunPass& Pass;
  MoveStepState& St;
  const Definitions& Defs;
  const InterferenceCheckSettings& Checks;
  RunControl& Control;
  const RunViewHooks& View;
  NcPassRecords& Records;

  bool Rapid() const { return Running.MotionMode <= kMotionRapid; }
  bool Window() const { return View.Window.load() != 0; }
  // A rapid of a canned cycle counts as removing nothing.
  bool CycleRapid() const {
    return Running.Modes.CannedCycle != kNoCannedCycle && Running.CycleMotion != 0;
  }
  // How the step's poses are cut: the move's mode and cutting switch.
  CutMode PoseMode() const {
    return {Running.MotionMode, Running.CuttingEnabled, Running.CycleMotion};
  }
};

double Clean(double v) { return std::fabs(v) < 0.00005 ? 0.0 : v; }

void TracePose(const StepWork& w, int32_t status, const Vec3& t, const Vec3& a) {
  if (w.St.PoseTrace == nullptr) return;
  char line[256];
  std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.4f %.4f %d\n", Clean(t[0]), Clean(t[1]),
                Clean(t[2]), Clean(a[0]), Clean(a[1]), Clean(a[2]), status);
  *w.St.PoseTrace += line;
}

ReportPose PoseOf(const StepWork& w) {
  ReportPose pose;
  pose.Tip = w.Position.ToolTip;
  for (size_t r = 0; r < 2; ++r) {
    pose.RotaryLetters[r] = w.Defs.Controller.Rotary[r].Letter;
    pose.RotaryAngles[r] = w.Position.MachinePosition[3 + r];
  }
  return pose;
}

// The machine position of the program position the step set, as the
// session's update gives it.
void UpdateStepPosition(StepWork& w) {
  w.Control.Records.Check("a move of the machine position");
  UpdateMachinePosition(w.Nc, w.Records, PlacementOf(w.S.Work.Workpiece()));
}

void RaiseAlarm(StepWork& w, int32_t code, const std::string& why) {
  RaiseRunAlarm(w.Nc, code);
  w.S.Shell.Log("Line " + std::to_string(CurrentLineNumber(w.Nc)) + ": " + why);
}

// A window alone (no movie records, no image is asked for) that is still
// painting its last frame or resting after its handshake: a step's frame
// is published without its handshake, so no one reads the model
// between two steps.
bool WindowAtRest(const StepWork& w) {
  return w.View.EveryFrame.load() == 0 && w.Control.RedrawOnce.load() == 0 &&
         (w.View.WindowBehind.load() != 0 || SteadyNanoseconds() < w.View.WindowRestsUntil.load());
}

// The redraw handshake: the frame published, the records lent to the main
// thread until it has drawn; false when the run was aborted meanwhile.
bool Redraw(StepWork& w) {
  if (WindowAtRest(w)) {
    w.S.Frames.Publish();
    return w.Control.Abort.load() == 0;
  }
  w.S.Frames.Publish(0, true);
  return WaitForRedraw(w.Control, w.S.Shell);
}

// A frame between moves (skip cutting, the interference handshake): for a
// window alone it is given once the run has gone on for three times as long
// as the last such frame held it, so that a slow view costs the run at most
// a quarter of its time; meanwhile the frame is published without a wait.
bool PacedRedraw(StepWork& w) {
  using Clock = std::chrono::steady_clock;
  if (w.View.EveryFrame.load() == 0 && w.Control.RedrawOnce.load() == 0 &&
      Clock::now() < w.St.NextPacedFrame) {
    w.S.Frames.Publish();
    return w.Control.Abort.load() == 0;
  }
  const Clock::time_point start = Clock::now();
  const bool goOn = Redraw(w);
  const Clock::time_point end = Clock::now();
  w.St.NextPacedFrame = end + 3 * (end - start);
  return goOn;
}

// The position panes at a step, for whoever watches.
void ShowStep(StepWork& w, int64_t step) {
  if (w.Window()) w.S.Frames.Publish(static_cast<int32_t>(std::min<int64_t>(step, INT32_MAX)));
}

void SetStepStatus(StepWork& w, int32_t status) {
  if (w.Control.StepStatus.load() != status) w.Control.StepStatus.store(status);
}

// Feed moves show kStepFeed, rapids kStepRapid, when nothing was touched.
void SetIdleStatus(StepWork& w) { SetStepStatus(w, w.Rapid() ? kStepRapid : kStepFeed); }

void SaveStepPosition(StepWork& w) {
  SavePositionState(w.Position, w.Running.SourceLine, w.Running.Tool,
                    w.S.Memory.Offsets.ActiveWorkOffset);
}

// The cut attributes of the step: the tool's pen and, for a rapid that is
// no cycle rapid, bit 0; the move's source line.
void SetCutAttributes(StepWork& w) {
  uint8_t flag = w.S.Tool.PenTag;
  if (w.Rapid() && w.Running.CycleMotion == 0) flag |= 1;
  w.Run.CutFaceFlags = {flag, flag};
  w.Run.CutFaceAttributes = {w.Running.SourceLine, w.Running.SourceLine};
}

// Over-stroke at the machine position: false (axis kept) when one is passed.
bool WithinStroke(StepWork& w) {
  if (w.Defs.Limits.AnyLimit == 0 &&
      std::none_of(w.Defs.Limits.Enabled.begin(), w.Defs.Limits.Enabled.end(),
                   [](int32_t e) { return e != 0; }))
    return true;
  char letter = ' ';
  const int32_t axis =
      CheckOverStroke(w.Defs.Limits, w.Defs.Controller, w.Position.MachinePosition, letter);
  if (axis < 0) return true;
  w.St.OverStrokeAxis = axis;
  w.St.OverStrokeLetter = letter;
  return false;
}

bool TurningSetUp(const StepWork& w) {
  const MachineKinematics& k = w.Defs.Kinematics;
  const std::array<int32_t, 2>& lathe = w.Running.Modes.LatheModes;
  return k.TableType == kTableLathe || k.SecondTableType == kTableLathe || lathe[0] != 0 ||
         lathe[1] != 0;
}

// The turning revolution of a step: the workpiece turned about the turning
// axis in steps of at most the move pitch at the tool point's radius.
bool CutTurningRevolution(StepWork& w, double pitch) {
  const MachineKinematics& k = w.Defs.Kinematics;
  const std::array<int32_t, 2>& lathe = w.Running.Modes.LatheModes;
  size_t axis = 1;
  if (k.RotaryType != kRotaryMix && (k.TableType == kTableLathe || lathe[0] != 0)) axis = 0;
  const std::array<double, 2> radii = ComputeRotaryRadii(
      k, w.Defs.Controller, w.Position.ReferenceLength, w.Position.MachinePosition);
  const int64_t m = InterpolationStepCount(2.0 * kPi * radii[axis], pitch);
  if (m < 0) {
    RaiseAlarm(w, kAlarmMoveSteps, "a turning revolution needs more steps than a move may take");
    return false;
  }
  const double program = w.Position.ProgramPosition[3 + axis];
  double removed = 0.0;
  for (int64_t q = 0; q < m; ++q) {
    const double angle = static_cast<double>(q) * 360.0 / static_cast<double>(m);
    w.Position.ProgramPosition[3 + axis] = angle;
    w.Position.MachinePosition[3 + axis] = angle;
    ComputeToolTipAndAxis(k, w.Defs.Controller, w.Position.ReferenceLength,
                          w.Position.MachinePosition, w.Position.ToolTip, w.Position.ToolAxis);
    w.Pass.Cutter->CutPose(w.Position.ToolTip, w.Position.ToolAxis, w.PoseMode());
    removed += w.Run.PoseRemovedVolume;
  }
  w.Run.PoseRemovedVolume = removed;
  w.Position.ProgramPosition[3 + axis] = program;
  UpdateStepPosition(w);
  return true;
}

// Which structure checks a move's steps run: the settings and the tool's
// profile stay as they are while the move is stepped.
struct StepChecks {
  explicit StepChecks(const StepWork& w)
      : Tool(AnyPairOn(w.Checks, kPairToolVice, kPairArborVice)),
        Arbor(AnyPairOn(w.Checks, kPairArborVice, kPairHead2Work)),
        Head2(AnyPairOn(w.Checks, kPairHead2Work, kPairHead1Work)),
        Head1(AnyPairOn(w.Checks, kPairHead1Work, kPairHeadWork)),
        Head(AnyPairOn(w.Checks, kPairHeadWork, kNamedPairCount)),
        CutterRings(Tool ? CutterRingsOf(w.S.Profile) : ToolRings{}),
        ArborRings(Arbor ? ArborRingsOf(w.S.Profile) : ToolRings{}) {}

  bool Any() const { return Tool || Arbor || Head2 || Head1 || Head; }

  bool Tool, Arbor, Head2, Head1, Head;
  ToolRings CutterRings, ArborRings;
};

StructureCheckContext ChecksContext(const StepWork& w, InterferenceHits& hits) {
  const MoveStepRecords& s = w.S;
  return {s.Meshes,
          s.Defs.Machine,
          s.Defs.Kinematics,
          s.Defs.Controller,
          s.Defs.Checks,
          s.Nc.Position,
          s.Work,
          hits};
}

void RunStructureChecks(StructureCheckContext& context, const StepChecks& on, const Vec3& tip) {
  TableFrameTips tips;
  if (on.Tool) CheckToolArborInterference(context, on.CutterRings, tip, &tips);
  if (on.Arbor) CheckToolArborInterference(context, on.ArborRings, tip, &tips);
  if (on.Head2) CheckHead2Interference(context);
  if (on.Head1) CheckHead1Interference(context);
  if (on.Head) CheckHeadInterference(context);
}

void RunStructureChecks(StepWork& w, const StepChecks& on) {
  if (!on.Any()) return;
  StructureCheckContext context = ChecksContext(w, w.Run.Hits);
  RunStructureChecks(context, on, w.Position.ToolTip);
}

void RunStructureChecks(StepWork& w) { RunStructureChecks(w, StepChecks(w)); }

// Where the structure checks were found to raise nothing anywhere a move's
// steps go, so that a step there skips them: each would leave at its first
// box comparison. Worked out at most once per move, at its first step cut
// with others, from the line the move's first two positions point along; a
// step off that line (an arc, a conversion that bends the path, the rotary
// axes turning) is checked as before.
struct ClearSweep {
  bool Tried = false;
  bool Clear = false;
  LinearSweep Sweep;
  AxisPosition At{};
  RotarySinCos SinCos{};
  double ReferenceLength = 0.0;

  // Whether the position is one the sweep holds: what the checks read of
  // it other than the linear axes as it was, the linear axes and the tool
  // tip inside the sweep's boxes.
  bool Holds(const MachinePositionState& p) const {
    if (!Clear) return false;
    const AxisPosition& m = p.MachinePosition;
    if (m[3] != At[3] || m[4] != At[4] || p.RotarySinCos != SinCos ||
        p.ReferenceLength != ReferenceLength)
      return false;
    for (size_t k = 0; k < 3; ++k)
      if (!(m[k] >= Sweep.Lo[k] && m[k] <= Sweep.Hi[k] && p.ToolTip[k] >= Sweep.TipLo[k] &&
            p.ToolTip[k] <= Sweep.TipHi[k]))
        return false;
    return true;
  }

  // From the position of step i of n and the one before it: the box from
  // the one before to the end the steps point at, widened a little so that
  // rounding does not leave the last steps out.
  void Make(const StepWork& w, const StepChecks& on, const AxisPosition& before, int64_t i,
            int64_t n) {
    Tried = true;
    const MachinePositionState& p = w.Position;
    const AxisPosition& m = p.MachinePosition;
    if (before[3] != m[3] || before[4] != m[4]) return;
    const double ahead = static_cast<double>(n - i);
    Vec3 lo, hi;
    for (size_t k = 0; k < 3; ++k) {
      const double end = m[k] + ahead * (m[k] - before[k]);
      const double pad = 1e-6 * (1.0 + std::max(std::fabs(before[k]), std::fabs(end)));
      lo[k] = std::min(before[k], end) - pad;
      hi[k] = std::max(before[k], end) + pad;
    }
    if (!std::isfinite(lo[0] + lo[1] + lo[2] + hi[0] + hi[1] + hi[2])) return;
    InterferenceHits raised;
    StructureCheckContext context = ChecksContext(w, raised);
    Sweep = SweepOver(context, lo, hi);
    context.Sweep = &Sweep;
    RunStructureChecks(context, on, p.ToolTip);
    At = m;
    SinCos = p.RotarySinCos;
    ReferenceLength = p.ReferenceLength;
    Clear = AnyInterferenceFlag(raised) == 0;
  }
};

bool LayoutToolInUse(const StepWork& w) {
  const ToolLayout& layout = w.Defs.Tools.Layout;
  const int32_t tool = w.Running.Tool;
  if (tool == 0) return layout.Count >= 2;
  return tool > 0 && tool < kLayoutEntries && layout.Placed[static_cast<size_t>(tool)] != 0;
}

// The cut of the step; false when the run must end (an alarm of the
// turning revolution).
bool CutStep(StepWork& w, double pitch) {
  if (TurningSetUp(w)) return CutTurningRevolution(w, pitch);
  if (LayoutToolInUse(w)) {
    // The pass's seam, started afresh as a new one would be: a new seam at
    // every step would set up the mounted tool's cut context, and start and
    // join its worker threads, step after step.
    w.Pass.Cutter->StartAfresh();
    MultiToolPassRecords records = MultiToolPassOf(w.S, *w.Pass.Cutter);
    const PassCounters counters{w.Running.SourceLine, w.Running.MainLine, w.PoseMode()};
    RunMultiToolPass(records, w.Running.Tool, counters, w.Pass.MultiTool);
  } else {
    w.Pass.Cutter->CutPose(w.Position.ToolTip, w.Position.ToolAxis, w.PoseMode());
  }
  if (w.Run.PoseRemovedVolume > 0.0 && !w.CycleRapid()) w.Run.MarkProcessCut();
  if (!LayoutToolInUse(w)) RunStructureChecks(w);
  return true;
}

// Whether a watcher is shown the model at any step of a move (real cutting
// or steps shown), rather than only between moves.
bool StepsShown(const StepWork& w) {
  return w.Window() &&
         (w.Control.CuttingMode.load() == kCuttingReal || w.Control.ShowSteps.load() != 0);
}

// Whether the steps of a move may be cut together: nothing that shows the
// model between two steps, or stops the run on what a step removed, is
// armed (no window showing the steps unless it is at rest, no rapid-removal
// or spindle alarm, no turning, no layout tools), and the seam can. The
// structure checks and the holder's reach of the material are tried step
// by step before the cut (StepRaisesNothing); the cutting-load limits end a
// move only after its last step.
bool StepsCutTogether(StepWork& w, bool armed) {
  if ((StepsShown(w) && !WindowAtRest(w)) || w.Control.RedrawOnce.load() != 0 || armed ||
      w.Checks.SpindleCheck != 0)
    return false;
  if (TurningSetUp(w) || LayoutToolInUse(w)) return false;
  return w.Pass.Cutter->CutsPosesTogether(w.PoseMode());
}

// The machine's position, its saved position aside.
void PlaceMachine(MachinePositionState& position, const MachinePositionState& at) {
  const SavedPositionState saved = position.Saved;
  position = at;
  position.Saved = saved;
}

// The structure checks of the step at its position, before the steps
// gathered are cut: true when they raise nothing and the holder cannot meet
// the material, so that the step may join them. Only the head-to-workpiece
// checks and the holder look at the workpiece, for material a head face or
// the holder crosses; the steps before this one only take material away, so
// what they leave cannot raise what the model before them does not.
bool StepRaisesNothing(StepWork& w, const StepChecks& on, ClearSweep& sweep,
                       const AxisPosition& before, int64_t i, int64_t n) {
  ResetInterferenceFlags(w.Run.Hits);
  if (on.Any() && !sweep.Holds(w.Position)) {
    if (!sweep.Tried) sweep.Make(w, on, before, i, n);
    if (!sweep.Holds(w.Position)) RunStructureChecks(w, on);
  }
  return AnyInterferenceFlag(w.Run.Hits) == 0 &&
         !w.Pass.Cutter->CutsPoseAlone(w.Position.ToolTip, w.Position.ToolAxis);
}

bool KernelAlarm(const InterferenceHits& h) {
  return h.ArborHitFlag != 0 || h.BodyHitFlag != 0 || h.AttachmentHitFlag != 0 ||
         h.HeightHitFlag != 0 || h.ChipWidthHitFlag != 0;
}

bool SpindleAlarm(const StepWork& w, bool removed) {
  return w.Checks.SpindleCheck != 0 && removed &&
         SpindleConditionOf(w.Running, w.Checks) != SpindleCondition::kNone;
}

// The cutting-load limit of the current tool at a step that removed
// material: kinds 1 and 2 raise the alarm, the others write a limit line.
// writeLines: the NURBS curve writes none.
// The move's cutting-load limit, when its steps are checked against one.
const ToolLimitRecord* CuttingLoadLimit(const StepWork& w, double stepLength) {
  const int32_t tool = w.Running.Tool;
  const std::vector<ToolLimitRecord>& limits = w.Defs.Tools.Limits;
  if (w.Rapid() || tool < 0 || static_cast<size_t>(tool) >= limits.size()) return nullptr;
  const ToolLimitRecord& limit = limits[static_cast<size_t>(tool)];
  if (limit.Kind == 0 || !(limit.Values[0] > 0.0) || !(stepLength > 0.0)) return nullptr;
  return &limit;
}

bool CheckCuttingLoad(StepWork& w, double removed, double stepLength, bool writeLines) {
  const ToolLimitRecord* const checked = CuttingLoadLimit(w, stepLength);
  if (checked == nullptr) return false;
  const ToolLimitRecord& limit = *checked;
  const double value = limit.Values[0];
  const double section = removed / stepLength;
  const bool bySection = limit.Kind == 1 || limit.Kind == 11;
  const double measured = bySection ? section : w.Running.Feed * section / 60.0;
  if (!(value < measured)) return false;
  if (limit.Kind == 1 || limit.Kind == 2) {
    w.St.CuttingLoadAlarm = 1;
    w.Run.Hits.StepAlarmFlag = 1;
    SaveStepPosition(w);
    return true;
  }
  if (!writeLines) return false;
  if (!w.Pass.Reports.LimitStream)
    OpenCuttingLimitReport(w.Pass.Reports, w.Pass.ReportLinks, w.Defs.Tools, w.Running.Tool);
  WriteCuttingLimitLine(w.Pass.Reports, w.Pass.ReportLinks, PoseOf(w), measured);
  return false;
}

// The status of a step from what it removed and raised.
int32_t DecideStepStatus(StepWork& w, bool rapid, bool removed, bool armed, bool raised) {
  const InterferenceHits& h = w.Run.Hits;
  if (!removed && h.RemovalPendingFlag == 0) {
    if (AnyInterferenceFlag(h) != 0) return kStepAlarm;
    return rapid ? kStepRapid : kStepFeed;
  }
  if ((armed && rapid && h.RemovalPendingFlag == 0) || raised) return kStepAlarm;
  return kStepCutting;
}

// The redraw of step i of n at the SKIP VIEW interval.
// Whether step i of n is one the window is shown (real cutting or steps
// shown, every SkipView-th step and the last).
bool StepShown(const StepWork& w, int64_t i, int64_t n) {
  if (!StepsShown(w)) return false;
  const int64_t every = std::max<int64_t>(1, w.Defs.Settings.SkipView);
  return every == 1 || i == n || i % every == 0;
}

bool StepRedraw(StepWork& w, int64_t i, int64_t n) {
  // A frame asked for once (an image of the view) is drawn, watched or not.
  if (w.Control.RedrawOnce.load() != 0) return Redraw(w);
  if (!StepShown(w, i, n)) return true;
  return Redraw(w);
}

// Cuts the steps gathered (this move's and those the moves before left
// waiting) together, then does what each step does with its removal, in
// the steps' order at its own position, as it did after its own cut: the
// structure checks ran before the cut (StepRaisesNothing) and nothing here
// can raise an alarm or stop the run (StepsCutTogether). False when the run
// was aborted meanwhile.
bool CutGatheredSteps(StepWork& w) {
  std::vector<GatheredStep>& gathered = w.Pass.Gathered.Steps;
  if (gathered.empty()) return true;
  std::vector<PoseToCut> poses;
  poses.reserve(gathered.size());
  for (const GatheredStep& g : gathered) poses.push_back(g.Pose);
  std::vector<double> removedVolumes(poses.size(), 0.0);
  w.Pass.Cutter->CutPoses(poses, w.Pass.Gathered.Mode, removedVolumes);
  std::optional<MachinePositionState> now;
  for (size_t k = 0; k < gathered.size(); ++k) {
    const GatheredStep& g = gathered[k];
    const double volume = removedVolumes[k];
    ResetInterferenceFlags(w.Run.Hits);
    w.Run.PoseRemovedVolume = volume;
    if (volume > 0.0 && !g.CycleRapid) w.Run.MarkProcessCut();
    const double removedVolume = g.CycleRapid ? 0.0 : volume;
    const bool removed = removedVolume > 0.0;
    w.Run.Hits.ContactFlag = removed ? 1 : 0;
    // The machine stands at the step only for the cutting-load limit's line
    // or alarm, which read its position.
    if (removed && g.CheckLoad && g.Position >= 0) {
      if (!now) now = w.Position;
      PlaceMachine(w.Position, w.Pass.Gathered.Positions[static_cast<size_t>(g.Position)]);
      CheckCuttingLoad(w, removedVolume, g.StepLength, true);
    }
    const int32_t status = DecideStepStatus(w, g.Rapid, removed, false, false);
    SetStepStatus(w, status);
    TracePose(w, status, g.Pose.Tip, g.Pose.Axis);
  }
  if (now) PlaceMachine(w.Position, *now);
  const GatheredStep last = gathered.back();
  gathered.clear();
  w.Pass.Gathered.Positions.clear();
  return StepRedraw(w, last.Step, last.Count) && w.Control.Abort.load() == 0;
}

// The steps after the last one: the next start, the skip-cutting and
// interference redraws, the interference report, the cutting-load end.
MoveEnd AfterMove(StepWork& w) {
  w.St.MachineStart = w.Position.MachinePosition;
  const bool show = w.Control.ShowSteps.load() != 0;
  if (w.Control.CuttingMode.load() == kCuttingSkip && !show && w.Window()) {
    const int64_t line = CurrentLineNumber(w.Nc);
    if (line - w.St.LastSkipRedrawLine >= w.Defs.Settings.SkipBlock) {
      w.St.LastSkipRedrawLine = line;
      if (!PacedRedraw(w)) return w.St.End = MoveEnd::kAbort;
    }
  }
  const bool reportOn = w.Checks.Interference != 0;
  const bool anyCheck = AnyPairOn(w.Checks, 0, kNamedPairCount) || w.Checks.ArborCheck != 0 ||
                        w.Checks.HeightCheck != 0 || w.Checks.ChipWidthCheck != 0 ||
                        w.Checks.SpindleCheck != 0;
  if (((reportOn && anyCheck) || w.St.BlockAlarm != 0) && w.Window() && w.View.MultiProgram == 0)
    if (!PacedRedraw(w)) return w.St.End = MoveEnd::kAbort;
  // The report writes an entry only for a move that registered stop-class
  // hits; every such move gets its own entry.
  if (reportOn) WriteInterferenceReport(w.Pass.Reports, w.Pass.ReportLinks);
  if (w.St.CuttingLoadAlarm != 0) return w.St.End = MoveEnd::kCuttingLoad;
  return w.St.End = MoveEnd::kNone;
}

// A move not interpolated: the end taken at once, nothing cut.
MoveEnd Jump(StepWork& w, const AxisPosition& end) {
  ShowStep(w, 0);
  w.Run.PoseRemovedVolume = 0.0;
  SetIdleStatus(w);
  w.Position.ProgramPosition = end;
  UpdateStepPosition(w);
  w.St.MachineStart = w.Position.MachinePosition;
  w.St.Steps = 0;
  return w.St.End = MoveEnd::kNone;
}

// The machine position of a program position, as the update gives it
// (G53 moves: the block's end with the work offset and the tool put back).
AxisPosition MachineEndOf(const NcContext& nc, const NcMoveRecord& running,
                          const NcPassRecords& records, const AxisPosition& end) {
  AxisPosition machine = AddWorkOffset(end, records.Memory().Offsets.ActiveWorkOffset);
  machine[static_cast<size_t>(running.Modes.ToolLengthAxis)] += ToolLengthEffect(nc.Position);
  return machine;
}

// The tool axis at a program position's rotary angles.
Vec3 ToolAxisAt(const NcPassRecords& records, const AxisPosition& program) {
  const AxisPosition machine = AddWorkOffset(program, records.Memory().Offsets.ActiveWorkOffset);
  return RotatePointThroughRotaryAxes2(records.Defs.Kinematics, records.Defs.Controller,
                                       {machine[3], machine[4]});
}

ToolVectorMove PrepareToolVectorMove(const NcContext& nc, const NcMoveRecord& running,
                                     const NcPassRecords& records, const MoveStepPlan& plan,
                                     int64_t n) {
  const AxisPosition& start = plan.Path.Start;
  const AxisPosition& end = plan.End;
  ToolVectorMove v;
  if (running.Modes.ToolAxisMode != kToolAxisVector) return v;
  const Vec3 from = ToolAxisAt(records, start), to = ToolAxisAt(records, end);
  if (from == to) return v;
  v.On = true;
  v.Steps.StartVector = from;
  for (size_t k = 0; k < 3; ++k) v.Steps.VectorStep[k] = (to[k] - from[k]) / static_cast<double>(n);
  v.Steps.ArcCentre = plan.Path.Centre;
  v.TurnsTold = plan.Path.LongRotaryMovesTold;
  v.Steps.PlaneAxes = running.Modes.PlaneAxes;
  const Vec3 d{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  const double length = VectorLength(d);
  if (!IsArcMotion(running.MotionMode) && (d[0] != 0.0 || d[1] != 0.0) && length > 0.0)
    v.Tangent = {d[0] / length, d[1] / length, d[2] / length};
  const AxisPosition& machine = nc.Position.MachinePosition;
  v.Previous = {machine[3], machine[4]};
  return v;
}

// The rotary angles of step i: the machine angles that point the tool along
// the interpolated axis, less the rotary work offsets.
void PointToolAtStep(NcContext& nc, NcPassRecords& records, const RotaryModalInputs& inputs,
                     ToolVectorMove& v, int64_t i, AxisPosition& at) {
  const Definitions& defs = records.Defs;
  Vec3 axis{};
  ComputeInterpolationPoint(inputs, v.Steps, {at[0], at[1], at[2]},
                            static_cast<int32_t>(std::min<int64_t>(i, INT32_MAX)), v.Tangent, axis);
  const double length = VectorLength(axis);
  if (!(length > 0.0)) return;
  for (double& c : axis) c /= length;
  RotarySolver solver{
      defs.Kinematics, defs.Controller, inputs, nc.RotarySolve,
      [&nc, &records, &v](double before1, double before2, double after1, double after2) {
        // The interpreter's solution of the block told this turn.
        if (v.TurnsTold > 0) {
          --v.TurnsTold;
          return;
        }
        CheckLongRotaryMove(nc, records, before1, before2, after1, after2);
      }};
  const RotaryAngles angles =
      ChooseRotaryAnglesForToolAxis(solver, axis, v.Previous, MachineRotaryRanges(defs.Limits));
  v.Previous = angles;
  const WorkOffsetValues& offset = records.Memory().Offsets.ActiveWorkOffset;
  for (size_t r = 0; r < 2; ++r) at[3 + r] = angles[r] - offset[3 + r];
}

}  // namespace

int64_t InterpolationStepCount(double length, double pitch) {
  if (!(pitch > 0.0) || !std::isfinite(pitch) || !std::isfinite(length)) return -1;
  const double steps = std::ceil(length / pitch);
  if (!(steps <= static_cast<double>(kMaxStepsPerMove))) return -1;
  return std::max<int64_t>(1, static_cast<int64_t>(steps));
}

double RotaryLengthFactor(double startRadius, double endRadius) {
  return (startRadius + endRadius) * kPi / 360.0;
}

void WrapShortestRouteRotaries(const NcPassRecords& records, AxisPosition& at) {
  const StrokeLimits& limits = records.Defs.Limits;
  for (size_t r = 0; r < 2; ++r) {
    if (records.Memory().ShortestRoute[r] == 0 || limits.Enabled[3 + r] == 0) continue;
    WrapAngle360(at[3 + r], limits.Minimum[3 + r], limits.Maximum[3 + r]);
  }
}

MoveStepPlan PlanMoveSteps(const NcContext& nc, const NcMoveRecord& running,
                           const NcPassRecords& records, MoveStepState& st) {
  MoveStepPlan plan;
  const Definitions& defs = records.Defs;
  const ControllerDefinition& ctl = defs.Controller;
  const NcMoveModes& modes = running.Modes;
  const NcMovePath& path = plan.Path = running.Path;
  const WorkOffsetValues& offset = records.Memory().Offsets.ActiveWorkOffset;
  plan.RotaryInputs = MakeRotaryModalInputs(nc, records);

  // Radii, deltas and length factors.
  const AxisPosition& start = path.Start;
  AxisPosition& end = plan.End = path.End;
  st.EndRadii = ComputeRotaryRadii(defs.Kinematics, ctl, nc.Position.ReferenceLength,
                                   AddWorkOffset(end, offset));
  std::array<double, 5>& delta = plan.Delta;
  for (size_t a = 0; a < 3; ++a) delta[a] = end[a] - start[a];
  for (size_t r = 0; r < 2; ++r) {
    delta[3 + r] = records.Memory().ShortestRoute[r] != 0
                       ? GetRotaryAngleDelta(plan.RotaryInputs, start[3 + r], end[3 + r])
                       : end[3 + r] - start[3 + r];
    end[3 + r] = start[3 + r] + delta[3 + r];
  }
  WrapShortestRouteRotaries(records, end);
  const double fA = plan.LengthFactorA = RotaryLengthFactor(st.StartRadii[0], st.EndRadii[0]);
  const double fB = plan.LengthFactorB = RotaryLengthFactor(st.StartRadii[1], st.EndRadii[1]);
  st.StartRadii = st.EndRadii;

  // The length and the step count.
  plan.Rapid = running.MotionMode <= kMotionRapid;
  plan.Arc = IsArcMotion(running.MotionMode);
  for (size_t k = 0; k < 3; ++k) plan.PlaneAxes[k] = static_cast<size_t>(modes.PlaneAxes[k]);
  if (plan.Arc) {
    plan.Length = std::hypot(path.Length, delta[plan.PlaneAxes[2]]);
  } else {
    const double ra = delta[3] * fA, rb = delta[4] * fB;
    plan.Length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2] +
                            ra * ra + rb * rb);
  }
  plan.MachineMove = modes.MachineCoordinates != 0 ||
                     running.Events.GCode == kToolAxisDirectionCode ||
                     modes.ReferenceStage == kReferencePointReached;
  const bool vectorChange = modes.ToolAxisMode == kToolAxisVector && !plan.MachineMove &&
                            ToolAxisAt(records, start) != ToolAxisAt(records, end);
  plan.Forced = modes.TiltedPlaneActive != 0 || plan.MachineMove || vectorChange;

  const double pitch = plan.Pitch = defs.Settings.Pitch.MovePitch;
  plan.Count = InterpolationStepCount(plan.Length, pitch);
  plan.MachineStart = st.MachineStart;
  if (plan.MachineMove) {
    plan.MachineEnd = MachineEndOf(nc, running, records, end);
    double machineLength = 0.0;
    for (size_t a = 0; a < 5; ++a) {
      const double d = plan.MachineEnd[a] - plan.MachineStart[a];
      const double f = a == 3 ? fA : a == 4 ? fB : 1.0;
      machineLength += d * f * d * f;
    }
    plan.Count = InterpolationStepCount(std::sqrt(machineLength), pitch);
  }
  return plan;
}

void SetMoveStepCount(MoveStepPlan& plan, const NcContext& nc, const NcMoveRecord& running,
                      const NcPassRecords& records, int64_t n) {
  plan.Count = n;
  const double dn = static_cast<double>(n);
  if (plan.MachineMove)
    for (size_t a = 0; a < 5; ++a)
      plan.MachineStep[a] = (plan.MachineEnd[a] - plan.MachineStart[a]) / dn;
  for (size_t a = 0; a < 5; ++a) plan.Step[a] = plan.Delta[a] / dn;
  const NcMovePath& path = plan.Path;
  plan.AngleStep = (path.MotionMode == kMotionClockwise ? -1.0 : 1.0) * path.ArcAngle / dn;
  plan.Vector =
      plan.MachineMove ? ToolVectorMove{} : PrepareToolVectorMove(nc, running, records, plan, n);
}

void PlaceMoveStep(MoveStepPlan& plan, NcContext& nc, NcPassRecords& records, int64_t i) {
  const int64_t n = plan.Count;
  const double di = static_cast<double>(i);
  if (plan.MachineMove) {
    AxisPosition at = plan.MachineEnd;
    if (i != n)
      for (size_t a = 0; a < 5; ++a) at[a] = plan.MachineStart[a] + di * plan.MachineStep[a];
    nc.Position.MachinePosition = at;
    return;
  }
  const AxisPosition& start = plan.Path.Start;
  AxisPosition at = plan.End;
  if (i != n) {
    if (plan.Arc) {
      const NcMovePath& move = plan.Path;
      const size_t a0 = plan.PlaneAxes[0], a1 = plan.PlaneAxes[1], a2 = plan.PlaneAxes[2];
      const double dn = static_cast<double>(n);
      const double angle = di * plan.AngleStep;
      const double r = (1.0 - di / dn) * move.StartRadius + di / dn * move.EndRadius;
      const double u1 = move.StartRadial[a0], u2 = move.StartRadial[a1];
      const double c = std::cos(angle), s = std::sin(angle);
      at[a0] = move.Centre[a0] + r * (u1 * c - u2 * s);
      at[a1] = move.Centre[a1] + r * (u2 * c + u1 * s);
      at[a2] = start[a2] + di * plan.Step[a2];
    } else {
      for (size_t a = 0; a < 3; ++a) at[a] = start[a] + di * plan.Step[a];
    }
    for (size_t r = 3; r < 5; ++r) at[r] = start[r] + di * plan.Step[r];
    if (plan.Vector.On) PointToolAtStep(nc, records, plan.RotaryInputs, plan.Vector, i, at);
    WrapShortestRouteRotaries(records, at);
  }
  nc.Position.ProgramPosition = at;
}

void KeepMoveEnd(const MoveStepPlan& plan, NcMove& move) {
  if (plan.MachineMove) return;
  if (!plan.Path.Transformed) {
    move.End = plan.End;
    return;
  }
  for (size_t r = 3; r < 5; ++r) move.End[r] = plan.End[r];
}

namespace {

// What the steps of one ordinary move share while InterpolateMove takes
// them.
struct MoveStepping {
  explicit MoveStepping(StepWork& work) : W(work) {}

  StepWork& W;
  MoveStepPlan Plan;
  // The interference check watches this move's steps (a rapid, or a feed at
  // the rapid feedrate or above).
  bool Armed = false;
  // The steps' poses are gathered and cut at once.
  bool Together = false;
  // A step's cut raised an alarm.
  bool Alarm = false;
  // The tool has a cutting-load limit: the steps measure their removal.
  bool CheckLoad = false;
  double StepLength = 0.0;
};

// Plans the move and settles what must happen before its first step: the
// steps left waiting by the moves before, a locked rotary axis, a jump, a
// move pitch that gives no steps. An end there, else none and the plan
// divided into its steps.
std::optional<MoveEnd> BeginMoveSteps(MoveStepping& m) {
  StepWork& w = m.W;
  const ControllerDefinition& ctl = w.Defs.Controller;
  const NcMoveModes& modes = w.Running.Modes;
  MoveStepState& st = w.St;
  st.OverStrokeAxis = -1;
  st.CuttingLoadAlarm = 0;
  st.BlockAlarm = 0;
  st.End = MoveEnd::kNone;
  MoveStepPlan& plan = m.Plan = PlanMoveSteps(w.Nc, w.Running, w.Records, st);
  const std::array<double, 5>& delta = plan.Delta;
  const bool rapid = plan.Rapid;
  m.Armed = w.Checks.Interference != 0 && (rapid || w.Running.Feed >= w.Checks.RapidFeedrate);
  m.Together = StepsCutTogether(w, m.Armed);
  // Steps the moves before left waiting join this move's only when it is
  // stepped and cut as they are; else they are cut before it does anything.
  GatheredSteps& batch = w.Pass.Gathered;
  if (!batch.Steps.empty()) {
    const bool locked = modes.QueuedEnd == 0 && ((delta[3] != 0.0 && modes.RotaryLocked[0] != 0) ||
                                                 (delta[4] != 0.0 && modes.RotaryLocked[1] != 0));
    const bool jumps =
        (w.Defs.Settings.IgnoreG00 != 0 && rapid) || (plan.Length < ctl.Tolerance && !plan.Forced);
    if ((locked || jumps || plan.Count < 0 || !m.Together || !(batch.Mode == w.PoseMode())) &&
        !CutGatheredSteps(w))
      return st.End = MoveEnd::kAbort;
  }
  batch.Mode = w.PoseMode();

  // A locked rotary axis may not turn: the run ends before anything is cut.
  if (modes.QueuedEnd == 0) {
    if (delta[3] != 0.0 && modes.RotaryLocked[0] != 0) {
      RaiseAlarm(w, kAlarmRotaryLock, "rotary axis 1 turns while it is locked");
      return st.End = MoveEnd::kAlarm;
    }
    if (delta[4] != 0.0 && modes.RotaryLocked[1] != 0) {
      RaiseAlarm(w, kAlarmRotaryUnlock, "rotary axis 2 turns while it is locked");
      return st.End = MoveEnd::kAlarm;
    }
  }
  if (w.Defs.Settings.IgnoreG00 != 0 && rapid) return Jump(w, plan.End);
  if (plan.Length < ctl.Tolerance && !plan.Forced) return Jump(w, plan.End);

  const double pitch = plan.Pitch;
  const int64_t n = plan.Count;
  if (n < 0) {
    RaiseAlarm(w, kAlarmMoveSteps,
               !(pitch > 0.0) ? "the move pitch is 0 or less"
                              : "the move needs more than 100000000 steps at the move pitch");
    return st.End = MoveEnd::kAlarm;
  }
  st.Steps = n;
  const bool showSteps =
      (w.Defs.Settings.RealRotation != 0 && (delta[3] != 0.0 || delta[4] != 0.0)) ||
      (w.Defs.Settings.RealRapid != 0 && rapid && modes.CannedCycle == kNoCannedCycle);
  w.Control.ShowSteps.store(showSteps ? 1 : 0);
  m.StepLength = plan.Length / static_cast<double>(n);
  SetMoveStepCount(plan, w.Nc, w.Running, w.Records, n);
  m.CheckLoad = CuttingLoadLimit(w, m.StepLength) != nullptr;
  return std::nullopt;
}

// Step i cut on its own, and everything after its cut; false when the
// steps end here (m.Alarm, or the end in the step state).
bool CutMoveStep(MoveStepping& m, int64_t i) {
  StepWork& w = m.W;
  MoveStepState& st = w.St;
  const int64_t n = m.Plan.Count;
  // 5., 6. The cut and the structure checks.
  ResetInterferenceFlags(w.Run.Hits);
  w.Run.PoseRemovedVolume = 0.0;
  if (!CutStep(w, m.Plan.Pitch)) {
    m.Alarm = true;
    return false;
  }
  const double removedVolume = w.CycleRapid() ? 0.0 : w.Run.PoseRemovedVolume;
  const bool removed = removedVolume > 0.0;
  InterferenceHits& hits = w.Run.Hits;
  hits.ContactFlag = removed ? 1 : 0;
  // 7. Cutting-load limits.
  if (removed) CheckCuttingLoad(w, removedVolume, m.StepLength, true);
  // 8. The alarm test.
  const bool spindle = SpindleAlarm(w, removed);
  const bool kernel = KernelAlarm(hits);
  const bool raised =
      (m.Plan.Rapid && removed && m.Armed) || spindle || kernel || AnyInterferenceFlag(hits) != 0;
  if (raised) {
    hits.StepAlarmFlag = 1;
    st.BlockAlarm = 1;
    SaveStepPosition(w);
  }
  // 9. StepStatus.
  const int32_t status =
      DecideStepStatus(w, w.Rapid(), removed, m.Armed, spindle || kernel || raised);
  SetStepStatus(w, status);
  TracePose(w, status, w.Position.ToolTip, w.Position.ToolAxis);
  // 10. The detailed interference report and the stop decision.
  if (status == kStepAlarm) {
    RunReports& reports = w.Pass.Reports;
    // The step that opens the detailed report is its first line.
    if (!reports.InterferenceStream) OpenInterference2Report(reports, w.Pass.ReportLinks);
    if (reports.InterferenceStream && reports.DetailedReport == 1) {
      FormatInterferenceSummary(reports, w.Pass.ReportLinks);
      WriteInterferenceStepLine(reports, static_cast<int32_t>(std::min<int64_t>(i, INT32_MAX)),
                                static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)), PoseOf(w));
    }
    if (CheckStopOnInterference(w.Running, w.Run, w.Checks, w.S.Work, reports.Stops) != 0) {
      st.End = MoveEnd::kStopHit;
      return false;
    }
  }
  // 11., 12. The redraw handshake and the abort.
  if (!StepRedraw(w, i, n) || w.Control.Abort.load() != 0) {
    st.End = MoveEnd::kAbort;
    return false;
  }
  return true;
}

// What the steps cut together keep of the steps before.
struct StepGathering {
  explicit StepGathering(StepWork& w)
      : Checks(w),
        Prior(w.Position.MachinePosition),
        AtMost(w.Pass.Cutter->PosesTogetherAtMost()) {}

  const StepChecks Checks;
  ClearSweep Sweep;
  AxisPosition Prior;
  // The most steps gathered before they are cut, for the tool in use.
  const size_t AtMost;
};

// Step i placed, then cut on its own or gathered to be cut with the steps
// around it: their poses gathered, then cut at once, then what each step
// does with its removal in the steps' order (CutGatheredSteps). A step
// whose structure checks raise something ends the gathering before it.
// False when the steps end here.
bool TakeMoveStep(MoveStepping& m, StepGathering& g, int64_t i) {
  StepWork& w = m.W;
  MoveStepState& st = w.St;
  GatheredSteps& batch = w.Pass.Gathered;
  const int64_t n = m.Plan.Count;
  // 2., 3. Cut attributes and the machine position.
  SetCutAttributes(w);
  UpdateStepPosition(w);
  WrapShortestRouteRotaries(w.Records, w.Position.MachinePosition);
  const AxisPosition before = std::exchange(g.Prior, w.Position.MachinePosition);
  // 4. Over-stroke.
  if (!WithinStroke(w)) {
    st.End = MoveEnd::kOverStroke;
    return false;
  }
  // A window that has come to rest again, or a watcher no longer shown
  // every step, leaves the steps to be cut together.
  if (!m.Together && w.Window() && (WindowAtRest(w) || !StepsShown(w)))
    m.Together = StepsCutTogether(w, m.Armed);
  if (!m.Together) return CutMoveStep(m, i);
  if (StepRaisesNothing(w, g.Checks, g.Sweep, before, i, n)) {
    GatheredStep& step = batch.Steps.emplace_back();
    step.Step = i;
    step.Count = n;
    if (m.CheckLoad) {
      step.Position = static_cast<int32_t>(batch.Positions.size());
      batch.Positions.push_back(w.Position);
    }
    // Its holder misses the material: the steps before it only take
    // material away.
    step.Pose = {w.Position.ToolTip, w.Position.ToolAxis, w.Run.CutFaceFlags,
                 w.Run.CutFaceAttributes, true};
    step.Rapid = m.Plan.Rapid;
    step.CycleRapid = w.CycleRapid();
    step.CheckLoad = m.CheckLoad;
    step.StepLength = m.StepLength;
    // A step shown to a watcher come meanwhile (the window shown again
    // or due for its next frame, a movie begun), an image asked for and
    // an abort are served at this step, as the steps one at a time serve
    // them: the gathered steps are cut first, so that the frame does not
    // show the tool ahead of the cut. A watcher keeps the next steps
    // single while it is shown every step and not at rest. A step shown
    // to a window at rest is published without its handshake (an abort
    // is seen below).
    const bool shown = StepShown(w, i, n);
    const bool watched = shown && !WindowAtRest(w);
    if (shown && !watched) w.S.Frames.Publish();
    if (watched) m.Together = false;
    if (batch.Steps.size() < g.AtMost && !watched && w.Control.RedrawOnce.load() == 0 &&
        w.Control.Abort.load() == 0)
      return true;
  } else {
    // The steps before it are cut first; the step starts as it did.
    if (!CutGatheredSteps(w)) {
      st.End = MoveEnd::kAbort;
      return false;
    }
    SetCutAttributes(w);
    return CutMoveStep(m, i);
  }
  if (CutGatheredSteps(w)) return true;
  st.End = MoveEnd::kAbort;
  return false;
}

// After the last step taken: the gathered steps cut unless they may wait
// for the next move's, the move's end kept for the next block, then the
// move's end.
MoveEnd EndMoveSteps(MoveStepping& m) {
  StepWork& w = m.W;
  MoveStepState& st = w.St;
  GatheredSteps& batch = w.Pass.Gathered;
  // The steps of a move that ends as a plain move, checks no cutting load
  // and is not watched wait for the next moves' steps, where the run loop
  // lets them: its end (AfterMove) then does nothing with what they remove.
  const bool wait = batch.MayWait && m.Together && !m.Alarm && st.End == MoveEnd::kNone &&
                    !m.CheckLoad && !w.Window() && w.Control.RedrawOnce.load() == 0 &&
                    w.Control.Abort.load() == 0;
  if (!batch.Steps.empty() && !wait) {
    const MoveEnd stopped = st.End;
    if (!CutGatheredSteps(w)) st.End = MoveEnd::kAbort;
    // The over-stroke step set its attributes after the steps before it.
    if (stopped == MoveEnd::kOverStroke) {
      SetCutAttributes(w);
      st.End = stopped;
    }
  }
  if (m.Alarm) return st.End = MoveEnd::kAlarm;
  KeepMoveEnd(m.Plan, w.Running);
  if (st.End != MoveEnd::kNone) {
    st.MachineStart = w.Position.MachinePosition;
    return st.End;
  }
  return AfterMove(w);
}

}  // namespace

MoveEnd InterpolateMove(NcMoveRecord& running, MoveStepRecords& step) {
  StepWork w(running, step);
  MoveStepping m(w);
  if (const std::optional<MoveEnd> end = BeginMoveSteps(m)) return *end;
  StepGathering gathering(w);
  StepMove(m.Plan, w.Nc, w.Records, [&](int64_t i) { return TakeMoveStep(m, gathering, i); });
  return EndMoveSteps(m);
}

MoveEnd InterpolateNurbsMove(NcMoveRecord& move, MoveStepRecords& step) {
  StepWork w(move, step);
  MoveStepState& st = w.St;
  const ControllerDefinition& ctl = w.Defs.Controller;
  st.OverStrokeAxis = -1;
  st.CuttingLoadAlarm = 0;
  st.BlockAlarm = 0;
  st.End = MoveEnd::kNone;
  w.Control.ShowSteps.store(0);
  w.Control.LinePendingAtStop.store(0);
  const double pitch = w.Defs.Settings.Pitch.MovePitch;
  const bool armed =
      w.Checks.Interference != 0 && (w.Rapid() || w.Running.Feed >= w.Checks.RapidFeedrate);
  bool stopHit = false;
  // Ends that leave the machine's start as it was.
  bool endedAtOnce = false;
  const auto atStep = [&](const NurbsStep& step) {
    ShowStep(w, step.Index);
    SetCutAttributes(w);
    UpdateStepPosition(w);
    if (!WithinStroke(w)) {
      w.Run.Hits.StepAlarmFlag = 1;
      SaveStepPosition(w);
      st.End = MoveEnd::kOverStroke;
      return false;
    }
    ResetInterferenceFlags(w.Run.Hits);
    w.Run.PoseRemovedVolume = 0.0;
    w.Pass.Cutter->CutPose(w.Position.ToolTip, w.Position.ToolAxis, w.PoseMode());
    const bool removed = w.Run.PoseRemovedVolume > 0.0;
    if (removed) w.Run.MarkProcessCut();
    InterferenceHits& hits = w.Run.Hits;
    hits.ContactFlag = removed ? 1 : 0;
    const bool load =
        removed && CheckCuttingLoad(w, w.Run.PoseRemovedVolume, step.StepLength, false);
    const bool raised = SpindleAlarm(w, removed) || KernelAlarm(hits) || load;
    const int32_t status = DecideStepStatus(w, w.Rapid(), removed, armed, raised);
    SetStepStatus(w, status);
    TracePose(w, status, w.Position.ToolTip, w.Position.ToolAxis);
    if (status == kStepAlarm) {
      st.BlockAlarm = 1;
      stopHit =
          CheckStopOnInterference(w.Running, w.Run, w.Checks, w.S.Work, w.Pass.Reports.Stops) != 0;
      return false;
    }
    if (step.Index == step.Count && step.Span == step.Last) w.Control.RunEndedByCheck.store(0);
    return true;
  };
  const auto afterSpan = [&](const NurbsStep&) {
    if (w.Control.RunEndedByCheck.load() != 0) {
      st.End = MoveEnd::kAlarm;
      endedAtOnce = true;
      return false;
    }
    if (stopHit) st.End = MoveEnd::kStopHit;
    if (w.Control.Abort.load() != 0) st.End = MoveEnd::kAbort;
    if (st.End != MoveEnd::kNone) return false;
    if (ctl.StopOption == 2 && w.Window() && !Redraw(w)) {
      st.End = MoveEnd::kAbort;
      endedAtOnce = true;
      return false;
    }
    return true;
  };
  // The curve starts where the last move left the tool.
  switch (StepNurbsCurve(w.Nc, w.Records, st, pitch, atStep, afterSpan)) {
    case NurbsStepEnd::kTooManySteps:
      RaiseAlarm(w, kAlarmMoveSteps, "a NURBS span needs more steps than a move may take");
      return st.End = MoveEnd::kAlarm;
    case NurbsStepEnd::kNoPoint:
      // No point of the curve here: nothing is cut with it.
      RaiseAlarm(w, kAlarmNurbsData, "a NURBS point whose weighted basis sums to 0");
      return st.End = MoveEnd::kAlarm;
    case NurbsStepEnd::kStopped:
    case NurbsStepEnd::kDone:
      break;
  }
  if (endedAtOnce) return st.End;
  if (st.End != MoveEnd::kNone) {
    st.MachineStart = w.Position.MachinePosition;
    return st.End;
  }
  if (ctl.StopOption == 3 && w.Window() && !Redraw(w)) return st.End = MoveEnd::kAbort;
  const MoveEnd end = AfterMove(w);
  EndNurbsMotion(w.Nc);
  return end;
}

bool CutWaitingSteps(MoveStepRecords& step) {
  if (step.Pass.Gathered.Steps.empty()) return true;
  // The steps are booked against the move run last.
  StepWork w(step.Pass.Nc.Context.Move, step);
  return CutGatheredSteps(w);
}

MultiToolPassRecords MultiToolPassOf(const MoveStepRecords& step, CuttingSeam& cutting) {
  const Definitions& defs = step.Defs;
  return {defs.Tools,
          cutting,
          step.Profile,
          step.Nc.Position,
          step.Meshes,
          defs.Machine,
          defs.Kinematics,
          defs.Controller,
          defs.Checks,
          step.Work,
          step.Memory.Offsets.ActiveWorkOffset,
          defs.Settings.Pitch.WorkPitch,
          step.Shell,
          &step.Control.Abort};
}

namespace {

// A block that only moves the tool along a line or an arc: none of the
// coordinate-state blocks' work (no tilted working plane either), no tool
// commanded or changed, no dwell.
bool PlainMoveBlock(const MoveStepRecords& step, const NcMoveRecord& move) {
  const NcMoveEvents& e = move.Events;
  const bool plainCode = e.GCode >= 0 && e.GCode <= 3;
  return plainCode && e.Polar == 0 && e.Cylindrical == 0 && e.ToolCentre == 0 &&
         e.WorkOffsetShift == 0 && e.ReferenceReturn == kReferenceNone && e.Dwell == 0 &&
         !e.PlaneFrame && e.PendingTool == kNoTool && e.ChangeCode == 0 &&
         move.Modes.TiltedPlaneActive == 0 && step.Changer.LayoutShift == 0 &&
         move.MotionMode != kMotionNurbs;
}

}  // namespace

MoveEnd SimulateMove(NcMoveRecord& move, MoveStepRecords& step) {
  // Steps left waiting are cut before a block that does more than move.
  if (!PlainMoveBlock(step, move) && !CutWaitingSteps(step))
    return step.Pass.Steps.End = MoveEnd::kAbort;
  if (!HandleSpecialBlock(move, step)) return step.Pass.Steps.End = MoveEnd::kNone;
  if (move.MotionMode == kMotionNurbs) return InterpolateNurbsMove(move, step);
  return InterpolateMove(move, step);
}

}  // namespace vestan
