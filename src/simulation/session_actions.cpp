/*
 * Carries out the session's actions for the status pane, dialogs, tool list, definition reads, NC
 * check and the cutting run. Each class holds references into one Session and forwards to the
 * lower folders' functions. The cutting-run actions frame a run: they start the progress and
 * publish the first frame, run the thread body, then close the reports, tool lengths and
 * subprograms. Afterwards they read back why and where the run stopped and put back the start
 * state. Those that read the run pass do nothing, or return no value, until a first pass exists.
 */
#include "simulation/session_actions.h"

#include <cstdio>

#include "machine/composed_work_frame.h"
#include "machine/position_conversion.h"
#include "nc/block_end.h"
#include "nc/line_reader.h"
#include "nc/nc_modal_operations.h"
#include "simulation/interference_messages.h"
#include "simulation/nc_data_check.h"
#include "simulation/run_loop.h"
#include "simulation/run_reports.h"
#include "simulation/session.h"
#include "simulation/session_modules.h"

namespace vestan {

namespace {

// The reports of the run's pass closed (and opened where they may be).
void CloseRunPassReports(RunPass& pass, BlockEndState& blockEnd, CommandLineRequest& commandLine,
                         Host& host, const Definitions& defs, bool quiet) {
  // Hits of checks set to stop were written (or are about to be): the job
  // ran on past them, and its exit code says so.
  if (pass.Reports.Stops.ReportState != kReportNothingPending)
    commandLine.stopHitsRegistered.store(1);
  // A copy, so the quiet and no-opening requests hold for this close only and the pass's own links
  // stay as they were.
  RunReportLinks links = pass.ReportLinks;
  if (quiet) links.BatchMode = 1;
  if (commandLine.keepInterferenceReportClosed.load() != 0) links.NoReportOpening = 1;
  // The limit report closes first. The warning report follows and is opened only when it closed,
  // holds warnings and the run is neither quiet nor batch. The alarm and interference reports
  // close last.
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
  // An alarm code above kAlarmNone counts on its own. A run whose end is none of the four listed
  // kinds still gives facts when such an alarm is set.
  const bool found = alarm > kAlarmNone || end == MoveEnd::kStopHit ||
                     end == MoveEnd::kOverStroke || end == MoveEnd::kCuttingLoad ||
                     end == MoveEnd::kAlarm;
  if (!found) return std::nullopt;
  RunEndFacts facts;
  facts.Hits = hits;
  const NcMoveRecord& last = pass.Nc.Context.Move;
  // The spindle condition is read only when the hits record a contact; otherwise it keeps the
  // default of RunEndFacts.
  if (facts.Hits.ContactFlag != 0) facts.Spindle = SpindleConditionOf(last, checks);
  // -1 stands for no over-stroke axis when the run did not end on one.
  facts.OverStrokeAxis = end == MoveEnd::kOverStroke ? pass.Steps.OverStrokeAxis : -1;
  facts.AlarmCode = alarm;
  // Every motion mode up to and including kMotionRapid counts as rapid.
  facts.LastMoveRapid = last.MotionMode <= kMotionRapid;
  facts.CuttingLoadAlarm = pass.Steps.CuttingLoadAlarm != 0;
  return facts;
}

}  // namespace

void RunMessages::Show(const RunMessageFacts& facts, int32_t toLog, std::string_view text,
                       int32_t code) const {
  // The links are built anew for each message, so the language and cutting mode are the current
  // ones.
  ShowInterferenceMessage(MessageLinksOf(Shell, Records, Defs, App, Control, facts), toLog, text,
                          code);
}

int32_t SessionStatusPaneActions::GetOffsets() const {
  return SyncGetOffsets(defs_, records_, sources_);
}

int32_t SessionStatusPaneActions::PutOffsets() const {
  return SyncPutOffsets(modules_, offsets_, shell_);
}

void SessionStatusPaneActions::SetProgramAxis(size_t axis, double value) const {
  NcContext& nc = records_.Nc();
  // The position and its modal copy both take the value, and the motion is set to rapid, before
  // the display is updated.
  nc.Position.ProgramPosition[axis] = value;
  nc.Modal.ProgramPosition[axis] = value;
  nc.Modal.MotionMode = kMotionRapid;
  updatePosition_();
}

void SessionStatusPaneActions::ShowMessage(const RunMessageFacts& facts, int32_t message) const {
  messages_.Show(facts, 0, defs_.Paths.NcProgram, message);
}

void SessionDialogSteps::TakePitch() const { TakePitchSetting(tool_); }

void SessionDialogSteps::LoadCheckedParts() const {
  // The busy cursor is optional; without the pump's hook the parts are built without it.
  if (progress_.Pump.SetBusyCursor) progress_.Pump.SetBusyCursor();
  BuildMachineModel(PartSourcesOf(defs_), meshes_);
}

int32_t SessionToolListActions::SpindleTool() const {
  // Only the thread that holds the records reads them. Otherwise the tool comes from the latest
  // published frame, or 0 when none has been published yet.
  if (run_.Records.MayUse()) return ToolInSpindle(tool_.Records.Nc());
  const std::shared_ptr<const ViewFrame> frame = run_.Published.Latest();
  return frame ? frame->ToolNumber : 0;
}

void SessionToolListActions::CallNextTool(int32_t tool) const {
  // Only the next tool is named; the spindle is left as it is.
  tool_.Records.Nc().Modal.Tools.NextToolNumber = tool;
}

void SessionToolListActions::ChangeTool(int32_t tool) const {
  // The spindle takes the tool first, so the change is applied with it in place.
  PutToolInSpindle(tool_.Records.Nc(), tool);
  // A tool changed by hand books no length into the offsets.
  ApplyToolChange(tool_, tool, tool_.Defs.Settings.Pitch.WorkPitch, LengthBooking::kLengthOnly);
}

int32_t SessionDefinitionFileActions::ReadToolTable() const {
  // Each definition read returns only the State of its result.
  return ReadToolTableInto(reads_).State;
}

int32_t SessionDefinitionFileActions::ReadController() const {
  return ReadControllerInto(reads_).State;
}

int32_t SessionDefinitionFileActions::ReadMachine(int32_t clearFlag) const {
  return ReadMachineInto(reads_, clearFlag).State;
}

int32_t SessionNcCheckActions::Check(int32_t mode, NcCheckResults& results) const {
  return CheckNcData(pass_, mode, results);
}

int32_t SessionNcCheckActions::CheckToKeep(NcCheckResults& results, KeptNcCheck& kept) const {
  return CheckNcDataToKeep(pass_, results, kept);
}

int32_t SessionNcCheckActions::CheckAfterRun(int32_t mode, NcCheckResults& results,
                                             const NcRunStart* run) const {
  return CheckNcDataAfterRun(pass_, mode, results, run);
}

bool SessionNcCheckActions::TakeKept(KeptNcCheck& kept, NcCheckResults& results,
                                     const NcRunStart* run) const {
  return TakeKeptCheck(pass_, kept, results, run);
}

int32_t SessionNcCheckActions::WriteReport(NcCheckResults& results, int32_t noOpen) const {
  return WriteVerifyReport(report_, results, noOpen);
}

void SessionNcCheckActions::ShowMessage(int32_t toLog, const std::string& text,
                                        int32_t code) const {
  messages_.Show(RunMessageFacts{}, toLog, text, code);
}

void SessionWorkpieceActions::SetUpToolOnNewGrid(double pitch) const {
  vestan::SetUpToolOnNewGrid(tool_, pitch);
}

void SessionWorkpieceActions::ComposeOffsetAndPosition() const {
  ComposeWorkOffset(tool_.Offsets);
  UpdateWorkOffsetFrame(tool_.Offsets.ActiveWorkOffset, tool_.Defs.Kinematics,
                        tool_.Defs.Controller, frame_, tool_.Display);
  updatePosition_();
}

void SessionNcProgramActions::Take(const std::string& path) const {
  // A file ending a read module handles is read through that module.
  modules_.ActiveRead = ChooseReadModule(modules_, path);
  // The main line count of the newly taken program starts again at 0.
  records_.Nc().Modal.MainLineCounter = 0;
}

void SessionNcProgramActions::Load() const {
  NcReader reader(program_);
  // The pass bundle is built at load time, so the hooks of a pass started since then are linked
  // in.
  NcPassRecords records = NcPassOf(sources_);
  LoadNcProgramText(records_.Nc(), records, reader);
}

void SessionCommandActions::TakePitch() const { TakePitchSetting(tool_); }

bool SessionCommandActions::TakeModuleToolData() const {
  return vestan::TakeModuleToolData(modules_, plugins_, tool_);
}

SessionCuttingRunActions::SessionCuttingRunActions(Session& session,
                                                   const DetachedPassRecords& pass,
                                                   const PositionUpdate& updatePosition,
                                                   const RunMessages& messages)
    : session_(session),
      pass_(pass),
      progress_(session.Progress),
      defs_(session.Defs),
      modules_(session.Modules),
      records_(session.Records),
      memory_(session.Memory),
      control_(session.Control),
      app_(session.App),
      lengthReportLines_(session.LengthReportLines),
      commandLine_(session.CommandLine),
      shell_(session.Shell),
      sources_(session.PassSources),
      updatePosition_(updatePosition),
      messages_(messages) {}

void SessionCuttingRunActions::KeepRunStart(NcRunStart& run) const {
  vestan::KeepRunStart(pass_, run);
}

void SessionCuttingRunActions::KeepRunEnd(NcRunStart& run) const { vestan::KeepRunEnd(pass_, run); }

void SessionCuttingRunActions::BeginProgress() const {
  BeginFileProgress(progress_, defs_.Paths.NcProgram, "切削", "Cut",
                    ProgramSourceOf(modules_, defs_.Paths.NcProgram));
}

void SessionCuttingRunActions::PublishFirstFrame() const {
  // Made while the records are still the main thread's, and numbered as
  // the run's: the run may change the offsets before a view draws it, and
  // its axes must show that.
  session_.Frames.Maker = FrameMaker{};
  FramePublisherOf(session_).Publish();
  // The window-behind flag is cleared for the new run.
  session_.RunView.WindowBehind.store(0);
}

int32_t SessionCuttingRunActions::ThreadBody() const { return SimulationThreadProc(session_); }

FrameModalStates SessionCuttingRunActions::ModalStates() const {
  return ModalStatesOf(records_.Nc(), memory_, control_);
}

void SessionCuttingRunActions::CloseToolLengths() const {
  // The cutting mode is loaded once for the whole length report.
  vestan::CloseToolLengths(records_, defs_.Checks, control_.CuttingMode.load(), app_.EnglishMode,
                           lengthReportLines_);
}

void SessionCuttingRunActions::CloseReports(bool quiet) const {
  // Nothing to close before the first pass.
  if (records_.Pass())
    CloseRunPassReports(*records_.Pass(), records_.Nc().BlockEnd, commandLine_, shell_, defs_,
                        quiet);
}

void SessionCuttingRunActions::EndSubprograms() const {
  // Without an open subprogram the progress and the subprogram stack are left alone.
  if (records_.Nc().Subprograms.Depth <= 0) return;
  EndSubProgress(progress_);
  ClearSubprogramStack(records_.Nc().Subprograms);
}

void SessionCuttingRunActions::ResetShownModalStates() const {
  NcModalState& m = records_.Nc().Modal;
  // The tool-centre-point mode chosen with the menu, which every run starts
  // from.
  m.ToolAxisMode = defs_.Controller.ToolCenterControl[1];
  // The other shown modes go back to off: no last G code, no tilted plane, polar, cylindrical,
  // rotation or transform state.
  m.LastGCode = 0;
  m.TiltedPlane.Active = 0;
  m.Polar.On = 0;
  m.Cylindrical.On = 0;
  m.Rotation.State = kRotationNone;
  m.TransformState = 0;
}

std::optional<std::string> SessionCuttingRunActions::StopReason() const {
  if (!records_.Pass()) return std::nullopt;
  // The text is returned as the pass holds it, even when no stop was registered.
  return records_.Pass()->Reports.Stops.StatusText;
}

std::string SessionCuttingRunActions::StopPlace() const {
  std::string block = PositionText(records_.Nc());
  // PositionText ends in a newline, dropped here. For example, "120:G01 X10\n" with the tip at 1,
  // 2, 3 gives "120:G01 X10 with the tool tip at machine X1.000 Y2.000 Z3.000".
  block.pop_back();
  const Vec3& tip = records_.Nc().Position.ToolTip;
  char where[128];
  std::snprintf(where, sizeof where, "X%.3f Y%.3f Z%.3f", tip[0], tip[1], tip[2]);
  return block + " with the tool tip at machine " + where;
}

std::optional<RunEndFacts> SessionCuttingRunActions::EndFindings() const {
  if (!records_.Pass()) return std::nullopt;
  return RunEndFindings(*records_.Pass(), records_.Nc().Modal, records_.Run().Hits, defs_.Checks);
}

void SessionCuttingRunActions::ShowEndMessage(int32_t code, bool toLog) const {
  // Nothing to say before the first pass.
  if (!records_.Pass()) return;
  RunPass& pass = *records_.Pass();
  // The over-stroke letter is copied into the facts just before the message, so it is the one the
  // steps left last.
  pass.Facts.OverStrokeLetter = pass.Steps.OverStrokeLetter;
  messages_.Show(pass.Facts, toLog ? 1 : 0, defs_.Paths.NcProgram, code);
}

void SessionCuttingRunActions::PutBackStart(const OffsetMemory& offsets,
                                            const AxisPosition& programPosition) const {
  // The reset composes the frame from the offsets and puts the program at
  // the start position, so the run's own start position is put back after
  // it.
  memory_.Offsets = offsets;
  NcContext& nc = records_.Nc();
  ResetSessionNc(defs_.Tools, nc, sources_);
  // Both program positions are set, so the modal state and the shown position agree before the
  // display update.
  nc.Position.ProgramPosition = programPosition;
  nc.Modal.ProgramPosition = programPosition;
  updatePosition_();
}

void SessionCuttingRunActions::KeepRunEndPosition(int32_t line) const {
  const NcContext& nc = records_.Nc();
  // Kept with the line the caller gives, the current tool and the active work offset, replacing
  // the last kept end position.
  records_.RunEndPosition() = KeepPositionState(nc.Position, line, nc.Modal.Tools.CurrentToolNumber,
                                                memory_.Offsets.ActiveWorkOffset);
}

void SessionCuttingRunActions::ClosePass() const {
  // Without a pass there is nothing to close.
  if (records_.Pass()) records_.Pass()->Nc.Close();
}

}  // namespace vestan
