#include "shell/core/cutting_run_control.h"

#include <algorithm>
#include <cstdio>

#include "foundation/path_text.h"
#include "foundation/text_encoding.h"
#include "model/model_history.h"
#include "platform/progress.h"
#include "shell/core/language_text.h"
#include "shell/core/menu_model.h"
#include "simulation/verify_report.h"

namespace vestan {

namespace {

bool UnattendedRunMode(int32_t runMode) { return runMode == 5 || runMode == 6; }

}  // namespace

int32_t CuttingModeOfCommand(CommandId command) {
  switch (command) {
    case CommandId::kRealCutting:
      return kCuttingReal;
    case CommandId::kSkipCutting:
      return kCuttingSkip;
    case CommandId::kCutShowResult:
      return kCuttingShowResult;
    default:
      return kCuttingIdle;
  }
}

std::optional<std::string> LengthReportPath(const LengthReportFacts& f) {
  const bool length = f.ArborCheck == 1;
  const bool height = f.HeightCheck == 1;
  if (!(length || height || f.ChipWidthCheck == 1) || f.CuttingMode >= 4) return std::nullopt;
  if (f.Naming == 0) {
    std::string_view name;
    if (length)
      name = InLanguage(f.EnglishMode, "length.txt", "突出し長.txt");
    else if (height)
      name = InLanguage(f.EnglishMode, "height.txt", "有効刃長.txt");
    else
      name = InLanguage(f.EnglishMode, "chip-w.txt", "チップ幅.txt");
    return JoinPath(f.Folder, name);
  }
  if (f.Naming == 1) return JoinPath(f.Folder, "length.txt");
  return SnapshotBaseName(f.NcProgram) + "_length.txt";
}

int32_t RunResultCode(const RunEndFacts& f, const InterferenceCheckSettings& checks) {
  const InterferenceHits& h = f.Hits;
  const bool arborBreak = checks.ArborCheck == kArborCheckBreak;
  if (h.BodyHitFlag != 0 && arborBreak) return 5;
  for (size_t pair = 0; pair < kNamedPairCount; ++pair) {
    if (h.Pairs[pair] != 0 && checks.Pairs[pair] == kCheckBreak)
      return CodeOfPair(static_cast<InterferencePair>(pair));
  }
  if (h.AttachmentHitFlag != 0 && arborBreak) return 8;
  if (h.ArborHitFlag != 0 && arborBreak) return 2;
  if (h.HeightHitFlag != 0 && checks.HeightCheck == kLimitCheckBreak) return 3;
  if (checks.SpindleCheck >= 1) {
    if (f.Spindle == SpindleCondition::kStopped) return 9;
    if (f.Spindle == SpindleCondition::kBelowRange || f.Spindle == SpindleCondition::kAboveRange)
      return 10;
  }
  if (h.ChipWidthHitFlag != 0 && checks.ChipWidthCheck == kLimitCheckBreak) return 4;
  if (f.OverStrokeAxis >= 0) return 91;
  if (f.AlarmCode > 0) return 100 + f.AlarmCode;
  if (f.LastMoveRapid && checks.Interference == 1) return 1;
  return f.CuttingLoadAlarm ? 7 : 6;
}

bool ProgressPartsIdle(const WindowRecords& s) {
  // The run thread counts into the progress: it is read only with no run.
  if (s.Control.CuttingMode.load() != kCuttingIdle) return false;
  return s.Progress.TitleLabel.empty() && s.Progress.ProgressText.empty();
}

void UpdateShellTexts(const WindowRecords& s, ShellState& shell, const FrameModalStates* modal) {
  TitleFacts title = TitleFactsOf(s);
  if (title.WorkFileRead)
    shell.TitleWorkFile = title.WorkFile;
  else
    title.WorkFile = shell.TitleWorkFile;
  title.DisplaySuspended = shell.Run.DisplaySuspended;
  if (std::optional<std::string> text = UpdateWindowTitle(title)) shell.Title = *text;
  // The undo backup's text stays no longer than the run it was taken for.
  if (ProgressPartsIdle(s)) {
    shell.Status[0] = shell.ViewNote;
    shell.Status[1].clear();
  }
  if (modal == nullptr) return;
  StatusFacts status = StatusFactsOf(s, *modal);
  status.DisplaySuspended = shell.Run.DisplaySuspended;
  status.DifferencePaintMode = shell.DifferencePaintMode;
  status.StopBlinkOn = shell.Run.StopBlinkOn;
  status.RadiusOffsetAlarm = s.Control.OffsetAlarmRaised.load();
  status.InterferenceStopText = shell.Run.StopReason;
  const StatusBarTexts parts = UpdateStatusBar(status, shell.Macro);
  for (size_t i = 2; i < kStatusBarParts; ++i) shell.Status[i] = parts[i];
}

CuttingRunControl::CuttingRunControl(const CuttingRunPort& port, ShellState& shell,
                                     MainThreadQueue& queue, WorkerThread& thread,
                                     const KeyState* keys)
    : p_(port), shell_(shell), queue_(queue), thread_(thread), keys_(keys) {}

CuttingRunControl::~CuttingRunControl() { KillTimers(); }

void CuttingRunControl::KillTimers() {
  for (int32_t id : {kRunTimerId, kStopBlinkTimerId, kBusyCursorTimerId}) KillTimer(id);
}

// The program is ending with a run under way: its thread has been joined.
// Every report keeps what the run gathered; none is opened on the desktop.
void CuttingRunControl::CloseReportsOfAnUnendedRun() {
  if (p_.Control.CuttingMode.load() == kCuttingIdle) return;
  quiet_ = true;
  CloseLengthReport();
  p_.Steps.CloseReports(true);
}

bool CuttingRunControl::RunBusy() const {
  return p_.Control.CuttingMode.load() != kCuttingIdle || finishing_.load() != 0;
}

bool CuttingRunControl::RunTimerRunning() const { return queue_.Timers().IsSet(Key(kRunTimerId)); }

bool CuttingRunControl::BlinkTimerRunning() const {
  return queue_.Timers().IsSet(Key(kStopBlinkTimerId));
}

void CuttingRunControl::KillTimer(int32_t id) { queue_.Timers().Kill(Key(id)); }

void CuttingRunControl::SetRunTimer() {
  queue_.Timers().Set(Key(kRunTimerId), RunTimerInterval(p_.Control), [this] { RunTimerTick(); });
}

// Nobody watches a batch or silent run, nor the unattended run modes, nor a
// run with no window: a stop there would hold the run for ever.
bool CuttingRunControl::Unattended() const {
  return Unwatched || quiet_ || p_.CommandLine.batchMode.load() != 0 ||
         p_.CommandLine.silentMode.load() != 0;
}

bool CuttingRunControl::ThreadWorking() const {
  // Only the main thread clears Paused: a thread seen paused stays so.
  return thread_.Running() && p_.Control.Paused.load() == 0;
}

FrameModalStates CuttingRunControl::ShownModalStates() const {
  if (ThreadWorking()) {
    if (const std::shared_ptr<const ViewFrame> frame = p_.Published.Latest()) return frame->Modal;
  }
  return p_.Steps.ModalStates();
}

void CuttingRunControl::UpdateTitle() {
  UpdateShellTexts(p_.Window, shell_, nullptr);
  p_.Window.Shell.SetWindowTitle(shell_.Title);
}

void CuttingRunControl::UpdateTexts() {
  const FrameModalStates modal = ShownModalStates();
  UpdateShellTexts(p_.Window, shell_, &modal);
  p_.Window.Shell.SetWindowTitle(shell_.Title);
}

void CuttingRunControl::Frame() {
  p_.Window.Shell.RequestRedraw();
  if (frames_ != nullptr) frames_->NewFrame(true);
}

void CuttingRunControl::RunCommand(int32_t cuttingMode) {
  if (cuttingMode < kCuttingReal || cuttingMode > kCuttingShowResult) return;
  RunControl& control = p_.Control;
  const int32_t previous = control.CuttingMode.exchange(cuttingMode);
  UpdateTitle();
  // A second command only switches the mode of the run going on; so does a
  // command while the ended thread of the last run waits for the timer.
  if (previous > kCuttingIdle || thread_.Running() || finishing_.load() != 0) return;

  // The command line's run mode is taken once; the run remembers it for its
  // exit code.
  runMode_ = p_.CommandLine.runMode.exchange(0);
  quiet_ = runMode_ > 4;
  if (quiet_) p_.Window.Shell.Log("NC program: " + p_.Defs.Paths.NcProgram);
  control.StopRequest.store(0);
  control.Abort.store(0);
  control.Paused.store(0);
  control.StoppedDisplay.store(0);
  control.OneShotStop.store(0);
  control.OffsetAlarmRaised.store(0);
  control.InterferenceStopRaised.store(0);
  shell_.Run.StopReason.clear();
  shell_.Run.LastResultCode = -1;

  // What a data check after the run starts from, as long as nothing moves
  // the session from where the run leaves it.
  p_.Steps.KeepRunStart(lastRun_);
  TakeUndoBackup();

  shell_.Run.StopText = "\tSTOP";
  shell_.Run.Stop = PaneLook::kRaised;
  shell_.Run.Escape = PaneLook::kRaised;
  shell_.Run.StopBlinkOn = 0;
  DisableMenusWhileRunning(shell_.Menu);
  shell_.ViewNote.clear();
  shell_.ReadyAfterPaint = 0;
  p_.Steps.BeginProgress();
  shownProgress_ = p_.Progress;
  runStart_ = lastProgressLine_ = std::chrono::steady_clock::now();
  // The last run's block and progress are not this run's, even before the
  // thread's first block.
  p_.ReadBlock.Clear();

  OpenLengthReport();

  // What an abort puts back.
  startProgramPosition_ = p_.Position->ProgramPosition;
  startOffsets_ = p_.Offsets;

  if (p_.Movie.Recording != 0 && p_.CommandLine.batchMode.load() == 0 && OnRecordingRequest)
    OnRecordingRequest(MovieRequest::kStart);

  if (thread_.Exists()) thread_.Join();
  // The run's frames start from where it starts.
  p_.Steps.PublishFirstFrame();
  // The thread's redraw handshake is served as soon as it is asked for.
  p_.Control.RedrawAsked = [this] { queue_.Post([this] { ServeRedraw(); }); };
  p_.Control.Records.HandOver();
  // The thread's requests and its end are seen at once, not at the run
  // timer's next tick.
  p_.Control.AskShell = [this] { queue_.Post([this] { RunTimerTick(); }); };
  thread_.Start([&steps = p_.Steps] { return steps.ThreadBody(); }, ThreadPriority::kBelowNormal, [this] { RunTimerTick(); });
  SetRunTimer();
  if (Cursor != nullptr) Cursor->Show();
}

void CuttingRunControl::TakeUndoBackup() {
  DexelModel& model = p_.Work->Workpiece();
  p_.Work->RunBaseline = CutBaseline{};
  if (!model.Allocated() || p_.Work->WorkPresent == 0 || p_.Work->WorkState != kWorkAvailable)
    return;
  // With no undo slot the run's removed volume is still measured: against
  // the columns' lengths, which cost a fraction of the slot a backup takes.
  if (p_.Defs.Settings.UndoDepth <= 1 || model.SlotCount <= 1) {
    TakeCutBaseline(model, p_.Work->RunBaseline);
    return;
  }
  const std::string text(
      InLanguage(p_.Window.App.EnglishMode, "Backup(C-Key=UNDO)", "バックアップ中(C-Key=UNDO)"));
  shell_.Status[0] = text;
  p_.Window.Shell.SetStatusText(0, text);
  PushModelHistory(model);
  Frame();
}

void CuttingRunControl::OpenLengthReport() {
  lengthReport_.reset();
  lengthReportPath_.clear();
  *p_.Lengths = ToolLengthChecks{};
  const Settings& settings = p_.Defs.Settings;
  const InterferenceCheckSettings& checks = p_.Defs.Checks;
  const std::optional<std::string> path =
      LengthReportPath({p_.Control.CuttingMode.load(), checks.ArborCheck, checks.HeightCheck,
                        checks.ChipWidthCheck, settings.NamingModeLength, p_.Window.App.EnglishMode,
                        p_.Defs.Paths.LengthReportFolder, p_.Defs.Paths.NcProgram});
  if (!path) return;
  // A report that cannot be opened is warned about; the run goes on without.
  auto report = std::make_unique<ReportStream>();
  std::string error;
  if (!OpenOutputReport(*report, settings.CreateModeLength != 0, *path,
                        p_.Defs.Paths.LengthReportFolder, quiet_ ? nullptr : &p_.Window.Shell,
                        p_.Window.App.EnglishMode, &error)) {
    p_.Window.Shell.Log("The length report " + *path + " could not be opened" +
                        (error.empty() ? "" : ": " + error));
    return;
  }
  lengthReport_ = std::move(report);
  lengthReportPath_ = *path;
  // The program's name, its control characters escaped.
  lengthReport_->Write(EscapeControlCharacters(p_.Defs.Paths.NcProgram,
                                               CodingOfLanguage(p_.Window.App.EnglishMode != 0)) +
                       "\n");
}

void CuttingRunControl::CloseLengthReport() {
  // The last tool's line; the thread wrote one per tool change.
  p_.Steps.CloseToolLengths();
  if (!lengthReport_) return;
  lengthReport_->Write(p_.LengthReportLines);
  std::string error;
  const int32_t committed = lengthReport_->Commit(&error);
  lengthReport_.reset();
  if (committed != kFileReplaced) {
    p_.Window.Shell.Log("The length report " + lengthReportPath_ + " could not be written" +
                        (error.empty() ? "" : ": " + error));
    return;
  }
  if (ReportsMayOpen() && p_.CommandLine.keepLengthReportClosed.load() == 0)
    p_.Window.Shell.OpenWithDesktop(lengthReportPath_);
}

void CuttingRunControl::StartCutTimer() {
  RunControl& control = p_.Control;
  control.OffsetAlarmRaised.store(0);
  control.InterferenceStopRaised.store(0);
  shell_.Run.StopReason.clear();
  StopCutTimer();
  control.StopRequest.store(0);
  SetRunTimer();
  if (Cursor != nullptr) Cursor->Show();
}

void CuttingRunControl::DropPickOfStop() {
  if (shell_.NcPick.AtStop == 0) return;
  shell_.NcPick.AtStop = 0;
  shell_.NcPick.State = 0;
  p_.Window.Shell.RequestShellUpdate(ShellUpdate::kNcInfo);
}

void CuttingRunControl::StopCutTimer() {
  DropPickOfStop();
  EndBusyCursor(kBusyCursorTimerId);
  KillTimer(kStopBlinkTimerId);
  shell_.Run.StopText = "\tSTOP";
  shell_.Run.Stop = PaneLook::kRaised;
  shell_.Run.Escape = PaneLook::kRaised;
  shell_.Run.StopBlinkOn = 0;
  p_.Control.StoppedDisplay.store(0);
  AnswerWait(p_.Control, p_.Control.Paused);
  for (int32_t part : {3, 4}) {
    shell_.Status[static_cast<size_t>(part)].clear();
    p_.Window.Shell.SetStatusText(part, "");
  }
}

void CuttingRunControl::EndBusyCursor(int32_t timerId) {
  KillTimer(timerId);
  if (Cursor != nullptr) Cursor->Restore();
}

void CuttingRunControl::PauseCutting() {
  // Holds the stop while the run waits; the thread clears it when it wakes.
  p_.Control.OneShotStop.store(1);
  // The program waits for the user now.
  EndBusyCursor(kBusyCursorTimerId);
  const BlockDisplay::Snapshot block = p_.Block.Read();
  shell_.Run.ShownLine = block.Line;
  shell_.Run.CurrentBlockText = block.Text;
  shell_.Run.ShownSubprogram = block.Subprogram;
  // The thread wrote the reason before it paused.
  if (std::optional<std::string> reason = p_.Steps.StopReason()) shell_.Run.StopReason = *reason;
  p_.Window.Shell.RequestShellUpdate(ShellUpdate::kNcInfo);
  shell_.Run.Stop = PaneLook::kFlat;
  if (shell_.Run.DisplaySuspended == 0) Frame();
  p_.Control.StoppedDisplay.store(0);
  shell_.Run.StopBlinkOn = 0;
  queue_.Timers().Set(Key(kStopBlinkTimerId), kStopBlinkMs, [this] { BlinkTimerTick(); });
}

void CuttingRunControl::BlinkTimerTick() {
  const int32_t on = p_.Control.StoppedDisplay.load() != 0 ? 0 : 1;
  p_.Control.StoppedDisplay.store(on);
  shell_.Run.StopBlinkOn = on;
  p_.Window.Shell.RequestShellUpdate(ShellUpdate::kStatusLabels);
  UpdateTexts();
}

// An unattended run passes every stop: the line is logged and the run
// resumed at once.
void CuttingRunControl::PassStop() {
  const BlockDisplay::Snapshot block = p_.Block.Read();
  p_.Window.Shell.Log("Stop at line " + std::to_string(block.Line) +
                      " passed (unattended run): " + block.Text);
  StartCutTimer();
}

void CuttingRunControl::FollowInEditor() {
  for (const EditorCursorMove& move : p_.EditorMoves.Take()) {
    if (move.Move == EditorCursorMove::kJump)
      JumpEditorToLine(shell_.Editor, p_.Window.Shell, move.Line, 0);
    else
      StepEditorCursor(shell_.Editor, p_.Window.Shell, move.Line, move.Line);
  }
}

void CuttingRunControl::EditorToTop() {
  if (shell_.Editor.Follow == 0) return;
  // The run's last moves first: the top is where the editor rests.
  FollowInEditor();
  StepEditorCursor(shell_.Editor, p_.Window.Shell, 1, 1);
}

bool CuttingRunControl::ServeRedraw() {
  RunControl& control = p_.Control;
  if (!RunTimerRunning() || control.RedrawRequest.load() == 0) return false;
  if (shell_.Run.DisplaySuspended == 0 && !quiet_) {
    p_.Window.Shell.RequestShellUpdate(ShellUpdate::kPositionPanes);
    Frame();
  } else if (frames_ != nullptr) {
    frames_->NewFrame(false);
  }
  AnswerWait(control, control.RedrawRequest);
  return true;
}

void CuttingRunControl::RunTimerTick() {
  if (!RunTimerRunning()) return;
  RunControl& control = p_.Control;
  const bool suspended = shell_.Run.DisplaySuspended != 0;
  const int32_t wanted = RunTimerInterval(control);
  if (queue_.Timers().IntervalMs(Key(kRunTimerId)) != wanted) SetRunTimer();

  const BlockDisplay::Snapshot block = p_.ReadBlock.Read();
  FollowInEditor();
  ShowProgress(block.Read);
  GiveProgressLine(block, false);
  if (control.CuttingMode.load() == kCuttingShowResult) {
    shell_.Run.ShownLine = block.Line;
    shell_.Run.CurrentBlockText = block.Text;
    shell_.Run.ShownSubprogram = block.Subprogram;
    if (!suspended) p_.Window.Shell.RequestShellUpdate(ShellUpdate::kNcInfo);
  }

  if (!thread_.Running()) {
    GiveProgressLine(p_.ReadBlock.Read(), true);
    ThreadEnded();
    return;
  }
  if (!quiet_) {
    const bool offsetStop =
        control.OffsetAlarmRaised.load() != 0 && p_.Defs.Controller.Tables.RadiusCheckStop != 0;
    if (offsetStop || control.InterferenceStopRaised.load() != 0) control.StopRequest.store(1);
  }
  if (ServeRedraw()) {
  } else if (control.Paused.load() != 0) {
    if (Unattended()) {
      PassStop();
      return;
    }
    KillTimer(kRunTimerId);
    if (!BlinkTimerRunning()) PauseCutting();
  } else if (!suspended && keys_ != nullptr && shell_.Run.Foreground != 0 &&
             keys_->IsDown(p_.Defs.Settings.StopKey)) {
    control.StopRequest.store(1);
  }
}

std::string RunProgressLine(int32_t line, double percent, int32_t seconds) {
  std::string elapsed;
  FormatHhMmSs(elapsed, seconds);
  elapsed.erase(0, elapsed.find_first_not_of(' '));
  char share[32];
  std::snprintf(share, sizeof share, "%.1f%%", percent);
  return "Cut: line " + std::to_string(line) + ", " + share + " of the program, " + elapsed;
}

void CuttingRunControl::GiveProgressLine(const BlockDisplay::Snapshot& block, bool last) {
  if (!ProgressLine) return;
  const auto now = std::chrono::steady_clock::now();
  if (!last && now - lastProgressLine_ < std::chrono::seconds(1)) return;
  lastProgressLine_ = now;
  const double total = static_cast<double>(std::max<uint64_t>(shownProgress_.Total, 1));
  const double percent = std::min(100.0, 100.0 * static_cast<double>(block.Read.Counter) / total);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - runStart_).count();
  ProgressLine(RunProgressLine(block.Line, percent, static_cast<int32_t>(seconds)));
}

// The file progress at the main program's level, the sub-progress inside
// a first-level subprogram; a sub-file counted again from its start (the
// next subprogram) is shown from its start.
void CuttingRunControl::ShowProgress(const BlockDisplay::Progress& read) {
  ProgressState& shown = shownProgress_;
  if (read.Depth == 0) {
    shown.Counter = read.Counter;
    UpdateFileProgress(shown, 0);
  } else if (read.Depth == 1) {
    const uint64_t total = std::max<uint64_t>(read.FileTotal, 1);
    if (total != shown.FileTotal || read.FileCounter < shown.FileCounter) {
      shown.FileTotal = total;
      shown.FileScale = 1000.0 / static_cast<double>(total);
      shown.FileZeroShown = 0;
      shown.FileLastShown = 0;
    }
    shown.FileCounter = read.FileCounter;
    UpdateSubProgress(shown, 0);
  }
}

// A batch run's movie goes on over the worker's runs.
void CuttingRunControl::CloseMovie() {
  if (p_.CommandLine.batchMode.load() == 0 && OnRecordingRequest)
    OnRecordingRequest(MovieRequest::kClose);
}

void CuttingRunControl::ThreadEnded() {
  RunSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
  KillTimer(kRunTimerId);
  thread_.Join();
  EndBusyCursor(kBusyCursorTimerId);
  p_.Steps.ResetShownModalStates();
  if (p_.Control.Abort.load() != 0) {
    FinishCutting();
    Frame();
  } else {
    NormalEnd();
  }
}

void CuttingRunControl::MarkFailedUnattended() {
  if (UnattendedRunMode(runMode_)) p_.CommandLine.exitCodeFlag.store(-1);
}

// With no one to see the view: the block and the tool tip where a check
// ended the run, beside the check's own log line.
void CuttingRunControl::LogWhereTheRunStopped() {
  p_.Window.Shell.Log("The run stopped at " + p_.Steps.StopPlace());
}

void CuttingRunControl::NormalEnd() {
  const bool suspended = shell_.Run.DisplaySuspended != 0;
  if (!suspended) {
    for (ShellUpdate what :
         {ShellUpdate::kNcInfo, ShellUpdate::kStatusLabels, ShellUpdate::kPositionPanes})
      p_.Window.Shell.RequestShellUpdate(what);
  }
  Frame();
  p_.Steps.EndSubprograms();

  if (const std::optional<RunEndFacts> facts = p_.Steps.EndFindings()) {
    if (p_.Defs.Settings.SoundOn != 0) p_.Window.Shell.PlaySound("SystemHand");
    const int32_t code = RunResultCode(*facts, p_.Defs.Checks);
    shell_.Run.LastResultCode = code;
    p_.Steps.ShowEndMessage(code, quiet_);
    if (quiet_) LogWhereTheRunStopped();
    MarkFailedUnattended();
  }

  p_.PositionChanged();
  KeepRunEndPosition();
  p_.Steps.KeepRunEnd(lastRun_);
  p_.Window.Shell.RequestRedraw();
  CloseLengthReport();
  p_.Control.CuttingMode.store(kCuttingIdle);
  EditorToTop();
  p_.Steps.CloseReports(quiet_);
  EndFileProgress(p_.Progress);
  CloseMovie();
  EnableMenusAfterRun(shell_.Menu);
  // What needs a workpiece or a basic model follows what the run left.
  EnableRunMenuItems(shell_.Menu, p_.Work->WorkPresent != 0, !p_.Defs.Paths.BasicModel.empty());
  UpdateTexts();
  if (OnEnded) OnEnded();
}

void CuttingRunControl::KeepRunEndPosition() {
  p_.Steps.KeepRunEndPosition(std::max(shell_.Run.ShownLine, 0));
}

void CuttingRunControl::FinishCutting() {
  RunControl& control = p_.Control;
  p_.Steps.EndSubprograms();
  finishing_.store(1);
  MarkFailedUnattended();
  p_.Steps.CloseReports(quiet_);
  EndBusyCursor(kBusyCursorTimerId);
  KillTimer(kStopBlinkTimerId);
  KillTimer(kRunTimerId);

  KeepRunEndPosition();
  // The workpiece stays as cut; where the machine stands goes back.
  p_.Steps.PutBackStart(startOffsets_, startProgramPosition_);
  p_.Steps.KeepRunEnd(lastRun_);

  Frame();
  if (p_.Defs.Settings.SoundOn != 0) p_.Window.Shell.StopSound();
  shell_.Run.Escape = PaneLook::kFlat;
  p_.Steps.ClosePass();
  EditorToTop();

  control.LinePendingAtStop.store(0);
  DropPickOfStop();
  if (shell_.Run.DisplaySuspended == 0) {
    for (ShellUpdate what :
         {ShellUpdate::kNcInfo, ShellUpdate::kStatusLabels, ShellUpdate::kPositionPanes})
      p_.Window.Shell.RequestShellUpdate(what);
  }
  CloseLengthReport();

  control.OneShotStop.store(0);
  control.CuttingMode.store(kCuttingIdle);
  EndFileProgress(p_.Progress);
  CloseMovie();
  EnableMenusAfterRun(shell_.Menu);
  // What needs a workpiece or a basic model follows what the run left.
  EnableRunMenuItems(shell_.Menu, p_.Work->WorkPresent != 0, !p_.Defs.Paths.BasicModel.empty());
  UpdateTexts();
  control.Abort.store(0);
  finishing_.store(0);
  if (OnEnded) OnEnded();
}

void CuttingRunControl::TabKey(bool shift) {
  if (shell_.NcSelected == 0) return;
  RunControl& control = p_.Control;
  const int32_t mode = control.CuttingMode.load();
  int32_t next = mode;
  if (!shift && (mode == kCuttingReal || mode == kCuttingSkip)) next = mode + 1;
  if (shift && (mode == kCuttingSkip || mode == kCuttingShowResult)) next = mode - 1;
  if (next == mode) return;
  control.CuttingMode.store(next);
  UpdateTitle();
}

void CuttingRunControl::StepCountKey(bool up) {
  const int32_t mode = p_.Control.CuttingMode.load();
  Settings& settings = p_.Defs.Settings;
  SharedValue<int32_t>* count = mode == kCuttingReal   ? &settings.SkipView
                                : mode == kCuttingSkip ? &settings.SkipBlock
                                                       : nullptr;
  if (count == nullptr) return;
  const int32_t value = *count;
  if (up && value < INT32_MAX) *count = value + 1;
  if (!up && value > 1) *count = value - 1;
  UpdateTitle();
}

void CuttingRunControl::ResumeKey() {
  // Held: the thread waits with its line pending and the timer has seen it.
  if (p_.Control.LinePendingAtStop.load() == 0 || p_.Control.Paused.load() == 0) return;
  StartCutTimer();
}

void CuttingRunControl::AbortKey() {
  RunControl& control = p_.Control;
  if (control.CuttingMode.load() < kCuttingReal || shell_.Run.DisplaySuspended != 0) return;
  control.Abort.store(1);
  control.Paused.store(0);
  control.StoppedDisplay.store(0);
  AnswerRun(control);
  // The blink reads the NC state, which the thread writes again once it
  // has left its pause.
  KillTimer(kStopBlinkTimerId);
  if (!RunTimerRunning()) SetRunTimer();
}

void CuttingRunControl::StopPane() {
  RunControl& control = p_.Control;
  if (control.CuttingMode.load() < kCuttingReal) return;
  if (control.LinePendingAtStop.load() != 0 && control.Paused.load() != 0)
    StartCutTimer();
  else
    control.StopRequest.store(1);
}

bool CuttingRunControl::KeyDown(int32_t virtualKey, bool shift) {
  if (virtualKey == p_.Defs.Settings.EscapeKey) {
    AbortKey();
    return true;
  }
  switch (virtualKey) {
    case vk::kTab:
      TabKey(shift);
      return true;
    case vk::kRight:
    case vk::kLeft:
      StepCountKey(virtualKey == vk::kRight);
      return true;
    case 'G':
      ResumeKey();
      return true;
    default:
      return false;
  }
}

}  // namespace vestan
