#include "simulation/run_loop.h"

#include <functional>
#include <string>

#include "modelfiles/dme_file.h"
#include "nc/block_end.h"
#include "nc/line_reader.h"
#include "nc/motion_driver.h"
#include "nc/nc_modal_operations.h"
#include "nc/nc_pass.h"
#include "nc/position_update.h"
#include "nc/tool_length_offset.h"
#include "simulation/move_steps.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_modules.h"
#include "simulation/session_tools.h"

namespace vestan {
namespace {

bool Windowed(const RunViewHooks& view) { return view.Window.load() != 0; }

// The snapshot of the process that ends now, saved (in the frame, as the
// settings' export option says) when snapshots are on and the process
// removed material; a failure is logged to host.
void TakeProcessSnapshot(RunRecords& records, const Settings& settings,
                         const WorkOffsetFrame& frame, Host& host) {
  const std::string name = NextProcessSnapshot(records.Nc().Snapshots, records.Run(), host);
  if (name.empty()) return;
  std::string error;
  if (SaveWorkModel(records.Work().Workpiece(), name, 0, settings.ExportInWork, frame, &error) !=
      kSaveOk)
    host.Log("cannot save the process model \"" + name + "\": " + error);
}

// The tool goes into the spindle: the outgoing process closed, the tool set
// up.
void LoadTool(const RunLoopRecords& loop, int32_t tool) {
  RunRecords& records = loop.Tool.Records;
  const Definitions& defs = loop.Tool.Defs;
  CutWaitingSteps(records.Pass()->Step);
  CloseToolLengths(records, defs.Checks, loop.Control.CuttingMode.load(), loop.App.EnglishMode,
                   loop.LengthReportLines);
  loop.Control.StepStatus.store(kStepRapid);
  TakeProcessSnapshot(records, defs.Settings, loop.Frame, loop.Shell);
  PutToolInSpindle(records.Nc(), tool);
  ApplyToolChange(loop.Tool, tool, defs.Settings.Pitch.WorkPitch, LengthBooking::kIntoMemory);
  if (Windowed(loop.RunView)) loop.Shell.RequestShellUpdate(ShellUpdate::kSecondView);
}

// The name of the subprogram being read; empty in the main program.
std::string_view SubprogramName(const NcContext& nc) {
  const SubprogramStack& stack = nc.Subprograms;
  if (stack.Depth <= 0 || stack.Depth > kMaxSubprogramLevels) return {};
  return stack.Levels[static_cast<size_t>(stack.Depth - 1)].Name;
}

// The block's text: the line read, or the move of the module that reads
// the program (written into moduleText).
std::string_view BlockText(const ModuleLinks& modules, const NcReader& reader,
                           std::string_view line, std::string& moduleText) {
  if (modules.ActiveRead < 0 || reader.Plugin == nullptr) return line;
  moduleText = ModuleMoveText(reader.Record, reader.Plugin->Has(ReadPluginEntry::kPathIjk));
  return moduleText;
}

// The block shown in the status bar: a move's, or the line held at a stop.
void ShowBlock(BlockDisplay& shown, const RunViewHooks& view, Host& host, int32_t line,
               std::string_view text, std::string_view program) {
  shown.Show(line, text, nullptr, program);
  if (Windowed(view)) host.RequestShellUpdate(ShellUpdate::kNcInfo);
}

// The tool change's calls into the run: the tool loaded, the magazine
// shown after a new preselection.
struct RunToolCalls {
  explicit RunToolCalls(const RunLoopRecords& loop)
      : Load([loop](int32_t tool) { LoadTool(loop, tool); }), Preselected([loop] {
          CutWaitingSteps(loop.Tool.Records.Pass()->Step);
          if (Windowed(loop.RunView)) loop.Shell.RequestShellUpdate(ShellUpdate::kMagazine);
        }) {}
  std::function<void(int32_t)> Load;
  std::function<void()> Preselected;
  ToolChangeCalls Calls() const { return {Load, Preselected}; }
};

void StoreToolOfProcess(RunRecords& records, Host& host) {
  StoreProcessTool(records.Nc().Snapshots, records.Run(), ToolInSpindle(records.Nc()), host);
}

// The run as a visitor of its pass: stop blocks obeyed with their pause, the
// block shown, each move simulated; the end of the program, an alarm and a
// check that ends the run are recorded in the run control.
struct RunVisitor : NcPassVisitor {
  // The read blocks' progress counters shown are progress's; the editor
  // follows the run through modules.
  RunVisitor(const RunLoopRecords& loop, ModuleLinks& modules, const ProgressState& progress)
      : R(loop.Tool.Records),
        Control(loop.Control),
        Shell(loop.Shell),
        View(loop.RunView),
        Modules(modules),
        Progress(progress),
        Step(R.Pass()->Step) {}
  RunRecords& R;
  RunControl& Control;
  Host& Shell;
  const RunViewHooks& View;
  ModuleLinks& Modules;
  const ProgressState& Progress;
  // What the moves' steps take, and the frames the visitor shows.
  MoveStepRecords& Step;

  bool ObeysStops() const { return true; }
  // Every move is run, those read before the program-start character too.
  bool SkipsUntilStarted() const { return false; }
  // The steps left waiting for the next moves' steps (CutWaitingSteps) are
  // cut before whatever between moves reads or shows what they remove.
  void Ended() {
    CutWaitingSteps(Step);
    Control.RunEndedByCheck.store(1);
  }
  bool BeforeMove() {
    // A frame asked for once (an image of the view) is drawn between blocks
    // too, not only at a move's steps.
    if (Control.RedrawOnce.load() == 0) return true;
    if (!CutWaitingSteps(Step)) return false;
    Step.Frames.Publish(0, true);
    return WaitForRedraw(Control, Shell);
  }
  bool AtStopBlock() {
    if (!CutWaitingSteps(Step)) return false;
    // An arming in the line held counts before the run stops there.
    TakeProcessRestart(R.Nc().Snapshots, R.Run());
    std::string moduleText;
    ShowBlock(R.Block(), View, Shell, CurrentLineNumber(R.Nc()),
              BlockText(Modules, Step.Pass.Nc.Reader, R.Nc().Line.View(), moduleText),
              SubprogramName(R.Nc()));
    if (Windowed(View)) {
      Step.Frames.Publish();
      Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
    }
    if (!PauseAtStop(Control, Shell)) return false;
    // The line held runs on the next request.
    Control.OneShotStop.store(0);
    return true;
  }
  // The editor follows on the main thread.
  void Requested() { Modules.EditorMoves.Push(R.Pass()->Nc.Reader.Editor.CursorMoves); }
  bool Aborted() const { return Control.Abort.load() != 0; }
  void Read(NcMoveRecord& move) {
    // The processes' cut flags start anew after the steps before are booked.
    if (R.Nc().Snapshots.ProcessesRestart != 0) CutWaitingSteps(Step);
    TakeProcessRestart(R.Nc().Snapshots, R.Run());
    // The progress counters are the reader's, on this thread: the shell
    // shows them from this copy.
    const BlockDisplay::Progress read{R.Nc().Subprograms.Depth, Progress.Counter,
                                      Progress.FileCounter, Progress.FileTotal};
    std::string moduleText;
    const std::string_view text = BlockText(Modules, Step.Pass.Nc.Reader, move.Text, moduleText);
    R.ReadBlock().Show(move.Line, text, &read, move.Program);
    if (Control.CuttingMode.load() < kCuttingShowResult || Control.ShowSteps.load() != 0)
      ShowBlock(R.Block(), View, Shell, move.Line, text, move.Program);
  }
  void ToolChanged(ToolChangeKind) {
    CutWaitingSteps(Step);
    StoreToolOfProcess(R, Shell);
  }
  bool Move(NcMoveRecord& move) {
    const MoveEnd end = SimulateMove(move, Step);
    if (end == MoveEnd::kAbort || Control.Abort.load() != 0) return false;
    if (end == MoveEnd::kNone) return true;
    Control.RunEndedByCheck.store(1);
    return false;
  }
};

void EndRun(const RunLoopRecords& loop, EditorMoveQueue& editorMoves) {
  RunRecords& records = loop.Tool.Records;
  CutWaitingSteps(records.Pass()->Step);
  // What the run kept only to cut its steps together goes with its last
  // cut: the pass outlives the run (a model written out after it).
  GatheredSteps& gathered = records.Pass()->Gathered;
  std::vector<GatheredStep>().swap(gathered.Steps);
  std::vector<MachinePositionState>().swap(gathered.Positions);
  records.Pass()->Cutter->EndRun();
  // The main stream is the reader's; a read module closes through it too.
  records.Pass()->Nc.Close();
  editorMoves.Push(records.Pass()->Nc.Reader.Editor.CursorMoves);
  TakeProcessRestart(records.Nc().Snapshots, records.Run());
  TakeProcessSnapshot(records, loop.Tool.Defs.Settings, loop.Frame, loop.Shell);
}

}  // namespace

void CloseToolLengths(RunRecords& records, const InterferenceCheckSettings& checks,
                      int32_t cuttingMode, int32_t englishMode, std::string& reportLines) {
  const int32_t tool = ToolInSpindle(records.Nc());
  const CurrentTool& current = records.Tool();
  const std::string name = current.Tool.Name.value_or("");
  const ToolLengthReportInputs in{checks, cuttingMode,           englishMode,       tool, 0,
                                  name,   current.Arbor.Present, current.Tool.Kind, 0};
  const int32_t process = records.Run().CurrentProcess;
  int32_t present =
      process >= 0 && static_cast<size_t>(process) < records.Run().ProcessCutFlags.size()
          ? records.Run().ProcessCutFlags[static_cast<size_t>(process)]
          : 0;
  reportLines += FormatToolLengthCheck(in, records.Lengths(), present);
}

void RunToolChange(const RunLoopRecords& loop) {
  RunRecords& records = loop.Tool.Records;
  const RunToolCalls calls(loop);
  if (ChangeToolByAtcType(records.Pass()->Nc, records.Changer(), WorkPlacementOf(records),
                          calls.Calls()) != ToolChangeKind::kNone)
    StoreToolOfProcess(records, loop.Shell);
}

namespace {

// The run's records are the run thread's from its start to its end.
class HeldRecords {
 public:
  explicit HeldRecords(RunControl& control) : control_(control) { control_.Records.Take(); }
  ~HeldRecords() { control_.Records.Lend(); }
  HeldRecords(const HeldRecords&) = delete;
  HeldRecords& operator=(const HeldRecords&) = delete;

 private:
  RunControl& control_;
};

}  // namespace

int32_t SimulationThreadProc(Session& s) {
  RunControl& control = s.Control;
  const HeldRecords held(control);
  StartRunPass(s);
  s.Records.Lengths() = ToolLengthChecks{};
  s.LengthReportLines.clear();
  s.Records.Block().Clear();
  s.Records.ReadBlock().Clear();
  control.ShowSteps.store(0);
  control.StepStatus.store(kStepCutting);
  control.RunEndedByCheck.store(0);
  // A line held at a stop of an aborted run is not this run's.
  control.LinePendingAtStop.store(0);
  RunPass& pass = *s.Records.Pass();
  // This loop cuts the steps left waiting wherever something between moves
  // would see them.
  pass.Gathered.MayWait = true;

  UpdateSessionPosition(s.Records, s.PassSources);
  pass.Steps.MachineStart = s.Records.Nc().Position.MachinePosition;
  OpenCuttingLimitReport(pass.Reports, pass.ReportLinks, s.Defs.Tools,
                         ToolInSpindle(s.Records.Nc()));
  // A program that cannot be read ends the run before its first block; the
  // reader has said which and why.
  if (pass.Nc.Open() == kNcProgramNotOpened) {
    control.RunEndedByCheck.store(1);
    return 0;
  }
  const RunLoopRecords loop{{s.Records, s.Defs, s.Memory.Offsets, s.Display},
                            s.Shell,
                            s.App,
                            s.Frame,
                            control,
                            s.RunView,
                            s.LengthReportLines};
  RunVisitor visitor(loop, s.Modules, s.Progress);
  const RunToolCalls calls(loop);
  RunNcPass(pass.Nc, visitor, s.Records.Changer(), WorkPlacementOf(s.Records), calls.Calls());
  EndRun(loop, s.Modules.EditorMoves);
  return 0;
}

}  // namespace vestan
