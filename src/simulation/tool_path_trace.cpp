#include "simulation/tool_path_trace.h"

#include <functional>
#include <memory>

#include "definitions/display_list_table.h"
#include "machine/position_conversion.h"
#include "nc/motion_driver.h"
#include "nc/nc_modal_operations.h"
#include "nc/nc_pass.h"
#include "nc/nurbs.h"
#include "nc/position_update.h"
#include "platform/progress.h"
#include "simulation/detached_pass.h"
#include "simulation/move_steps.h"
#include "simulation/run_loop.h"
#include "simulation/session_modules.h"

namespace vestan {

namespace {

// The records of one tracing: a pass that leaves the records it starts
// from as they were.
struct PathPass {
  explicit PathPass(const DetachedPassRecords& records)
      : Defs(records.Defs),
        Control(records.Control),
        Progress(records.Progress),
        Placement(WorkPlacementOf(records.Run)),
        Own(records),
        Nc(Own.Nc),
        Tool(Own.Tool),
        Changer(records.Run.Changer()),
        Records(Own.Pass.Records) {}

  const Definitions& Defs;
  // The shell's abort, and the progress the tracing shows.
  const RunControl& Control;
  ProgressState& Progress;
  // The tracing changes no workpiece: its placement holds for every move.
  const WorkpiecePlacement Placement;
  DetachedNcPass Own;
  NcContext& Nc;
  const CurrentTool& Tool;
  // The tool waiting in the changer and the layout shift, as the run would
  // take them up.
  ToolChangerState Changer;
  NcPassRecords& Records;
  MoveStepState Steps;
};

void UpdatePosition(PathPass& p) { UpdateMachinePosition(p.Nc, p.Records, p.Placement); }

// One move's tips: its start where the tool stands, then one a step.
class MoveTips {
 public:
  MoveTips(ToolPath& path, const PathPass& p, bool rapid) : path_(path) {
    path_.Moves.push_back({rapid, p.Tool.PenNumber, path_.Tips.size(), 0});
    Add(p.Nc.Position.ToolTip);
  }
  void Add(const Vec3& tip) {
    path_.Tips.push_back(tip);
    ++path_.Moves.back().Count;
  }

 private:
  ToolPath& path_;
};

// The tip of a step, where the run would cut.
void AddStep(PathPass& p, MoveTips& tips) {
  UpdatePosition(p);
  tips.Add(p.Nc.Position.ToolTip);
}

// One move stepped as the run steps it; false when the path ends here (a
// move the run would refuse).
bool TraceMove(PathPass& p, NcMoveRecord& move, ToolPath& path) {
  NcContext& nc = p.Nc;
  const Definitions& defs = p.Defs;
  MoveStepPlan plan = PlanMoveSteps(nc, move, p.Records, p.Steps);
  // Rapids left out with IGNORE G00, and moves within the tolerance: the
  // tool is taken to the end at once, as the run takes it.
  const bool ignored = defs.Settings.IgnoreG00 != 0 && plan.Rapid;
  if (ignored || (plan.Length < defs.Controller.Tolerance && !plan.Forced)) {
    nc.Position.ProgramPosition = plan.End;
    UpdatePosition(p);
    p.Steps.MachineStart = nc.Position.MachinePosition;
    return true;
  }
  if (plan.Count < 0) return false;
  // The second path takes a linear move as one chord.
  const bool linear = plan.Rapid || move.MotionMode == kMotionLinear;
  SetMoveStepCount(plan, nc, move, p.Records, path.Chords && linear ? 1 : plan.Count);
  MoveTips tips(path, p, plan.Rapid);
  StepMove(plan, nc, p.Records, [&](int64_t) {
    AddStep(p, tips);
    // The next machine-coordinate move starts from the wrapped angles, as
    // the run's does.
    WrapShortestRouteRotaries(p.Records, nc.Position.MachinePosition);
    return true;
  });
  KeepMoveEnd(plan, move);
  p.Steps.MachineStart = nc.Position.MachinePosition;
  return true;
}

// A NURBS curve span by span, as the run steps it; false when the path ends
// here.
bool TraceNurbsMove(PathPass& p, ToolPath& path) {
  NcContext& nc = p.Nc;
  const double pitch = p.Defs.Settings.Pitch.MovePitch;
  MoveTips tips(path, p, false);
  const NurbsStepEnd end = StepNurbsCurve(
      nc, p.Records, p.Steps, pitch,
      [&](const NurbsStep&) {
        AddStep(p, tips);
        return true;
      },
      [&](const NurbsStep&) { return p.Control.Abort.load() == 0; });
  p.Steps.MachineStart = nc.Position.MachinePosition;
  EndNurbsMotion(nc);
  return end == NurbsStepEnd::kDone || end == NurbsStepEnd::kStopped;
}

// The tracing as a visitor of its pass: each move that remains after the
// special blocks traced; the shell's abort ends the tracing after a move.
struct PathVisitor : NcPassVisitor {
  PathVisitor(PathPass& pass, ToolPath& path) : P(pass), Path(path) {}
  PathPass& P;
  ToolPath& Path;

  bool Move(NcMoveRecord& move) {
    UpdateFileProgress(P.Progress, 0);
    if (HandleSpecialBlock({P.Nc, move, P.Records, P.Steps, P.Placement, P.Changer, nullptr})) {
      const bool on =
          move.MotionMode == kMotionNurbs ? TraceNurbsMove(P, Path) : TraceMove(P, move, Path);
      if (!on) return false;
    }
    if (P.Control.Abort.load() == 0) return true;
    Path.Aborted = true;
    return false;
  }
};

}  // namespace

ToolPath TraceToolPath(const DetachedPassRecords& records, bool chords) {
  ToolPath path;
  path.Chords = chords;
  path.Pen = records.Run.Tool().PenNumber;
  auto pass = std::make_unique<PathPass>(records);
  PathPass& p = *pass;
  NcContext& nc = p.Nc;
  const std::string& program = records.Defs.Paths.NcProgram;
  if (program.empty() && p.Records.ActiveReadPlugin < 0) return path;
  // A module reads one program at a time: while a run reads through it, an
  // opening here would start the run's reading over.
  if (p.Records.ActiveReadPlugin >= 0 && records.Control.CuttingMode.load() != kCuttingIdle) {
    records.Shell.Log("The path of " + program +
                      " is not drawn during a run: its module reads it for the run.");
    return path;
  }
  path.Traced = true;
  p.Own.Reset();
  UpdatePosition(p);
  p.Steps.MachineStart = nc.Position.MachinePosition;
  // A program that cannot be read is said so by the open below, as a run
  // says it.
  LoadNcProgramText(nc, p.Records, p.Own.Pass.Reader);
  path.ProgramTime = LastWriteTime(program);
  BeginFileProgress(records.Progress, program, "パス表示", "Draw Path",
                    ProgramSourceOf(records.Modules, program));
  if (p.Own.Pass.OpenLoaded() != kNcProgramNotOpened) {
    PathVisitor visitor(p, path);
    // The tool change as the run makes it, on the tracing's own tool
    // records: the new tool's length places the tips and its pen colours the
    // path.
    const std::function<void(int32_t)> load = [&p](int32_t tool) { p.Own.LoadTool(p.Defs, tool); };
    const std::function<void()> preselected;
    RunNcPass(p.Own.Pass, visitor, p.Changer, p.Placement, {load, preselected});
  }
  p.Own.Pass.Close();
  EndFileProgress(records.Progress);
  return path;
}

const ToolPaths& UpdateToolPaths(const DetachedPassRecords& records,
                                 const DisplayListTable& display, ToolPathTraces& traces) {
  const uint64_t full = display.Serial(kListPath);
  if (traces.Serials[0] != full) {
    traces.Paths.Full = TraceToolPath(records, false);
    traces.Serials[0] = full;
  }
  const uint64_t chords = display.Serial(kListPath2);
  if (traces.Serials[1] != chords) {
    traces.Paths.Chords = TraceToolPath(records, true);
    traces.Serials[1] = chords;
  }
  return traces.Paths;
}

}  // namespace vestan
