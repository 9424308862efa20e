// The session's implementations of the ports' steps (port_actions.h): each
// holds, by name, the records its steps read and write. SessionPorts builds
// one of each when the program starts; they live as long as the session.
#pragma once

#include <cstdint>
#include <string>

#include "definitions/app_state.h"
#include "definitions/command_line_options.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/work_offset_frame.h"
#include "machine/part_models.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "simulation/control_point.h"
#include "simulation/detached_pass.h"
#include "simulation/module_links.h"
#include "simulation/port_actions.h"
#include "simulation/run_records.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"
#include "simulation/verify_report.h"
#include "simulation/view_frame.h"

namespace vestan {

// Each class here implements one port interface by forwarding its overridden steps to the
// session's functions over references bound in its constructor. Nothing is copied except the two
// references inside a RunWatch, so every record named must outlive the action object. The
// overrides are const, yet they can still write through their non-const reference members, because
// const applies to the object and not to what its references name. RunMessages is itself held by
// reference, so the bundle passed in must live as long as the actions that keep it.
struct Session;
struct PluginState;
struct LoadedNcProgram;

// A run message shown over the run's state: the host, the run's records,
// the definitions, the language and the run's flags the message names.
struct RunMessages {
  // The host on which the message is shown or logged.
  Host& Shell;
  const RunRecords& Records;
  const Definitions& Defs;
  const AppState& App;
  const RunControl& Control;

  // toLog and code are passed through to the message as given; facts selects which run flags the
  // text is shown against.
  void Show(const RunMessageFacts& facts, int32_t toLog, std::string_view text, int32_t code) const;
};

// Status-pane steps: offset transfer, program-axis edits and run messages, each working over the
// NC pass sources and the shared position update.
class SessionStatusPaneActions final : public StatusPaneActions {
 public:
  // Every argument is bound by reference, so temporaries must not be passed.
  SessionStatusPaneActions(Definitions& defs, RunRecords& records, const NcPassSources& sources,
                           const ModuleLinks& modules, const OffsetMemory& offsets, Host& shell,
                           const PositionUpdate& updatePosition, const RunMessages& messages)
      : defs_(defs),
        records_(records),
        sources_(sources),
        modules_(modules),
        offsets_(offsets),
        shell_(shell),
        updatePosition_(updatePosition),
        messages_(messages) {}
  // Returns a status code for taking offsets in.
  int32_t GetOffsets() const override;
  // Returns a status code for handing offsets out.
  int32_t PutOffsets() const override;
  // axis is an index into the program position.
  void SetProgramAxis(size_t axis, double value) const override;
  void ShowMessage(const RunMessageFacts& facts, int32_t message) const override;

 private:
  Definitions& defs_;
  RunRecords& records_;
  const NcPassSources& sources_;
  const ModuleLinks& modules_;
  const OffsetMemory& offsets_;
  Host& shell_;
  const PositionUpdate& updatePosition_;
  const RunMessages& messages_;
};

// Dialog steps need the current tool, the progress state and the part meshes they reload.
class SessionDialogSteps final : public DialogSteps {
 public:
  SessionDialogSteps(const CurrentToolRecords& tool, ProgressState& progress,
                     const Definitions& defs, MachinePartMeshes& meshes)
      : tool_(tool), progress_(progress), defs_(defs), meshes_(meshes) {}
  void TakePitch() const override;
  void LoadCheckedParts() const override;

 private:
  const CurrentToolRecords& tool_;
  ProgressState& progress_;
  const Definitions& defs_;
  MachinePartMeshes& meshes_;
};

// What the main thread may see of a run: whether the run's records are its
// own now (no run, or lent at a handshake), and the frames the run
// publishes meanwhile.
struct RunWatch {
  // Read to tell whether the records may be touched from the main thread now.
  const RecordOwnership& Records;
  const FramePublisher& Published;
};

// Tool-list steps consult the run watch before working on the current tool's records.
class SessionToolListActions final : public ToolListActions {
 public:
  // run is copied, but only its two references are copied, so the ownership record and frame
  // publisher themselves must stay alive.
  SessionToolListActions(const RunWatch& run, const CurrentToolRecords& tool)
      : run_(run), tool_(tool) {}
  int32_t SpindleTool() const override;
  void CallNextTool(int32_t tool) const override;
  void ChangeTool(int32_t tool) const override;

 private:
  // Whether the run holds the records, and its frames.
  RunWatch run_;
  // The tool records the list's calls act on.
  const CurrentToolRecords& tool_;
};

// Forwards each read to the session's definition-file functions over one bundle of read records.
class SessionDefinitionFileActions final : public DefinitionFileActions {
 public:
  explicit SessionDefinitionFileActions(const DefinitionReadRecords& reads) : reads_(reads) {}
  int32_t ReadToolTable() const override;
  int32_t ReadController() const override;
  // clearFlag is handed on to the machine read unchanged.
  int32_t ReadMachine(int32_t clearFlag) const override;

 private:
  const DefinitionReadRecords& reads_;
};

// NC check steps run over the detached pass records and write into the caller's results.
class SessionNcCheckActions final : public NcCheckActions {
 public:
  SessionNcCheckActions(const DetachedPassRecords& pass, const VerifyReportRecords& report,
                        const RunMessages& messages)
      : pass_(pass), report_(report), messages_(messages) {}
  int32_t Check(int32_t mode, NcCheckResults& results) const override;
  // Fills kept so that a later TakeKept can hand the check over.
  int32_t CheckToKeep(NcCheckResults& results, KeptNcCheck& kept) const override;
  // run may be null.
  int32_t CheckAfterRun(int32_t mode, NcCheckResults& results,
                        const NcRunStart* run) const override;
  // Returns whether a kept check was taken into results.
  bool TakeKept(KeptNcCheck& kept, NcCheckResults& results, const NcRunStart* run) const override;
  // noOpen is a flag passed through to the report writing.
  int32_t WriteReport(NcCheckResults& results, int32_t noOpen) const override;
  void ShowMessage(int32_t toLog, const std::string& text, int32_t code) const override;

 private:
  const DetachedPassRecords& pass_;
  const VerifyReportRecords& report_;
  const RunMessages& messages_;
};

// Workpiece steps recompose the work offset frame and then bring the position up to date.
class SessionWorkpieceActions final : public WorkpieceActions {
 public:
  SessionWorkpieceActions(const CurrentToolRecords& tool, WorkOffsetFrame& frame,
                          const PositionUpdate& updatePosition)
      : tool_(tool), frame_(frame), updatePosition_(updatePosition) {}
  void SetUpToolOnNewGrid(double pitch) const override;
  void ComposeOffsetAndPosition() const override;

 private:
  // The tool's records hold the offsets, definitions and display too.
  const CurrentToolRecords& tool_;
  WorkOffsetFrame& frame_;
  const PositionUpdate& updatePosition_;
};

// NC program steps: Take receives the path, and Load reads through the module links into the
// loaded program.
class SessionNcProgramActions final : public NcProgramActions {
 public:
  SessionNcProgramActions(ModuleLinks& modules, RunRecords& records, LoadedNcProgram& program,
                          const NcPassSources& sources)
      : modules_(modules), records_(records), program_(program), sources_(sources) {}
  void Take(const std::string& path) const override;
  void Load() const override;

 private:
  ModuleLinks& modules_;
  RunRecords& records_;
  LoadedNcProgram& program_;
  const NcPassSources& sources_;
};

// Command steps over the current tool, the module links and the plug-in state.
class SessionCommandActions final : public CommandActions {
 public:
  SessionCommandActions(const CurrentToolRecords& tool, const ModuleLinks& modules,
                        PluginState& plugins)
      : tool_(tool), modules_(modules), plugins_(plugins) {}
  void TakePitch() const override;
  // Returns whether the comment module delivered tool data.
  bool TakeModuleToolData() const override;

 private:
  const CurrentToolRecords& tool_;
  const ModuleLinks& modules_;
  PluginState& plugins_;
};

// The cutting run's steps, from keeping its start through its thread body to closing the pass.
class SessionCuttingRunActions final : public CuttingRunActions {
 public:
  // It takes only four records besides the session, so its constructor must bind every other
  // reference member from what it is given.
  SessionCuttingRunActions(Session& session, const DetachedPassRecords& pass,
                           const PositionUpdate& updatePosition, const RunMessages& messages);
  void KeepRunStart(NcRunStart& run) const override;
  void KeepRunEnd(NcRunStart& run) const override;
  void BeginProgress() const override;
  void PublishFirstFrame() const override;
  // The run thread's body; its int32_t result is the thread's outcome.
  int32_t ThreadBody() const override;
  FrameModalStates ModalStates() const override;
  void CloseToolLengths() const override;
  void CloseReports(bool quiet) const override;
  void EndSubprograms() const override;
  void ResetShownModalStates() const override;
  // Empty when nothing stopped the run.
  std::optional<std::string> StopReason() const override;
  std::string StopPlace() const override;
  // Empty when the run's end has no findings.
  std::optional<RunEndFacts> EndFindings() const override;
  void ShowEndMessage(int32_t code, bool toLog) const override;
  // Puts the start position back from the offsets and program position given.
  void PutBackStart(const OffsetMemory& offsets,
                    const AxisPosition& programPosition) const override;
  // line is the program line the end position is kept for.
  void KeepRunEndPosition(int32_t line) const override;
  void ClosePass() const override;

 private:
  // The run's thread and its first frame work over the whole session.
  Session& session_;
  const DetachedPassRecords& pass_;
  // Reference members from here down are not constructor parameters.
  ProgressState& progress_;
  Definitions& defs_;
  const ModuleLinks& modules_;
  RunRecords& records_;
  ControllerMemory& memory_;
  const RunControl& control_;
  const AppState& app_;
  // Text the tool length report collects, written in place.
  std::string& lengthReportLines_;
  CommandLineRequest& commandLine_;
  Host& shell_;
  const NcPassSources& sources_;
  const PositionUpdate& updatePosition_;
  const RunMessages& messages_;
};

}  // namespace vestan
