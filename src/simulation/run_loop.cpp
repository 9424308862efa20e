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
#include "simulation/session_files.h"
#include "simulation/session_modules.h"
#include "simulation/session_tools.h"

namespace vestan {
namespace {

bool Windowed(const RunViewHooks& view) { return view.Window.load() != 0; }

// The tool goes into the spindle: the outgoing process closed, the tool set
// up.
void LoadTool(Session& s, int32_t tool) {
  CutWaitingSteps(s.Records.Pass()->Step);
  CloseToolLengths(s);
  s.Control.StepStatus.store(kStepRapid);
  TakeProcessSnapshot(s);
  PutToolInSpindle(s.Records.Nc(), tool);
  ApplyToolChange({s.Records, s.Defs, s.Memory.Offsets, s.Display}, tool,
                  s.Defs.Settings.Pitch.WorkPitch);
  if (Windowed(s.RunView)) s.Shell.RequestShellUpdate(ShellUpdate::kSecondView);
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
void ShowBlock(Session& s, int32_t line, std::string_view text, std::string_view program) {
  s.Records.Block().Show(line, text, nullptr, program);
  if (Windowed(s.RunView)) s.Shell.RequestShellUpdate(ShellUpdate::kNcInfo);
}

// The tool change's calls into the session: the tool loaded, the magazine
// shown after a new preselection.
struct RunToolCalls {
  explicit RunToolCalls(Session& s)
      : Load([&s](int32_t tool) { LoadTool(s, tool); }), Preselected([&s] {
          CutWaitingSteps(s.Records.Pass()->Step);
          if (Windowed(s.RunView)) s.Shell.RequestShellUpdate(ShellUpdate::kMagazine);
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
  explicit RunVisitor(Session& session) : S(session), Step(session.Records.Pass()->Step) {}
  Session& S;
  // What the moves' steps take, and the frames the visitor shows.
  MoveStepRecords& Step;

  bool ObeysStops() const { return true; }
  // Every move is run, those read before the program-start character too.
  bool SkipsUntilStarted() const { return false; }
  // The steps left waiting for the next moves' steps (CutWaitingSteps) are
  // cut before whatever between moves reads or shows what they remove.
  void Ended() {
    CutWaitingSteps(Step);
    S.Control.RunEndedByCheck.store(1);
  }
  bool BeforeMove() {
    // A frame asked for once (an image of the view) is drawn between blocks
    // too, not only at a move's steps.
    if (S.Control.RedrawOnce.load() == 0) return true;
    if (!CutWaitingSteps(Step)) return false;
    Step.Frames.Publish(0, true);
    return WaitForRedraw(S.Control, S.Shell);
  }
  bool AtStopBlock() {
    if (!CutWaitingSteps(Step)) return false;
    // An arming in the line held counts before the run stops there.
    TakeProcessRestart(S.Records.Nc().Snapshots, S.Records.Run());
    std::string moduleText;
    ShowBlock(S, CurrentLineNumber(S.Records.Nc()),
              BlockText(S.Modules, Step.Pass.Nc.Reader, S.Records.Nc().Line.View(), moduleText),
              SubprogramName(S.Records.Nc()));
    if (Windowed(S.RunView)) {
      Step.Frames.Publish();
      S.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
    }
    if (!PauseAtStop(S.Control, S.Shell)) return false;
    // The line held runs on the next request.
    S.Control.OneShotStop.store(0);
    return true;
  }
  // The editor follows on the main thread.
  void Requested() { S.Modules.EditorMoves.Push(S.Records.Pass()->Nc.Reader.Editor.CursorMoves); }
  bool Aborted() const { return S.Control.Abort.load() != 0; }
  void Read(NcMoveRecord& move) {
    // The processes' cut flags start anew after the steps before are booked.
    if (S.Records.Nc().Snapshots.ProcessesRestart != 0) CutWaitingSteps(Step);
    TakeProcessRestart(S.Records.Nc().Snapshots, S.Records.Run());
    // The progress counters are the reader's, on this thread: the shell
    // shows them from this copy.
    const BlockDisplay::Progress read{S.Records.Nc().Subprograms.Depth, S.Progress.Counter,
                                      S.Progress.FileCounter, S.Progress.FileTotal};
    std::string moduleText;
    const std::string_view text = BlockText(S.Modules, Step.Pass.Nc.Reader, move.Text, moduleText);
    S.Records.ReadBlock().Show(move.Line, text, &read, move.Program);
    if (S.Control.CuttingMode.load() < kCuttingShowResult || S.Control.ShowSteps.load() != 0)
      ShowBlock(S, move.Line, text, move.Program);
  }
  void ToolChanged(ToolChangeKind) {
    CutWaitingSteps(Step);
    StoreToolOfProcess(S.Records, S.Shell);
  }
  bool Move(NcMoveRecord& move) {
    const MoveEnd end = SimulateMove(move, Step);
    if (end == MoveEnd::kAbort || S.Control.Abort.load() != 0) return false;
    if (end == MoveEnd::kNone) return true;
    S.Control.RunEndedByCheck.store(1);
    return false;
  }
};

void EndRun(Session& s) {
  CutWaitingSteps(s.Records.Pass()->Step);
  // The main stream is the reader's; a read module closes through it too.
  s.Records.Pass()->Nc.Close();
  s.Modules.EditorMoves.Push(s.Records.Pass()->Nc.Reader.Editor.CursorMoves);
  TakeProcessRestart(s.Records.Nc().Snapshots, s.Records.Run());
  TakeProcessSnapshot(s);
}

}  // namespace

void CloseToolLengths(Session& s) {
  const int32_t mode = s.Control.CuttingMode.load();
  const int32_t tool = ToolInSpindle(s.Records.Nc());
  const CurrentTool& current = s.Records.Tool();
  const std::string name = current.Tool.Name.value_or("");
  const ToolLengthReportInputs in{s.Defs.Checks, mode,      s.App.EnglishMode, tool, 0, name,
                                  current.Arbor.Present, current.Tool.Kind, 0};
  const int32_t process = s.Records.Run().CurrentProcess;
  int32_t present =
      process >= 0 && static_cast<size_t>(process) < s.Records.Run().ProcessCutFlags.size()
          ? s.Records.Run().ProcessCutFlags[static_cast<size_t>(process)]
          : 0;
  s.LengthReportLines += FormatToolLengthCheck(in, s.Records.Lengths(), present);
}

void TakeProcessSnapshot(Session& s) {
  const std::string name = NextProcessSnapshot(s.Records.Nc().Snapshots, s.Records.Run(), s.Shell);
  if (name.empty()) return;
  std::string error;
  if (SaveWorkModel(s.Records.Work().Workpiece(), name, 0, s.Defs.Settings.ExportInWork, s.Frame,
                    &error) != kSaveOk)
    s.Shell.Log("cannot save the process model \"" + name + "\": " + error);
}

void RunToolChange(Session& s) {
  const RunToolCalls calls(s);
  if (ChangeToolByAtcType(s.Records.Pass()->Nc, s.Records.Changer(), WorkPlacementOf(s.Records),
                          calls.Calls()) != ToolChangeKind::kNone)
    StoreToolOfProcess(s.Records, s.Shell);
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
  RunVisitor visitor(s);
  const RunToolCalls calls(s);
  RunNcPass(pass.Nc, visitor, s.Records.Changer(), WorkPlacementOf(s.Records), calls.Calls());
  EndRun(s);
  return 0;
}

}  // namespace vestan
