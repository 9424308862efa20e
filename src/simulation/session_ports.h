// The narrow ports the session hands to the folders above it: each holds
// the few records one reader takes, or the session's steps it may ask for,
// never the session itself. All of them are bound once, together, when the
// program starts (SessionPorts); they bind the records by place, so they
// hold for the session's whole life and no longer.
#pragma once

#include <optional>
#include <string>

#include "definitions/app_state.h"
#include "definitions/command_line_options.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/movie_settings.h"
#include "definitions/view_state.h"
#include "definitions/work_offset_frame.h"
#include "machine/part_models.h"
#include "model/current_tool.h"
#include "model/position_state.h"
#include "model/work_document.h"
#include "nc/block_display.h"
#include "nc/nc_pass.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "simulation/control_point.h"
#include "simulation/detached_pass.h"
#include "simulation/interference_bookkeeping.h"
#include "simulation/interference_messages.h"
#include "simulation/module_links.h"
#include "simulation/port_actions.h"
#include "simulation/session_actions.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"
#include "simulation/verify_report.h"
#include "simulation/view_frame.h"

namespace vestan {

struct Session;
struct NcCheckResults;
struct KeptNcCheck;
struct NcRunStart;

struct ToolListState {
  // 0, 1 or 2, toggled by clicks in the window; back to 0 after a tool table read.
  int32_t ViewMode = 0;
  // The tool at the magazine's ready position; a tool table read puts its
  // start tool there.
  int32_t ReadyTool = 1;
};

struct PluginState {
  // The current tool was delivered by the tool-exchange plug-in; cleared when
  // a tool table is read.
  int32_t ToolFromPlugin = 0;
};

// What the window and its texts read: the language, the command line, the
// definitions, the workpiece's document, the view, the run's flags, the
// progress shown (the window fills its message pump) and the modules; and
// the host.
struct WindowRecords {
  Host& Shell;
  const AppState& App;
  const CommandLineRequest& CommandLine;
  const Definitions& Defs;
  RunRecord<const WorkDocument> Work;
  const ViewState& View;
  const RunControl& Control;
  ProgressState& Progress;
  const ModuleLinks& Modules;
};

// What the window's view turns with the mouse and reads besides: the
// window's records (the settings, the machine's orientation and
// kinematics, the run's cutting mode, the host's sounds, the busy cursor),
// the view's angles it turns, and the display lists whose overlay follows
// the angles.
struct ViewRecords {
  WindowRecords Window;
  ViewState& View;
  DisplayListTable& Display;
};

// What files dropped on the window set: the definition paths the commands
// take their files from, the colours a colour file is read into (the
// settings and display lists take them over), and the host's log and
// redraw.
struct DropRecords {
  Host& Shell;
  Definitions& Defs;
  DisplayListTable& Display;
};

// What the view's keys read and change: the host's log, texts and
// messages, the language, the definitions (the display modes are
// settings), the offset memory (the view centre reads it, a kept position
// brings its active work offset back), the workpiece and its undo ring,
// the view's angles, the display lists, the progress of a piece
// separation, the NC state's position and the kept ones it trades places
// with (the last run's end among them); for the basic work a key loads,
// the command line's coordinate system and the work offset frame.
struct ViewKeyRecords {
  Host& Shell;
  const AppState& App;
  const CommandLineRequest& CommandLine;
  Definitions& Defs;
  OffsetMemory& Offsets;
  const WorkOffsetFrame& Frame;
  RunRecord<WorkDocument> Work;
  ViewState& View;
  DisplayListTable& Display;
  ProgressState& Progress;
  RunRecord<MachinePositionState> Position;
  RunRecord<SavedPositionState> RunEndPosition;
};

// What the status panes show and their buttons do: the window's records,
// the work offset frame, the position panes' axis labels and where the NC
// state stands (read while no run goes); the offsets got from or put to the
// controller module (SyncGetOffsets, SyncPutOffsets), an axis of the
// program position set with the machine's brought up to date, and a run
// message shown with its facts.
struct StatusPanesPort {
  WindowRecords Window;
  const WorkOffsetFrame& Frame;
  const StatusAxisLabels& AxisLabels;
  RunRecord<const MachinePositionState> Position;
  const StatusPaneActions& Steps;
};

// What the batch worker and the macro runner read and set, on the main
// thread: the command line, the definitions (the file paths, the checks,
// the pitches, the difference painting), whether a workpiece is there, and
// the host's log.
struct AutomationRecords {
  Host& Shell;
  CommandLineRequest& CommandLine;
  Definitions& Defs;
  RunRecord<const WorkDocument> Work;
};

// The records the dialogs edit and show: the definitions and controller
// memory, the workpiece's document, the movie and display settings, the
// command line (its file dialog choices), the plug-in modules' formats and
// the run's watch.
struct DialogRecords {
  Host& Shell;
  const AppState& App;
  CommandLineRequest& CommandLine;
  Definitions& Defs;
  ControllerMemory& Memory;
  const WorkOffsetFrame& Frame;
  MovieSettings& Movie;
  DisplayListTable& Display;
  RunRecord<WorkDocument> Work;
  const ModuleLinks& Modules;
  RunWatch Run;
};

// Where the control point stands, kept so that it can be put back.
struct ControlPointPlace {
  MachinePositionState Position;
  AxisPosition ModalProgramPosition{};
};

// The control point as the dialogs set it. Its steps change the session,
// not the port: they are const.
class ControlPointPort {
 public:
  virtual ~ControlPointPort() = default;

  // Where the NC state stands.
  virtual const MachinePositionState& Position() const = 0;
  // A position in the other system: into machine coordinates when
  // toMachine, else into program coordinates.
  virtual AxisPosition Convert(const AxisPosition& values, bool toMachine) const = 0;
  // The machine put at a position (cut and checked): false when over the
  // stroke.
  virtual bool MoveTo(const AxisPosition& values, bool machine) const = 0;
  // The NC state started again at a program position once the work offsets
  // changed under it.
  virtual void RestartAt(const AxisPosition& programPosition) const = 0;
  // Where it stands now, and back there, with nothing cut or checked.
  virtual ControlPointPlace Keep() const = 0;
  virtual void PutBack(const ControlPointPlace& place) const = 0;
};

// The session's control point: what putting the machine at a position
// reads and writes, and the tools and sources the NC state starts again
// from.
class SessionControlPoint final : public ControlPointPort {
 public:
  SessionControlPoint(const ControlPointRecords& move, ToolTable& tools,
                      const NcPassSources& sources);

  const MachinePositionState& Position() const override;
  AxisPosition Convert(const AxisPosition& values, bool toMachine) const override;
  bool MoveTo(const AxisPosition& values, bool machine) const override;
  void RestartAt(const AxisPosition& programPosition) const override;
  ControlPointPlace Keep() const override;
  void PutBack(const ControlPointPlace& place) const override;

 private:
  const ControlPointRecords& move_;
  ToolTable& tools_;
  const NcPassSources& sources_;
};

// What the tool list window shows and turns: its own state, the tool table
// and the rest of the definitions its figures derive from, the language,
// the command line's batch mode, the modules, the run's flags and the tool
// changer's prepared tool (read while no run goes); the tool in the spindle
// (the NC state's while the main thread holds the run's records, else the
// run's latest frame's); and the steps it asks for: the interpreter's next
// tool called, a tool put into the spindle and made current at the work
// pitch, the machine's position brought up to date after it.
struct ToolListPort {
  WindowRecords Window;
  ToolListState& ToolList;
  const PluginState& Plugins;
  RunRecord<const ToolChangerState> Changer;
  DisplayListTable& Display;
  const ToolListActions& Steps;
  const PositionUpdate& PositionChanged;
};

// What the definition file commands read and ask for: the paths the files
// are named in, the host, each file read into the definitions with what
// depends on it (its state returned: kFileRead when read; the machine's
// clear flag says it is loaded anew), and the machine's position brought up
// to date after.
struct DefinitionFileReads {
  Host& Shell;
  DefinitionFilePaths& Paths;
  const DefinitionFileActions& Steps;
  const PositionUpdate& PositionChanged;
};

// What the NC data check commands and their verify report read and ask
// for: the host, the command line's run mode, the NC program's path, the
// alarm a check leaves in the NC state; the checks (as in nc_data_check.h),
// the report written, and an alarm's message shown (or logged: toLog).
struct NcCheckSteps {
  Host& Shell;
  const CommandLineRequest& CommandLine;
  const DefinitionFilePaths& Paths;
  RunRecord<const NcModalState> Modal;
  const NcCheckActions& Steps;
};

// What the workpiece commands (stock, load and save, move and turn,
// offset, XYZ cut, paint, basic model and difference painting) build on
// and ask for: the host, the language, the command line (a work file's
// options, the save kind, the turn and move given), the definitions, the
// workpiece's document, the controller's work offsets and frame, the
// machine position, the display lists, the progress of long work, the load
// modules; the current tool set up on a new grid at a pitch, the work
// offset composed with its frame and the machine position, and the machine
// position alone brought up to date.
struct WorkpieceSteps {
  Host& Shell;
  const AppState& App;
  CommandLineRequest& CommandLine;
  Definitions& Defs;
  RunRecord<WorkDocument> Work;
  ControllerMemory& Memory;
  const WorkOffsetFrame& Frame;
  RunRecord<MachinePositionState> Position;
  DisplayListTable& Display;
  ProgressState& Progress;
  const ModuleLinks& Modules;
  const WorkpieceActions& Steps;
  const PositionUpdate& PositionChanged;
};

// What selecting an NC program sets and asks for: the paths it is named
// in; the program taken (the read module by its file ending, the line
// counter back to 0), and its text loaded for the passes.
struct NcProgramSteps {
  DefinitionFilePaths& Paths;
  const NcProgramActions& Steps;
};

// A vice file taken in place of the machine's vices: the part files named
// and the meshes the structure checks read.
struct ViceRecords {
  MachinePartModels& Parts;
  MachinePartMeshes& Meshes;
};

// The ports the document commands take (document_commands.h).
struct DocumentPorts {
  DefinitionFileReads Files;
  NcCheckSteps Checks;
  NcProgramSteps Program;
  WorkpieceSteps Workpiece;
  ViceRecords Vice;
};

// What the command dispatcher reads and switches itself: the host, the
// language, the command line's modes, the definitions (the settings and
// controller switches the menu toggles, the paths the editor opens), the
// view's perspective, the display lists' path flags, the modules (the
// comment module switched, the editor's following), whether a workpiece is
// there and a deletion asked for, the run's cutting mode; the machine
// position brought up to date, the pitch taken for the tool's grid, and the
// comment module's tool data taken into the tool table (false: it gave
// none).
struct CommandRecords {
  Host& Shell;
  const AppState& App;
  const CommandLineRequest& CommandLine;
  Definitions& Defs;
  ViewState& View;
  DisplayListTable& Display;
  ModuleLinks& Modules;
  RunRecord<const WorkDocument> Work;
  const RunControl& Control;
  const PositionUpdate& PositionChanged;
  const CommandActions& Steps;
};

// What the window's run control reads, sets and asks for around the run
// thread: the window's records (its texts; the host, the language), the
// command line (the run mode taken, the exit code's flags, the reports
// kept closed), the definitions (the paths, the checks, the step counts
// the keys change), the workpiece (its undo backup), the progress, the
// flags shared with the thread, the blocks it shows and read, the movie
// settings, the frames it publishes, the length checks and their report's
// lines, the controller's offsets and the machine position (what an abort
// puts back), the editor's cursor moves;
// the session's steps around a run (CuttingRunActions), and the machine
// position brought up to date.
struct CuttingRunPort {
  WindowRecords Window;
  CommandLineRequest& CommandLine;
  Definitions& Defs;
  RunRecord<WorkDocument> Work;
  ProgressState& Progress;
  RunControl& Control;
  BlockDisplay& Block;
  BlockDisplay& ReadBlock;
  const MovieSettings& Movie;
  const FramePublisher& Published;
  RunRecord<ToolLengthChecks> Lengths;
  const std::string& LengthReportLines;
  OffsetMemory& Offsets;
  RunRecord<const MachinePositionState> Position;
  EditorMoveQueue& EditorMoves;
  const CuttingRunActions& Steps;
  const PositionUpdate& PositionChanged;
};

// Every port of the session, bound in one place when the program starts;
// each reader takes the member it needs. It lives no longer than the
// session, and moves with nothing: the steps are bound to that session.
struct SessionPorts {
  explicit SessionPorts(Session& session);
  SessionPorts(const SessionPorts&) = delete;
  SessionPorts& operator=(const SessionPorts&) = delete;

  // The machine position brought up to date from the NC state: the step
  // every port below that moves the control point ends with.
  PositionUpdate UpdatePosition;
  // What a tool made current and the definition reads take: the steps of
  // the ports below and the start-up's reads use them.
  CurrentToolRecords CurrentTool;
  DefinitionReadRecords DefinitionReads;

  // What the data check and the path tracing run their detached pass over,
  // and a check's start is kept from; the ports below use it.
  DetachedPassRecords DetachedPass;
  // What the verify report after a check reads.
  VerifyReportRecords VerifyReport;
  // What putting the machine at a typed position reads and writes.
  ControlPointRecords ControlPointMove;
  // The run messages the steps below show.
  RunMessages Messages;

  // The session's steps the ports below offer.
  SessionStatusPaneActions PaneSteps;
  SessionToolListActions ToolSteps;
  SessionDefinitionFileActions FileSteps;
  SessionNcCheckActions CheckSteps;
  SessionWorkpieceActions WorkSteps;
  SessionNcProgramActions ProgramSteps;
  SessionCommandActions CommandSteps;
  SessionCuttingRunActions RunSteps;

  WindowRecords Window;
  ViewRecords View;
  DropRecords Drop;
  ViewKeyRecords ViewKeys;
  StatusPanesPort StatusPanes;
  AutomationRecords Automation;
  DialogRecords Dialogs;
  SessionControlPoint ControlPoint;
  SessionDialogSteps AfterDialog;
  ToolListPort ToolList;
  DocumentPorts Documents;
  CommandRecords Commands;
  CuttingRunPort CuttingRun;
};

}  // namespace vestan
