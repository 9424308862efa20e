/*
 * Binds the session to the ports handed to the folders above it, and implements the session's
 * control point over those bindings. SessionControlPoint reads and writes the NC context reached
 * through its ControlPointRecords. It converts and moves through the control point functions,
 * restarts the NC state from the tools and pass sources, and keeps or puts back its place. The
 * anonymous helpers fill the larger record bundles field by field from the session. SessionPorts'
 * constructor binds every member once, and some members take references to members bound earlier
 * in it.
 */
#include "simulation/session_ports.h"

#include <cstdio>

#include "machine/part_models.h"
#include "machine/position_conversion.h"
#include "nc/block_end.h"
#include "nc/nc_modal_operations.h"
#include "simulation/control_point.h"
#include "simulation/nc_data_check.h"
#include "simulation/run_loop.h"
#include "simulation/run_reports.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_modules.h"
#include "simulation/session_tools.h"
#include "simulation/verify_report.h"

namespace vestan {

SessionControlPoint::SessionControlPoint(const ControlPointRecords& move, ToolTable& tools,
                                         const NcPassSources& sources)
    : move_(move), tools_(tools), sources_(sources) {}

const MachinePositionState& SessionControlPoint::Position() const {
  // Read through move_ on each call, so it reflects any later move, restart or put-back rather
  // than a value taken at construction.
  return move_.Run.Nc().Position;
}

AxisPosition SessionControlPoint::Convert(const AxisPosition& values, bool toMachine) const {
  // The conversion uses the machine's kinematics, the active work offset and the current NC
  // position, so the same values convert differently once the offset or the position changes.
  return ConvertControlPoint(move_.Defs.Kinematics, move_.Offsets.ActiveWorkOffset,
                             move_.Run.Nc().Position, values, toMachine);
}

bool SessionControlPoint::MoveTo(const AxisPosition& values, bool machine) const {
  // Only kPlaced counts as placed; every other outcome of the move gives false.
  return MoveControlPointTo(move_, values, machine) == ControlPointOutcome::kPlaced;
}

void SessionControlPoint::RestartAt(const AxisPosition& programPosition) const {
  // The reset starts from the position given; the machine stays where it
  // stands: the program position keeps it, not the start point.
  NcContext& nc = move_.Run.Nc();
  nc.Position.ProgramPosition = programPosition;
  ResetSessionNc(tools_, nc, sources_);
  // Written again after the reset, together with the modal copy, so both hold exactly the given
  // position whatever the reset left; only then is the machine position brought up to date from
  // them.
  nc.Position.ProgramPosition = programPosition;
  nc.Modal.ProgramPosition = programPosition;
  move_.UpdatePosition();
}

ControlPointPlace SessionControlPoint::Keep() const {
  const NcContext& nc = move_.Run.Nc();
  // A copy of the whole position state and the modal program position, so later moves leave the
  // kept place unchanged.
  return {nc.Position, nc.Modal.ProgramPosition};
}

void SessionControlPoint::PutBack(const ControlPointPlace& place) const {
  NcContext& now = move_.Run.Nc();
  now.Position = place.Position;
  now.Modal.ProgramPosition = place.ModalProgramPosition;
  // The machine position is brought up to date from the restored NC state before the redraw is
  // requested.
  move_.UpdatePosition();
  move_.Shell.RequestRedraw();
}

namespace {

// The records bundles over the session, each built by name.

WindowRecords WindowRecordsOf(Session& s) {
  // Braces fill the fields by position, so this order must match WindowRecords' declaration, as
  // the order in each bundle below must match its own struct.
  return {s.Shell, s.App,     s.CommandLine, s.Defs,   s.Records.Handles().Work,
          s.View,  s.Control, s.Progress,    s.Modules};
}

ViewKeyRecords ViewKeyRecordsOf(Session& s) {
  // The handles are taken once; Part narrows the NC handle to its Position member, which is all
  // the bundle's position field takes.
  const RunRecords::RecordHandles handles = s.Records.Handles();
  return {s.Shell,
          s.App,
          s.CommandLine,
          s.Defs,
          s.Memory.Offsets,
          s.Frame,
          handles.Work,
          s.View,
          s.Display,
          s.Progress,
          handles.Nc.Part(&NcContext::Position),
          handles.RunEndPosition};
}

DialogRecords DialogRecordsOf(Session& s) {
  return {s.Shell,
          s.App,
          s.CommandLine,
          s.Defs,
          s.Memory,
          s.Frame,
          s.Movie,
          s.Display,
          s.Records.Handles().Work,
          s.Modules,
          RunWatch{s.Control.Records, s.Frames.Published}};
}

WorkpieceSteps WorkpieceStepsOf(Session& s, const WorkpieceActions& steps,
                                const PositionUpdate& updatePosition) {
  return {s.Shell,
          s.App,
          s.CommandLine,
          s.Defs,
          s.Records.Handles().Work,
          s.Memory,
          s.Frame,
          s.Records.Handles().Nc.Part(&NcContext::Position),
          s.Display,
          s.Progress,
          s.Modules,
          steps,
          updatePosition};
}

CuttingRunPort CuttingRunPortOf(Session& s, const WindowRecords& window,
                                const CuttingRunActions& steps,
                                const PositionUpdate& updatePosition) {
  // The Window member already bound is passed in and copied into the port, so its references are
  // the same ones the other ports hold.
  return {window,
          s.CommandLine,
          s.Defs,
          s.Records.Handles().Work,
          s.Progress,
          s.Control,
          s.Records.Block(),
          s.Records.ReadBlock(),
          s.Movie,
          s.Frames.Published,
          s.Records.Handles().Lengths,
          s.LengthReportLines,
          s.Memory.Offsets,
          s.Records.Handles().Nc.Part(&NcContext::Position),
          s.Modules.EditorMoves,
          steps,
          updatePosition};
}

}  // namespace

// Members are initialised in their declaration order in SessionPorts, not in this list's order.
// UpdatePosition, CurrentTool, Messages, DetachedPass, Window and the step members are declared
// ahead of the members that bind to them. Reordering the declarations would hand out references to
// members not yet built.
SessionPorts::SessionPorts(Session& session)
    : UpdatePosition{session.Records, session.PassSources},
      CurrentTool{session.Records, session.Defs, session.Memory.Offsets, session.Display},
      DefinitionReads{session.Shell,  session.App,     session.CommandLine, session.Defs,
                      session.Memory, session.Frame,   session.AxisLabels,  session.Display,
                      session.Meshes, session.Modules, session.ToolList,    session.Plugins,
                      session.Records},
      DetachedPass{
          session.Shell,    session.App,     session.Defs,    session.Defs.Settings.ControlPoint,
          session.Memory,   session.Frame,   session.Program, session.Modules,
          session.Progress, session.Control, session.Records},
      VerifyReport{session.Shell, session.App, session.Defs, session.Memory.Offsets,
                   session.Records},
      ControlPointMove{session.Shell,  session.App,     session.Defs,    session.Memory.Offsets,
                       session.Meshes, session.Control, session.Records, UpdatePosition},
      Messages{session.Shell, session.Records, session.Defs, session.App, session.Control},
      PaneSteps{session.Defs,           session.Records, session.PassSources, session.Modules,
                session.Memory.Offsets, session.Shell,   UpdatePosition,      Messages},
      ToolSteps{{session.Control.Records, session.Frames.Published}, CurrentTool},
      FileSteps{DefinitionReads},
      CheckSteps{DetachedPass, VerifyReport, Messages},
      WorkSteps{CurrentTool, session.Frame, UpdatePosition},
      ProgramSteps{session.Modules, session.Records, session.Program, session.PassSources},
      CommandSteps{CurrentTool, session.Modules, session.Plugins},
      RunSteps{session, DetachedPass, UpdatePosition, Messages},
      Window{WindowRecordsOf(session)},
      View{Window, session.View, session.Display},
      Drop{session.Shell, session.Defs, session.Display},
      ViewKeys{ViewKeyRecordsOf(session)},
      StatusPanes{Window, session.Frame, session.AxisLabels,
                  session.Records.Handles().Nc.Part(&NcContext::Position), PaneSteps},
      Automation{session.Shell, session.CommandLine, session.Defs, session.Records.Handles().Work},
      Dialogs{DialogRecordsOf(session)},
      ControlPoint{ControlPointMove, session.Defs.Tools, session.PassSources},
      AfterDialog{CurrentTool, session.Progress, session.Defs, session.Meshes},
      ToolList{
          Window,          session.ToolList, session.Plugins, session.Records.Handles().Changer,
          session.Display, ToolSteps,        UpdatePosition},
      Documents{.Files = {session.Shell, session.Defs.Paths, FileSteps, UpdatePosition},
                .Checks = {session.Shell, session.CommandLine, session.Defs.Paths,
                           session.Records.Handles().Nc.Part(&NcContext::Modal), CheckSteps},
                .Program = {session.Defs.Paths, ProgramSteps},
                .Workpiece = WorkpieceStepsOf(session, WorkSteps, UpdatePosition),
                .Vice = {session.Defs.Parts, session.Meshes}},
      Commands{
          session.Shell,   session.App,     session.CommandLine, session.Defs,
          session.View,    session.Display, session.Modules,     session.Records.Handles().Work,
          session.Control, UpdatePosition,  CommandSteps},
      CuttingRun{CuttingRunPortOf(session, Window, RunSteps, UpdatePosition)} {}

}  // namespace vestan
