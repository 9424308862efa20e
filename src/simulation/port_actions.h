// The session's steps a port offers the folders above: one small interface
// per reader, each step named, implemented once over the session
// (session_actions.h). The steps change the session, not the object that
// offers them: they are const.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "definitions/offset_memory.h"
#include "simulation/interference_bookkeeping.h"
#include "simulation/interference_messages.h"
#include "simulation/view_frame.h"

namespace vestan {

struct NcCheckResults;
struct KeptNcCheck;
struct NcRunStart;

// The status panes' steps: the offsets got from or put to the controller
// module (each returns the module's answer), an axis of the program
// position set with the machine's brought up to date, and a run message
// shown with its facts.
class StatusPaneActions {
 public:
  virtual ~StatusPaneActions() = default;
  virtual int32_t GetOffsets() const = 0;
  virtual int32_t PutOffsets() const = 0;
  virtual void SetProgramAxis(size_t axis, double value) const = 0;
  virtual void ShowMessage(const RunMessageFacts& facts, int32_t message) const = 0;
};

// What a dialog asks for after its OK: the pitch set taken for the tool's
// grid, and the machine part meshes the interference checks now switched
// on need, loaded.
class DialogSteps {
 public:
  virtual ~DialogSteps() = default;
  virtual void TakePitch() const = 0;
  virtual void LoadCheckedParts() const = 0;
};

// The tool list's steps: the tool in the spindle (the NC state's while the
// main thread holds the run's records, else the run's latest frame's), the
// interpreter's next tool called, and a tool put into the spindle and made
// current at the work pitch.
class ToolListActions {
 public:
  virtual ~ToolListActions() = default;
  virtual int32_t SpindleTool() const = 0;
  virtual void CallNextTool(int32_t tool) const = 0;
  virtual void ChangeTool(int32_t tool) const = 0;
};

// Each definition file read into the definitions with what depends on it;
// its state returned (kFileRead when read). The machine's clear flag says
// it is loaded anew.
class DefinitionFileActions {
 public:
  virtual ~DefinitionFileActions() = default;
  virtual int32_t ReadToolTable() const = 0;
  virtual int32_t ReadController() const = 0;
  virtual int32_t ReadMachine(int32_t clearFlag) const = 0;
};

// The NC data checks (as in nc_data_check.h), the verify report written,
// and an alarm's message shown (or logged: toLog).
class NcCheckActions {
 public:
  virtual ~NcCheckActions() = default;
  virtual int32_t Check(int32_t mode, NcCheckResults& results) const = 0;
  virtual int32_t CheckToKeep(NcCheckResults& results, KeptNcCheck& kept) const = 0;
  virtual int32_t CheckAfterRun(int32_t mode, NcCheckResults& results,
                                const NcRunStart* run) const = 0;
  virtual bool TakeKept(KeptNcCheck& kept, NcCheckResults& results,
                        const NcRunStart* run) const = 0;
  virtual int32_t WriteReport(NcCheckResults& results, int32_t noOpen) const = 0;
  virtual void ShowMessage(int32_t toLog, const std::string& text, int32_t code) const = 0;
};

// The workpiece commands' steps: the current tool set up on a new grid at a
// pitch, and the work offset composed with its frame and the machine
// position.
class WorkpieceActions {
 public:
  virtual ~WorkpieceActions() = default;
  virtual void SetUpToolOnNewGrid(double pitch) const = 0;
  virtual void ComposeOffsetAndPosition() const = 0;
};

// Selecting an NC program: the program taken (the read module by its file
// ending, the line counter back to 0), and its text loaded for the passes.
class NcProgramActions {
 public:
  virtual ~NcProgramActions() = default;
  virtual void Take(const std::string& path) const = 0;
  virtual void Load() const = 0;
};

// The command dispatcher's steps: the pitch taken for the tool's grid, and
// the comment module's tool data taken into the tool table (false: it gave
// none).
class CommandActions {
 public:
  virtual ~CommandActions() = default;
  virtual void TakePitch() const = 0;
  virtual bool TakeModuleToolData() const = 0;
};

// What the normal end of a run reads to choose its message.
struct RunEndFacts {
  InterferenceHits Hits;  // of the run's last step
  // The spindle's condition at the last step that touched material.
  SpindleCondition Spindle = SpindleCondition::kNone;
  int32_t OverStrokeAxis = -1;  // -1 none
  int32_t AlarmCode = 0;        // the interpreter's
  bool LastMoveRapid = false;
  bool CuttingLoadAlarm = false;
};

// The session's steps around a run: its start kept for the data check
// after it and its end, the progress begun over the program, the first
// frame published (the view in front again), the thread's body, the modal
// states shown with no run, the last tool's length line, the reports closed
// (quiet: none opened), the subprograms ended, the shown modal states back
// to idle, the reason of a stop, where the run stopped (its block and tool
// tip), the facts of a run that ended on a finding (none: it ended
// cleanly) and its message shown, the start put back after an abort, the
// run's end position kept for the view's swap, and the pass's reader
// closed.
class CuttingRunActions {
 public:
  virtual ~CuttingRunActions() = default;
  virtual void KeepRunStart(NcRunStart& run) const = 0;
  virtual void KeepRunEnd(NcRunStart& run) const = 0;
  virtual void BeginProgress() const = 0;
  virtual void PublishFirstFrame() const = 0;
  virtual int32_t ThreadBody() const = 0;
  virtual FrameModalStates ModalStates() const = 0;
  virtual void CloseToolLengths() const = 0;
  virtual void CloseReports(bool quiet) const = 0;
  virtual void EndSubprograms() const = 0;
  virtual void ResetShownModalStates() const = 0;
  virtual std::optional<std::string> StopReason() const = 0;
  virtual std::string StopPlace() const = 0;
  virtual std::optional<RunEndFacts> EndFindings() const = 0;
  virtual void ShowEndMessage(int32_t code, bool toLog) const = 0;
  virtual void PutBackStart(const OffsetMemory& offsets,
                            const AxisPosition& programPosition) const = 0;
  virtual void KeepRunEndPosition(int32_t line) const = 0;
  virtual void ClosePass() const = 0;
};

}  // namespace vestan
