#include "nc/run_control.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vestan {

namespace {

void NoteOverflow(ProcessSnapshotTable& table, Host& host) {
  if (table.Overflowed != 0) return;
  table.Overflowed = 1;
  host.Log("Process snapshots stop: the run has more than " + std::to_string(kMaxProcesses) +
           " processes");
}

bool InTable(int32_t process) {
  return process >= 0 && static_cast<size_t>(process) < kMaxProcesses;
}

bool ProcessRemovedMaterial(const RunState& run, int32_t process) {
  return process >= 0 && static_cast<size_t>(process) < run.ProcessCutFlags.size() &&
         run.ProcessCutFlags[static_cast<size_t>(process)] != 0;
}

}  // namespace

void RecordOwnership::Check(const char* what) const {
#if VESTAN_THREAD_CHECKS
  if (MayUse()) return;
  std::fprintf(stderr, "vestan9: %s on a thread that does not hold the run's records\n", what);
  std::abort();
#else
  (void)what;
#endif
}

namespace {

// The records lent to the main thread for the span of a wait.
class LentRecords {
 public:
  explicit LentRecords(RunControl& control) : control_(control) { control_.Records.Lend(); }
  ~LentRecords() { control_.Records.Take(); }
  LentRecords(const LentRecords&) = delete;
  LentRecords& operator=(const LentRecords&) = delete;

 private:
  RunControl& control_;
};

// Waits while flag is set for the shell's answer; false when the run was
// aborted. The answer's count is read before the flags are tested: an
// answer given in between is not missed.
bool WaitForAnswer(RunControl& control, Host& host, const std::atomic<int32_t>& flag,
                   int32_t maxMs) {
  for (;;) {
    const uint64_t seen = control.Answered.Count();
    if (control.Abort.load() != 0) return false;
    if (flag.load() == 0) return true;
    host.WaitForSignal(control.Answered, seen, maxMs);
  }
}

void AskShell(const RunControl& control) {
  if (control.AskShell) control.AskShell();
}

// The wait of a stop, the records lent.
bool WaitUntilResumed(RunControl& control, Host& host) {
  return WaitForAnswer(control, host, control.Paused, kPausedWaitMs);
}

}  // namespace

bool WaitWhilePaused(RunControl& control, Host& host) {
  const LentRecords lent(control);
  return WaitUntilResumed(control, host);
}

bool PauseAtStop(RunControl& control, Host& host) {
  // Lent before the shell can see the pause: what it draws at the stop may
  // read the records.
  const LentRecords lent(control);
  control.StoppedDisplay.store(1);
  control.Paused.store(1);
  AskShell(control);
  return WaitUntilResumed(control, host);
}

bool WaitForRedraw(RunControl& control, Host& host) {
  const LentRecords lent(control);
  control.RedrawOnce.store(0);
  control.RedrawRequest.store(1);
  // The shell serves the handshake itself when it can; else the request
  // reaches its run timer's work.
  if (control.RedrawAsked)
    control.RedrawAsked();
  else
    AskShell(control);
  return WaitForAnswer(control, host, control.RedrawRequest, kRedrawWaitMs);
}

int32_t RunTimerInterval(const RunControl& control) {
  const bool slow =
      control.CuttingMode.load() == kCuttingShowResult && control.ShowSteps.load() == 0;
  return slow ? kRunTimerSlowMs : kRunTimerFastMs;
}

std::string SnapshotBaseName(std::string_view ncProgram) {
  const size_t cut = ncProgram.find_last_of(".\\/");
  if (cut == std::string_view::npos || ncProgram[cut] != '.') return std::string(ncProgram);
  return std::string(ncProgram.substr(0, cut));
}

void ArmProcessSnapshots(ProcessSnapshotTable& table, int32_t currentTool,
                         std::string_view ncProgram) {
  table.ProcessTools.fill(0);
  table.ProcessTools[0] = currentTool;
  table.SaveEachProcess = 1;
  table.Overflowed = 0;
  table.BaseName = SnapshotBaseName(ncProgram);
  table.ProcessesRestart = 1;
}

void TakeProcessRestart(ProcessSnapshotTable& table, RunState& run) {
  if (table.ProcessesRestart == 0) return;
  table.ProcessesRestart = 0;
  run.CurrentProcess = 0;
  std::fill(run.ProcessCutFlags.begin(), run.ProcessCutFlags.end(), 0);
}

bool StoreProcessTool(ProcessSnapshotTable& table, const RunState& run, int32_t tool, Host& host) {
  if (!InTable(run.CurrentProcess)) {
    if (table.SaveEachProcess != 0) NoteOverflow(table, host);
    return false;
  }
  table.ProcessTools[static_cast<size_t>(run.CurrentProcess)] = tool;
  return true;
}

std::string NextProcessSnapshot(ProcessSnapshotTable& table, RunState& run, Host& host) {
  const int32_t closed = run.CurrentProcess;
  if (table.SaveEachProcess == 0 || closed < 0) return {};
  const bool removed = ProcessRemovedMaterial(run, closed);
  if (closed == 0 && !removed) return {};
  run.CurrentProcess = closed + 1;
  if (!removed) return {};
  if (!InTable(closed) || table.Overflowed != 0) {
    NoteOverflow(table, host);
    return {};
  }
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "_%03d_T%03d.DME", static_cast<int>(run.CurrentProcess),
                static_cast<int>(table.ProcessTools[static_cast<size_t>(closed)]));
  return table.BaseName + suffix;
}

}  // namespace vestan
