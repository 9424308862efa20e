#include "simulation/session.h"

#include "nc/nc_modal_operations.h"
#include "nc/plugin_path.h"
#include "simulation/move_steps.h"
#include "simulation/session_tools.h"

namespace vestan {

RunPass::RunPass(Session& session)
    : Nc(session.Records.Nc(), session.Program, NcPassOf(session)),
      Cut(CutRecordsOf(session)),
      Kernel(ToolSetUpSourcesOf(session), Cut, session.Records.Work()),
      ReportLinks(ReportLinksOf(session, Nc.LastMove)),
      Step(MoveStepRecordsOf(session, *this)) {
  ResetRunReports(Reports);
  const int32_t alarmOption = session.Defs.Controller.Tables.RadiusCheckList;
  Nc.Driver.RadiusOffsetInterference = RadiusOffsetAlarmWriter(Reports, ReportLinks, alarmOption);
  Nc.Reader.EnglishMode = session.App.EnglishMode;
  Nc.Reader.Progress = &session.Progress;
  // A plug-in's tool becomes the table's tool 0 and the current tool; its
  // start point the settings' start position.
  Nc.Reader.StorePluginTool = [this, &session](const PluginToolEntry& entry) {
    // The steps gathered with the tool before are cut with it.
    CutWaitingSteps(Step);
    StorePluginToolEntry(session.Defs.Tools, entry);
    if (entry.Current) ApplyToolChange(session, 0, session.Defs.Settings.Pitch.WorkPitch);
  };
  Nc.Reader.TakePluginStartPoint = [&session](const AxisPosition& start) {
    session.Defs.Settings.ControlPoint = start;
  };
  // The modules the pass reads through, and whether the editor follows it.
  const ModuleLinks& modules = session.Modules;
  Nc.Reader.Plugin = ReadModuleOf(modules, modules.ActiveRead);
  Nc.Reader.CommentTools = modules.Comment;
  Nc.Reader.CommentPluginOn = modules.Comment != nullptr ? modules.CommentOn : 0;
  Nc.Reader.Editor.FollowRun = modules.EditorFollowRun.load();
  Nc.Reader.Editor.FollowSubprograms = modules.EditorFollowSubprograms.load();
}

Session::Session(Host& host) : Shell(host) {
  Progress.ShowOn(&host);
  Progress.HeldAtStop = [this] { return Control.Paused.load() != 0; };
  // Long work retitles the window through the host, like the run.
  Progress.RebuildWindowTitle = [&host] { host.RequestShellUpdate(ShellUpdate::kWindowTitle); };
}

Session::~Session() = default;

void StartRunPass(Session& session) {
  session.Records.Pass() = std::make_unique<RunPass>(session);
  const double spin = session.Records.Run().ToolSpinAngle;
  session.Records.Run() = RunState{};
  session.Records.Run().ToolSpinAngle = spin;
  ClearNoToolEntry(session.Defs.Tools, session.Records.Nc());
  session.Records.Pass()->Nc.Reset();
}

void ResetSessionNc(Session& session) {
  ClearNoToolEntry(session.Defs.Tools, session.Records.Nc());
  NcPassRecords records = NcPassOf(session);
  ResetNcModalState(session.Records.Nc(), records);
}

NcPassCopy CopyForPass(const Session& session) {
  return {session.Memory, session.Frame, session.Defs.Tools};
}

NcPassRecords NcPassOf(Session& session) {
  Definitions& defs = session.Defs;
  NcPassRecords records{defs,
                        session.Memory,
                        defs.Tools,
                        defs.Settings.ControlPoint,
                        session.Frame,
                        session.Display,
                        session.Records.Tool(),
                        session.Records.Profile(),
                        session.Control,
                        session.Shell};
  if (session.Records.Pass()) records.BlockHooks = &session.Records.Pass()->Nc.Hooks;
  // A program of a module's format is read through it while it is there.
  const ModuleLinks& modules = session.Modules;
  if (ReadModuleOf(modules, modules.ActiveRead) != nullptr)
    records.ActiveReadPlugin = modules.ActiveRead;
  return records;
}

ToolChangeRecords ToolChangeOf(Session& session) { return ToolChangeOf(session, session.Defs.Tools); }

ToolChangeRecords ToolChangeOf(Session& session, ToolTable& tools) {
  Definitions& defs = session.Defs;
  return {tools,
          session.Records.Tool(),
          session.Records.Profile(),
          session.Records.Nc().Position,
          session.Records.Nc().Modal.Length,
          session.Display,
          defs.Machine,
          defs.Kinematics,
          defs.Controller,
          defs.Checks,
          defs.Settings.Pitch};
}

CutRecords CutRecordsOf(Session& session) {
  CutRecords records{session.Records.Tool(), session.Records.Lengths(), session.Defs.Checks,
                     session.Records.Run(), session.Records.Work()};
  records.Mesh = &session.Records.ToolMesh();
  records.Position = &session.Records.Nc().Position;
  return records;
}

ToolSetUpSources ToolSetUpSourcesOf(const Session& session) {
  return ToolSetUpSourcesOf(session.Defs);
}

StructureCheckContext StructureChecksOf(Session& session) {
  const Definitions& defs = session.Defs;
  return {session.Meshes,
          defs.Machine,
          defs.Kinematics,
          defs.Controller,
          defs.Checks,
          session.Records.Nc().Position,
          session.Records.Work(),
          session.Records.Run().Hits};
}

MachinePartSources PartSourcesOf(Session& session) {
  return {session.Defs.Parts, session.Defs.Kinematics, session.Defs.Checks};
}

MoveStepRecords MoveStepRecordsOf(Session& session, RunPass& pass) {
  return {session.Records.Work(),
          session.Records.Tool(),
          session.Records.Profile(),
          session.Meshes,
          session.Defs,
          session.Memory,
          session.Records.Nc(),
          session.Records.Run(),
          session.Records.Changer(),
          session.Control,
          session.RunView,
          pass,
          FramePublisherOf(session),
          session.Shell};
}

ControllerReadRecords ControllerReadOf(Session& session) {
  return {session.Defs.Controller, session.Memory.Offsets, session.Defs.ControllerFile,
          session.Display};
}

MachineReadRecords MachineReadOf(Session& session) {
  Definitions& defs = session.Defs;
  return {defs.Machine,    defs.Kinematics, defs.Limits,          defs.Parts,
          defs.MachineFile, defs.Controller, defs.Settings,        session.Display,
          session.App.EnglishMode};
}

SettingsTargets SettingsTargetsOf(Session& session) {
  Definitions& defs = session.Defs;
  return {defs.Settings, defs.Paths,   defs.Colors,     defs.Checks,     defs.Difference,
          defs.Tools,    session.View, session.Panes,   session.Display, session.Movie};
}

ChangeCheckRecords ChangeCheckOf(Session& session) {
  Definitions& defs = session.Defs;
  return {defs.ToolFiles,
          defs.ControllerFile,
          defs.MachineFile,
          defs.Paths,
          defs.Settings,
          session.Display,
          session.App.EnglishMode};
}

RunReportLinks ReportLinksOf(Session& session, const NcMoveRecord& move) {
  return {
      session.Shell,           session.Records.Nc(),          move,
      session.Records.Run(),   session.Defs.Checks,           session.Control,
      session.App.EnglishMode, session.Defs.Settings.SoundOn, session.CommandLine.batchMode.load()};
}

InterferenceMessageLinks MessageLinksOf(Session& session, const RunMessageFacts& facts) {
  return {session.Shell,
          session.Records.Nc(),
          session.Records.Run(),
          session.Defs,
          facts,
          session.App.EnglishMode,
          session.Control.CuttingMode.load()};
}

WorkpiecePlacement WorkPlacementOf(const Session& session) {
  return PlacementOf(session.Records.Work().Workpiece());
}

}  // namespace vestan
