#include "simulation/session_ports.h"

#include "machine/part_models.h"
#include "nc/nc_modal_operations.h"
#include "simulation/control_point.h"
#include "simulation/nc_data_check.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_modules.h"
#include "simulation/session_tools.h"
#include "simulation/verify_report.h"

namespace vestan {

RunWatch RunWatchOf(const Session& session) {
  return {session.Control.Records, session.Frames.Published};
}

WindowRecords WindowRecordsOf(Session& session) {
  return {session.Shell, session.App,     session.CommandLine, session.Defs,   session.Work,
          session.View,  session.Control, session.Progress,    session.Modules};
}

ViewRecords ViewRecordsOf(Session& session) {
  return {WindowRecordsOf(session), session.View, session.Display};
}

DropRecords DropRecordsOf(Session& session) {
  return {session.Shell, session.Defs, session.Display};
}

ViewKeyRecords ViewKeyRecordsOf(Session& session) {
  return {session.Shell,          session.App,      session.CommandLine, session.Defs,
          session.Memory.Offsets, session.Frame,    session.Work,        session.View,
          session.Display,        session.Progress, session.Nc.Position, session.RunEndPosition};
}

StatusPanesPort StatusPanesPortOf(Session& session) {
  return {WindowRecordsOf(session),
          session.Frame,
          session.AxisLabels,
          session.Nc.Position,
          [&session] { return SyncGetOffsets(session); },
          [&session] { return SyncPutOffsets(session); },
          [&session](size_t axis, double value) {
            session.Nc.Position.ProgramPosition[axis] = value;
            session.Nc.Modal.ProgramPosition[axis] = value;
            session.Nc.Modal.MotionMode = kMotionRapid;
            UpdateSessionPosition(session);
          },
          [&session](const RunMessageFacts& facts, int32_t message) {
            ShowInterferenceMessage(MessageLinksOf(session, facts), 0, session.Defs.Paths.NcProgram,
                                    message);
          }};
}

AutomationRecords AutomationRecordsOf(Session& session) {
  return {session.Shell, session.CommandLine, session.Defs, session.Work};
}

DialogRecords DialogRecordsOf(Session& session) {
  return {session.Shell,  session.App,     session.CommandLine, session.Defs,
          session.Memory, session.Frame,   session.Movie,       session.Display,
          session.Work,   session.Modules, RunWatchOf(session)};
}

ControlPointPort ControlPointPortOf(Session& session) {
  return {session.Nc.Position,
          [&session](const AxisPosition& values, bool toMachine) {
            return ConvertControlPoint(session, values, toMachine);
          },
          [&session](const AxisPosition& values, bool machine) {
            return MoveControlPointTo(session, values, machine) == ControlPointOutcome::kPlaced;
          },
          [&session](const AxisPosition& programPosition) {
            // The reset starts from the position given; the machine stays
            // where it stands: the program position keeps it, not the start
            // point.
            session.Nc.Position.ProgramPosition = programPosition;
            ResetSessionNc(session);
            session.Nc.Position.ProgramPosition = programPosition;
            session.Nc.Modal.ProgramPosition = programPosition;
            UpdateSessionPosition(session);
          }};
}

DialogSteps DialogStepsOf(Session& session) {
  return {[&session] { TakePitchSetting(session); },
          [&session] {
            if (session.Progress.Pump.SetBusyCursor) session.Progress.Pump.SetBusyCursor();
            BuildMachineModel(PartSourcesOf(session), session.Meshes);
          }};
}

ToolListPort ToolListPortOf(Session& session) {
  return {WindowRecordsOf(session),
          session.ToolList,
          session.Plugins,
          session.Changer,
          session.Display,
          [&session] {
            if (session.Control.Records.MayUse()) return ToolInSpindle(session.Nc);
            const std::shared_ptr<const ViewFrame> frame = session.Frames.Published.Latest();
            return frame ? frame->ToolNumber : 0;
          },
          [&session](int32_t tool) { session.Nc.Modal.Tools.NextToolNumber = tool; },
          [&session](int32_t tool) {
            PutToolInSpindle(session.Nc, tool);
            ApplyToolChange(session, tool, session.Defs.Settings.Pitch.WorkPitch);
          },
          [&session] { UpdateSessionPosition(session); }};
}

DefinitionFileReads DefinitionFileReadsOf(Session& session) {
  return {session.Shell,
          session.Defs.Paths,
          [&session] { return ReadToolTableInto(session).State; },
          [&session] { return ReadControllerInto(session).State; },
          [&session](int32_t clearFlag) { return ReadMachineInto(session, clearFlag).State; },
          [&session] { UpdateSessionPosition(session); }};
}

NcCheckSteps NcCheckStepsOf(Session& session) {
  return {session.Shell,
          session.CommandLine,
          session.Defs.Paths,
          session.Nc.Modal,
          [&session](int32_t mode, NcCheckResults& results) {
            return CheckNcData(session, mode, results);
          },
          [&session](NcCheckResults& results, KeptNcCheck& kept) {
            return CheckNcDataToKeep(session, results, kept);
          },
          [&session](int32_t mode, NcCheckResults& results, const NcRunStart* run) {
            return CheckNcDataAfterRun(session, mode, results, run);
          },
          [&session](KeptNcCheck& kept, NcCheckResults& results, const NcRunStart* run) {
            return TakeKeptCheck(session, kept, results, run);
          },
          [&session](NcCheckResults& results, int32_t noOpen) {
            return WriteVerifyReport(session, results, noOpen);
          },
          [&session](int32_t toLog, const std::string& text, int32_t code) {
            RunMessageFacts facts;
            ShowInterferenceMessage(MessageLinksOf(session, facts), toLog, text, code);
          }};
}

WorkpieceSteps WorkpieceStepsOf(Session& session) {
  return {session.Shell,
          session.App,
          session.CommandLine,
          session.Defs,
          session.Work,
          session.Memory,
          session.Frame,
          session.Nc.Position,
          session.Display,
          session.Progress,
          session.Modules,
          [&session](double pitch) { SetUpToolOnNewGrid(session, pitch); },
          [&session] {
            ComposeWorkOffset(session.Memory.Offsets);
            UpdateWorkOffsetFrame(session.Memory.Offsets.ActiveWorkOffset, session.Defs.Kinematics,
                                  session.Defs.Controller, session.Frame, session.Display);
            UpdateSessionPosition(session);
          },
          [&session] { UpdateSessionPosition(session); }};
}

NcProgramSteps NcProgramStepsOf(Session& session) {
  return {session.Defs.Paths,
          [&session](const std::string& path) {
            // A file ending a read module handles is read through that module.
            session.Modules.ActiveRead = ChooseReadModule(session.Modules, path);
            session.Nc.Modal.MainLineCounter = 0;
          },
          [&session] {
            NcReader reader(session.Program);
            NcPassRecords records = NcPassOf(session);
            LoadNcProgramText(session.Nc, records, reader);
          }};
}

ViceRecords ViceRecordsOf(Session& session) { return {session.Defs.Parts, session.Meshes}; }

DocumentPorts DocumentPortsOf(Session& session) {
  return {DefinitionFileReadsOf(session), NcCheckStepsOf(session), NcProgramStepsOf(session),
          WorkpieceStepsOf(session), ViceRecordsOf(session)};
}

CommandRecords CommandRecordsOf(Session& session) {
  return {session.Shell,
          session.App,
          session.CommandLine,
          session.Defs,
          session.View,
          session.Display,
          session.Modules,
          session.Work,
          session.Control,
          [&session] { UpdateSessionPosition(session); },
          [&session] { TakePitchSetting(session); },
          [&session] { return TakeModuleToolData(session); }};
}

}  // namespace vestan
