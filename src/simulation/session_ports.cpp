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

namespace {

// The reports of the run's pass closed (and opened where they may be).
void CloseRunPassReports(RunPass& pass, BlockEndState& blockEnd, CommandLineRequest& commandLine,
                         Host& host, const Definitions& defs, bool quiet) {
  // Hits of checks set to stop were written (or are about to be): the job
  // ran on past them, and its exit code says so.
  if (pass.Reports.Stops.ReportState != kReportNothingPending)
    commandLine.stopHitsRegistered.store(1);
  RunReportLinks links = pass.ReportLinks;
  if (quiet) links.BatchMode = 1;
  if (commandLine.keepInterferenceReportClosed.load() != 0) links.NoReportOpening = 1;
  CloseCuttingLimitReport(pass.Reports, links);
  if (CloseWarningReport(blockEnd, defs.Paths.NcProgram, host) && blockEnd.WarningCount > 0 &&
      links.BatchMode == 0)
    host.OpenWithDesktop(WarningReportPath(defs.Paths.NcProgram));
  CloseAlarmReport(pass.Reports, links, defs.Controller.Tables.RadiusCheckList);
  CloseInterferenceReport(pass.Reports, links);
}

// What a run that ended on a finding (an alarm, a stop hit, an over-stroke,
// a cutting-load alarm) read at its end; none when it ended cleanly.
std::optional<RunEndFacts> RunEndFindings(const RunPass& pass, const NcModalState& modal,
                                          const InterferenceHits& hits,
                                          const InterferenceCheckSettings& checks) {
  const MoveEnd end = pass.Steps.End;
  const int32_t alarm = modal.AlarmCode;
  const bool found = alarm > kAlarmNone || end == MoveEnd::kStopHit ||
                     end == MoveEnd::kOverStroke || end == MoveEnd::kCuttingLoad ||
                     end == MoveEnd::kAlarm;
  if (!found) return std::nullopt;
  RunEndFacts facts;
  facts.Hits = hits;
  const NcMoveRecord& last = pass.Nc.LastMove;
  if (facts.Hits.ContactFlag != 0) facts.Spindle = SpindleConditionOf(last, checks);
  facts.OverStrokeAxis = end == MoveEnd::kOverStroke ? pass.Steps.OverStrokeAxis : -1;
  facts.AlarmCode = alarm;
  facts.LastMoveRapid = last.MotionMode <= kMotionRapid;
  facts.CuttingLoadAlarm = pass.Steps.CuttingLoadAlarm != 0;
  return facts;
}

}  // namespace

SessionControlPoint::SessionControlPoint(const ControlPointRecords& move, ToolTable& tools,
                                         const NcPassSources& sources)
    : move_(move), tools_(tools), sources_(sources), position_(move.Run.Places().Nc.Position) {}

AxisPosition SessionControlPoint::Convert(const AxisPosition& values, bool toMachine) const {
  return ConvertControlPoint(move_.Defs.Kinematics, move_.Offsets.ActiveWorkOffset,
                             move_.Run.Nc().Position, values, toMachine);
}

bool SessionControlPoint::MoveTo(const AxisPosition& values, bool machine) const {
  return MoveControlPointTo(move_, values, machine) == ControlPointOutcome::kPlaced;
}

void SessionControlPoint::RestartAt(const AxisPosition& programPosition) const {
  // The reset starts from the position given; the machine stays where it
  // stands: the program position keeps it, not the start point.
  NcContext& nc = move_.Run.Nc();
  nc.Position.ProgramPosition = programPosition;
  ResetSessionNc(tools_, nc, sources_);
  nc.Position.ProgramPosition = programPosition;
  nc.Modal.ProgramPosition = programPosition;
  move_.UpdatePosition();
}

ControlPointPlace SessionControlPoint::Keep() const {
  const NcContext& nc = move_.Run.Nc();
  return {nc.Position, nc.Modal.ProgramPosition};
}

void SessionControlPoint::PutBack(const ControlPointPlace& place) const {
  NcContext& now = move_.Run.Nc();
  now.Position = place.Position;
  now.Modal.ProgramPosition = place.ModalProgramPosition;
  move_.UpdatePosition();
  move_.Shell.RequestRedraw();
}

SessionPorts::SessionPorts(Session& session)
    : UpdatePosition{[&records = session.Records, &sources = session.PassSources] {
        UpdateSessionPosition(records, sources);
      }},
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
      Window{session.Shell,
             session.App,
             session.CommandLine,
             session.Defs,
             session.Records.Places().Work,
             session.View,
             session.Control,
             session.Progress,
             session.Modules},
      View{Window, session.View, session.Display},
      Drop{session.Shell, session.Defs, session.Display},
      ViewKeys{session.Shell,
               session.App,
               session.CommandLine,
               session.Defs,
               session.Memory.Offsets,
               session.Frame,
               session.Records.Places().Work,
               session.View,
               session.Display,
               session.Progress,
               session.Records.Places().Nc.Position,
               session.Records.Places().RunEndPosition},
      StatusPanes{
          Window,
                  session.Frame,
                  session.AxisLabels,
                  session.Records.Places().Nc.Position,
          [&session] { return SyncGetOffsets(session.Defs, session.Records, session.PassSources); },
                  [&session] {
                    return SyncPutOffsets(session.Modules, session.Memory.Offsets, session.Shell);
                  },
                  [this, &session](size_t axis, double value) {
                    session.Records.Nc().Position.ProgramPosition[axis] = value;
                    session.Records.Nc().Modal.ProgramPosition[axis] = value;
                    session.Records.Nc().Modal.MotionMode = kMotionRapid;
                    UpdatePosition();
                  },
                  [&session](const RunMessageFacts& facts, int32_t message) {
            ShowInterferenceMessage(MessageLinksOf(session.Shell, session.Records, session.Defs,
                                                   session.App, session.Control, facts),
                        0, session.Defs.Paths.NcProgram, message);
                  }},
      Automation{session.Shell, session.CommandLine, session.Defs, session.Records.Places().Work},
      Dialogs{session.Shell,
              session.App,
              session.CommandLine,
              session.Defs,
              session.Memory,
              session.Frame,
              session.Movie,
              session.Display,
              session.Records.Places().Work,
              session.Modules,
              RunWatch{session.Control.Records, session.Frames.Published}},
      ControlPoint{ControlPointMove, session.Defs.Tools, session.PassSources},
      AfterDialog{[this] { TakePitchSetting(CurrentTool); },
                  [&session] {
                    if (session.Progress.Pump.SetBusyCursor) session.Progress.Pump.SetBusyCursor();
                    BuildMachineModel(PartSourcesOf(session.Defs), session.Meshes);
                  }},
      ToolList{Window,
               session.ToolList,
               session.Plugins,
               session.Records.Places().Changer,
               session.Display,
               [&session] {
                 if (session.Control.Records.MayUse()) return ToolInSpindle(session.Records.Nc());
                 const std::shared_ptr<const ViewFrame> frame = session.Frames.Published.Latest();
                 return frame ? frame->ToolNumber : 0;
               },
               [&session](int32_t tool) { session.Records.Nc().Modal.Tools.NextToolNumber = tool; },
               [this, &session](int32_t tool) {
                 PutToolInSpindle(session.Records.Nc(), tool);
                 // A tool changed by hand books no length into the offsets.
                 ApplyToolChange(CurrentTool, tool, session.Defs.Settings.Pitch.WorkPitch,
                                 LengthBooking::kLengthOnly);
               },
               UpdatePosition},
      Documents{
          .Files = {session.Shell, session.Defs.Paths,
                    [this] { return ReadToolTableInto(DefinitionReads).State; },
                    [this] { return ReadControllerInto(DefinitionReads).State; },
                    [this](int32_t clearFlag) {
                      return ReadMachineInto(DefinitionReads, clearFlag).State;
                    },
                    UpdatePosition},
          .Checks = {
              session.Shell, session.CommandLine, session.Defs.Paths,
                     session.Records.Places().Nc.Modal,
                     [&pass = DetachedPass](int32_t mode, NcCheckResults& results) {
                       return CheckNcData(pass, mode, results);
                     },
                     [&pass = DetachedPass](NcCheckResults& results, KeptNcCheck& kept) {
                       return CheckNcDataToKeep(pass, results, kept);
                     },
              [&pass = DetachedPass](int32_t mode, NcCheckResults& results, const NcRunStart* run) {
                       return CheckNcDataAfterRun(pass, mode, results, run);
                     },
                     [&pass = DetachedPass](KeptNcCheck& kept, NcCheckResults& results,
                                            const NcRunStart* run) {
                       return TakeKeptCheck(pass, kept, results, run);
                     },
                     [&report = VerifyReport](NcCheckResults& results, int32_t noOpen) {
                       return WriteVerifyReport(report, results, noOpen);
                     },
                     [&session](int32_t toLog, const std::string& text, int32_t code) {
                       RunMessageFacts facts;
                ShowInterferenceMessage(MessageLinksOf(session.Shell, session.Records, session.Defs,
                                                       session.App, session.Control, facts),
                           toLog, text, code);
                     }},
          .Program = {session.Defs.Paths,
                      [&session](const std::string& path) {
                        // A file ending a read module handles is read through that module.
                        session.Modules.ActiveRead = ChooseReadModule(session.Modules, path);
                        session.Records.Nc().Modal.MainLineCounter = 0;
                      },
                      [&session] {
                        NcReader reader(session.Program);
                        NcPassRecords records = NcPassOf(session.PassSources);
                        LoadNcProgramText(session.Records.Nc(), records, reader);
                      }},
          .Workpiece = {session.Shell, session.App, session.CommandLine, session.Defs,
                        session.Records.Places().Work, session.Memory, session.Frame,
                        session.Records.Places().Nc.Position, session.Display, session.Progress,
                        session.Modules,
                        [this](double pitch) { SetUpToolOnNewGrid(CurrentTool, pitch); },
                        [this, &session] {
                          ComposeWorkOffset(session.Memory.Offsets);
                          UpdateWorkOffsetFrame(session.Memory.Offsets.ActiveWorkOffset,
                                                session.Defs.Kinematics, session.Defs.Controller,
                                                session.Frame, session.Display);
                          UpdatePosition();
                        },
                        UpdatePosition},
          .Vice = {session.Defs.Parts, session.Meshes}},
      Commands{session.Shell,
               session.App,
               session.CommandLine,
               session.Defs,
               session.View,
               session.Display,
               session.Modules,
               session.Records.Places().Work,
               session.Control,
               UpdatePosition,
               [this] { TakePitchSetting(CurrentTool); },
               [this, &session] {
                 return TakeModuleToolData(session.Modules, session.Plugins, CurrentTool);
               }},
      CuttingRun{
          Window,
                 session.CommandLine,
                 session.Defs,
                 session.Records.Places().Work,
                 session.Progress,
                 session.Control,
                 session.Records.Block(),
                 session.Records.ReadBlock(),
                 session.Movie,
                 session.Frames.Published,
                 session.Records.Places().Lengths,
                 session.LengthReportLines,
                 session.Memory.Offsets,
                 session.Records.Places().Nc.Position,
                 session.Modules.EditorMoves,
                 [&pass = DetachedPass](NcRunStart& run) { KeepRunStart(pass, run); },
                 [&pass = DetachedPass](NcRunStart& run) { KeepRunEnd(pass, run); },
                 [&s = session] {
                   BeginFileProgress(s.Progress, s.Defs.Paths.NcProgram, "切削", "Cut",
                                     ProgramSourceOf(s.Modules, s.Defs.Paths.NcProgram));
                 },
                 [&s = session] {
                   // Made while the records are still the main thread's, and
                   // numbered as the run's: the run may change the offsets
                   // before a view draws it, and its axes must show that.
                   s.Frames.Maker = FrameMaker{};
                   FramePublisherOf(s).Publish();
                   s.RunView.WindowBehind.store(0);
                 },
                 [&s = session] { return SimulationThreadProc(s); },
                 [&s = session] { return ModalStatesOf(s.Records.Nc(), s.Memory, s.Control); },
                 [&s = session] {
                   CloseToolLengths(s.Records, s.Defs.Checks, s.Control.CuttingMode.load(),
                                    s.App.EnglishMode, s.LengthReportLines);
                 },
                 [&s = session](bool quiet) {
                   // Nothing to close before the first pass.
                   if (s.Records.Pass())
                     CloseRunPassReports(*s.Records.Pass(), s.Records.Nc().BlockEnd, s.CommandLine,
                                         s.Shell, s.Defs, quiet);
                 },
                 [&s = session] {
                   if (s.Records.Nc().Subprograms.Depth <= 0) return;
                   EndSubProgress(s.Progress);
                   ClearSubprogramStack(s.Records.Nc().Subprograms);
                 },
                 [&s = session] {
                   NcModalState& m = s.Records.Nc().Modal;
                   // The tool-centre-point mode chosen with the menu, which every
                   // run starts from.
                   m.ToolAxisMode = s.Defs.Controller.ToolCenterControl[1];
                   m.LastGCode = 0;
                   m.TiltedPlane.Active = 0;
                   m.Polar.On = 0;
                   m.Cylindrical.On = 0;
                   m.Rotation.State = kRotationNone;
                   m.TransformState = 0;
                 },
                 [&s = session]() -> std::optional<std::string> {
                   if (!s.Records.Pass()) return std::nullopt;
                   return s.Records.Pass()->Reports.Stops.StatusText;
                 },
                 [&s = session] {
                   std::string block = PositionText(s.Records.Nc());
                   block.pop_back();
                   const Vec3& tip = s.Records.Nc().Position.ToolTip;
                   char where[128];
                   std::snprintf(where, sizeof where, "X%.3f Y%.3f Z%.3f", tip[0], tip[1], tip[2]);
                   return block + " with the tool tip at machine " + where;
                 },
                 [&s = session]() -> std::optional<RunEndFacts> {
                   if (!s.Records.Pass()) return std::nullopt;
            return RunEndFindings(*s.Records.Pass(), s.Records.Nc().Modal, s.Records.Run().Hits,
                                  s.Defs.Checks);
                 },
                 [&s = session](int32_t code, bool toLog) {
                   RunPass& pass = *s.Records.Pass();
                   pass.Facts.OverStrokeLetter = pass.Steps.OverStrokeLetter;
                   ShowInterferenceMessage(
                       MessageLinksOf(s.Shell, s.Records, s.Defs, s.App, s.Control, pass.Facts),
                       toLog ? 1 : 0, s.Defs.Paths.NcProgram, code);
                 },
                 UpdatePosition,
          [this, &s = session](const OffsetMemory& offsets, const AxisPosition& programPosition) {
                   // The reset composes the frame from the offsets and puts the
                   // program at the start position, so the run's own start
                   // position is put back after it.
                   s.Memory.Offsets = offsets;
                   ResetSessionNc(s.Defs.Tools, s.Records.Nc(), s.PassSources);
                   s.Records.Nc().Position.ProgramPosition = programPosition;
                   s.Records.Nc().Modal.ProgramPosition = programPosition;
                   UpdatePosition();
                 },
                 [&s = session](int32_t line) {
                   s.Records.RunEndPosition() = KeepPositionState(
                       s.Records.Nc().Position, line, s.Records.Nc().Modal.Tools.CurrentToolNumber,
                       s.Memory.Offsets.ActiveWorkOffset);
                 },
                 [&s = session] {
                   if (s.Records.Pass()) s.Records.Pass()->Nc.Close();
                 }} {}

}  // namespace vestan
