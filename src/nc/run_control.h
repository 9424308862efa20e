// The flags the simulation thread and the shell's main thread share during a
// run, the two waits built on them, and the per-process snapshot table.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "model/run_state.h"
#include "platform/host.h"

namespace vestan {

// Cutting modes: what the shell started.
inline constexpr int32_t kCuttingIdle = 0;
inline constexpr int32_t kCuttingReal = 1;
inline constexpr int32_t kCuttingSkip = 2;
inline constexpr int32_t kCuttingShowResult = 3;

// StepStatus values: the current interpolation step.
inline constexpr int32_t kStepRapid = 0;  // rapid move without contact
inline constexpr int32_t kStepCutting = 1;
inline constexpr int32_t kStepFeed = 2;   // feed move without contact
inline constexpr int32_t kStepAlarm = 4;  // alarm or interference

// The longest the two waits go without testing their flags again (the
// shell's answer wakes them at once), and the shell's run timer, in
// milliseconds.
inline constexpr int32_t kPausedWaitMs = 100;
inline constexpr int32_t kRedrawWaitMs = 100;
inline constexpr int32_t kRunTimerFastMs = 5;
inline constexpr int32_t kRunTimerSlowMs = 100;

// Which thread may use the records a run works on (the workpiece, the
// current tool, the NC state, the positions): the run thread while it
// works, the main thread otherwise, and the main thread while the run
// thread waits in its redraw handshake or at a stop (it lends them). In
// builds with thread checks (debug builds, VESTAN_THREAD_CHECKS) a use from
// the wrong thread ends the program with a message.
class RecordOwnership {
 public:
  // The main thread, just before it starts the run thread: from here the
  // records are the run's.
  void HandOver() {
    owner_.store(std::thread::id{});
    held_.store(true);
  }
  // The run thread, at its start and when it goes on after a wait.
  void Take() {
    owner_.store(std::this_thread::get_id());
    held_.store(true);
  }
  // The run thread, before it waits or ends: the main thread may use them.
  void Lend() { held_.store(false); }
  // The main thread, as it answers the wait they were lent for: they are the
  // run's again from the answer on. The thread takes them only once it has
  // woken, which under load can be long after; a frame drawn meanwhile
  // would read a model the run is cutting again.
  void GiveBack() { held_.store(true); }
  // True when the calling thread may use the records now: the run thread
  // while it holds them, any thread while they are lent.
  bool MayUse() const {
    return !held_.load() || owner_.load() == std::this_thread::get_id();
  }
  // In builds with thread checks, ends the program when the calling thread
  // may not use them; what names the access that was made.
  void Check(const char* what) const;

 private:
  std::atomic<bool> held_{false};
  std::atomic<std::thread::id> owner_{};
};

// Every flag is written by one thread and read by the other; the records'
// ownership is handed back and forth.
struct RunControl {
  // 0 idle, 1 real cutting, 2 skip cutting, 3 cut and show result, 4 and
  // above other modes; set by the shell.
  std::atomic<int32_t> CuttingMode{kCuttingIdle};
  // A line has been read and tested as a stop block: the next move request
  // takes it again instead of reading a new one.
  std::atomic<int32_t> LinePendingAtStop{0};
  // Set by the thread at a stop block; the shell clears it to resume.
  std::atomic<int32_t> Paused{0};
  // Set with Paused; read by the shell's status drawing.
  std::atomic<int32_t> StoppedDisplay{0};
  // Cleared by the thread once a stop has been resumed.
  std::atomic<int32_t> OneShotStop{0};
  // Set by the shell (stop key, interference stop): the next line is a stop
  // block.
  std::atomic<int32_t> StopRequest{0};
  // Set by the shell: the thread ends at its next test.
  std::atomic<int32_t> Abort{0};
  // The thread's request for one redraw; the shell's run timer clears it
  // once the view (and an AVI frame) is drawn.
  std::atomic<int32_t> RedrawRequest{0};
  // Called by the run thread right after it asks for a redraw, so that the
  // shell serves the handshake now rather than at its next timer tick. Set
  // by the shell before the run thread starts, never while it runs.
  std::function<void()> RedrawAsked;
  // Set by the view window: one redraw handshake at the next step.
  std::atomic<int32_t> RedrawOnce{0};
  std::atomic<int32_t> StepStatus{kStepCutting};
  // The run was ended by an interpreter alarm, a stop-class check or the
  // end of the program.
  std::atomic<int32_t> RunEndedByCheck{0};
  // The current move is shown step by step.
  std::atomic<int32_t> ShowSteps{0};
  // Raised by the run's reports for the shell's run timer, which turns them
  // into a stop request: a radius-offset alarm was written, and a hit of a
  // check set to stop was registered. The shell clears them on resume.
  std::atomic<int32_t> OffsetAlarmRaised{0};
  std::atomic<int32_t> InterferenceStopRaised{0};
  // The run's records: held by the run thread while it works.
  RecordOwnership Records;
  // Raised by the shell once it has answered the thread (RedrawRequest or
  // Paused cleared, Abort set): a thread waiting for that answer goes on at
  // once.
  WakeSignal Answered;
  // Called by the run thread once it has set RedrawRequest or Paused, so
  // that the shell answers now rather than at its run timer's next tick.
  // Set by the shell before the thread starts; empty: the timer finds them.
  std::function<void()> AskShell;
};

// The shell's side of the waits: the flags it changed are answered, the
// waiting thread woken.
inline void AnswerRun(RunControl& control) { control.Answered.Raise(); }

// The shell's answer to the wait flag stands for (RedrawRequest or
// Paused): the records given back, the flag cleared, the thread woken.
// While the flag is set and no abort was asked for, the thread is in that
// wait (it leaves only on this answer), its records lent; after an abort it
// may have ended, its records lent for good, and they are left so.
inline void AnswerWait(RunControl& control, std::atomic<int32_t>& flag) {
  if (flag.load() != 0 && control.Abort.load() == 0) control.Records.GiveBack();
  flag.store(0);
  AnswerRun(control);
}

// The stop-block wait: waits while Paused is set, the run's records lent to
// the main thread, woken by the shell's answer (and testing its flags at
// least every kPausedWaitMs). False when Abort was set (tested before every
// wait and after it).
bool WaitWhilePaused(RunControl& control, Host& host);
// The run thread at a stop block: its records lent first, then
// StoppedDisplay and Paused set and the shell asked, then the wait of
// WaitWhilePaused.
bool PauseAtStop(RunControl& control, Host& host);

// The redraw handshake: sets RedrawRequest, asks the shell and waits until
// the shell has cleared it (woken by its answer, testing at least every
// kRedrawWaitMs), the run's records lent to the main thread meanwhile; the
// one-redraw request is then answered. False when Abort was set (tested
// before every wait and after it).
bool WaitForRedraw(RunControl& control, Host& host);

// The shell's run timer interval: slow only in cut-and-show-result mode
// while the move is not shown step by step.
int32_t RunTimerInterval(const RunControl& control);

// Per-process snapshots of the workpiece ("SAVE WORK AT EACH PROCESS"). One
// process runs from one tool change to the next; whether a process removed
// material and which process is current live in RunState.
inline constexpr size_t kMaxProcesses = 200;

struct ProcessSnapshotTable {
  // 1 once a save command was seen in the run.
  int32_t SaveEachProcess = 0;
  // The tool of each process.
  std::array<int32_t, kMaxProcesses> ProcessTools{};
  // The NC program's path without its extension.
  std::string BaseName;
  // Set once a process beyond the table was met; snapshots then stop.
  int32_t Overflowed = 0;
  // Armed since the run last looked: its processes start anew.
  int32_t ProcessesRestart = 0;
};

// Arms the snapshots: the tools of the processes cleared, the current tool
// as process 0's tool, the base name taken from the NC program's path, and
// the run's processes to start anew (TakeProcessRestart).
void ArmProcessSnapshots(ProcessSnapshotTable& table, int32_t currentTool,
                         std::string_view ncProgram);

// The run takes up an arming: no process counted yet, no process's cut flag
// set.
void TakeProcessRestart(ProcessSnapshotTable& table, RunState& run);

// The NC program's path without its extension: cut at the last "." when no
// folder separator ("\" or "/") comes after it; a path without one keeps
// its whole length.
std::string SnapshotBaseName(std::string_view ncProgram);

// Stores the tool of the current process. False (and, the first time, a
// log line) when the process lies beyond the table: snapshots stop.
bool StoreProcessTool(ProcessSnapshotTable& table, const RunState& run, int32_t tool, Host& host);

// The snapshot at a tool change or at the end of the run: while snapshots
// are on and either the current process is above 0 or process 0 removed
// material, the process index advances; when the process just closed
// removed material the file name to save the workpiece under is returned
// ("<base>_<process>_T<tool>.DME", processes counted from 1), else an empty
// name. Past the table nothing is advanced or saved (logged once).
std::string NextProcessSnapshot(ProcessSnapshotTable& table, RunState& run, Host& host);

}  // namespace vestan
