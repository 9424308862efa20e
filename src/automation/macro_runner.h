// The macro runner: a macro file (one keyword a line) carried out line by
// line on a worker thread by sending the main window the commands a user
// would choose, and what it and the batch worker reach the program by.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/core/command_ids.h"
#include "shell/core/command_ports.h"
#include "shell/core/shell_state.h"
#include "simulation/session_ports.h"

namespace vestan {

// The worker's results, which an unattended run returns as the process's
// exit code. A run aborted or stopped by a check in run mode 5 or 6 gives
// -1 (255) through the run control.
inline constexpr int32_t kAutomationDone = 0;
inline constexpr int32_t kAutomationWorkNotLoaded = 2;
// The NC program was not selected, or its data check or verify report
// found NC errors.
inline constexpr int32_t kAutomationNcError = 3;
// The macro file could not be read, or the macro was broken off after a run
// that stopped early.
inline constexpr int32_t kAutomationMacroFailed = 4;
// A save, a report or a model job was refused or failed.
inline constexpr int32_t kAutomationCommandFailed = 5;
// The job was done, but checks set to stop registered hits on the way
// (listed in "interference.txt").
inline constexpr int32_t kAutomationStopHits = 6;

// What the worker needs of the program besides its commands.
class AutomationPort {
 public:
  virtual ~AutomationPort() = default;
  // Runs change on the main thread and returns once it has run: the records
  // the commands read (paths, pitches, checks, the macro's state) are only
  // written there.
  virtual void OnMainThread(const std::function<void()>& change) = 0;
  // The status bar rebuilt from the records.
  virtual void RefreshStatusBar() = 0;
  // An empty line ends the run's entries in the log, which is closed.
  virtual void EndLogSection() = 0;
  // The last run was ended early (aborted, or stopped by a check).
  virtual bool RunStoppedEarly() = 0;
  // The program is ending: the worker gives up at its next test.
  virtual bool Stopping() = 0;
  // How often a run has ended or the program began to end: read before the
  // run's busy state is tested.
  virtual uint64_t RunChanges() { return 0; }
  // Waits until RunChanges has moved on from seen, at most maxMs.
  virtual void WaitForRunChange(uint64_t seen, int32_t maxMs) {
    (void)seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(maxMs));
  }
};

// Everything the batch worker and the macro runner act through. The records
// and the shell state are the main thread's: the worker touches them only
// inside Port.OnMainThread, apart from the request's atomic flags.
struct AutomationContext {
  CommandTarget& Target;
  AutomationPort& Port;
  AutomationRecords Records;
  ShellState& Shell;
  // No one watches: every failure ends the work with its result.
  bool Unattended = false;
  // Where the image command takes its file name (the dispatcher's); none:
  // the image keyword names no file.
  std::string* ImageFile = nullptr;
};

// Window system commands of the window keywords.
inline constexpr int32_t kSystemMinimize = 61472;
inline constexpr int32_t kSystemMaximize = 61488;
inline constexpr int32_t kSystemRestore = 61728;

// Longest macro line; a longer one is skipped with a log line.
inline constexpr size_t kMacroLineMax = 511;
// The longest the worker waits without testing whether the run has ended
// (its end wakes it at once), and the step of a macro's sleep.
inline constexpr int32_t kRunPollMs = 100;

// The lines of a macro file as the runner takes them: split at line feeds
// (a CR before one dropped, a NUL ending its line), each without its
// trailing blanks, tabs and carriage returns (a name never ends in one).
std::vector<std::string> MacroLines(std::string_view content);

// How the runner reads the start of a line: the keyword it matches as a
// whole word, as the keyword table spells it (empty when none: a line the
// runner does not take), and where the rest of the line, the keyword's
// argument, starts.
struct MacroLineHead {
  std::string_view Keyword;
  size_t ArgumentAt = 0;
};
MacroLineHead ReadMacroLineHead(std::string_view line);

// The macros running in the chain of processes an EXEC of this program
// started: the environment variable that carries them (each macro file's
// device and inode, "dev:ino", separated by ","), and the most of them. A
// macro already in the chain, or one that would make it longer, is refused:
// a macro that EXECs the program on itself would otherwise nest without end.
inline constexpr const char* kMacroChainVariable = "VESTAN9_MACROS";
inline constexpr size_t kMaxMacroChain = 8;

// Why a macro file may not run given the chain (the variable's value); empty
// when it may. identity is the file's "dev:ino".
std::string RefusedByMacroChain(std::string_view chain, std::string_view identity);
// The chain an EXEC of the macro hands on.
std::string ExtendedMacroChain(std::string_view chain, std::string_view identity);

// Runs the macro file named in the session's paths. A work load the command
// line asked for comes first. Returns kAutomationDone, or the first failure
// (a macro file that does not open, a macro broken off; when unattended
// also a failed load, selection or save).
int32_t RunMacroFile(AutomationContext& context);

// Waits while the target's run is busy, woken when a run ends; false when
// the program began to end first.
bool WaitWhileRunBusy(AutomationContext& context);

}  // namespace vestan
