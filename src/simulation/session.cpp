/*
 * Builds the per-pass part of a run and the reference bundles that the lower folders take, all
 * from one Session. StartRunPass makes a RunPass. Its constructor wires the NC reader's and
 * driver's hooks to the session's records, reports and modules. NcPassOf, ReportLinksOf and
 * MessageLinksOf read the session's fields each time they are called, so flags such as the batch
 * mode or the cutting mode are the ones in force at that call.
 */
#include "simulation/session.h"

#include "nc/nc_modal_operations.h"
#include "nc/plugin_path.h"
#include "simulation/move_steps.h"
#include "simulation/session_tools.h"

namespace vestan {

RunPass::RunPass(Session& session)
    : Nc(session.Records.Nc(), session.Program, NcPassOf(session.PassSources)),
      Cut(CutRecordsOf(session.Records, session.Defs.Checks)),
      Kernel(ToolSetUpSourcesOf(session.Defs), Cut, session.Records.Work()),
      ReportLinks(ReportLinksOf(session.Shell, session.Records, session.Defs, session.Control,
                                session.App, session.CommandLine)),
      Step{session.Records.Work(),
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
           *this,
           FramePublisherOf(session),
           session.Shell} {
  // The reports are reset before the hook below can write an alarm into them. The hook keeps a
  // reference to Reports and its own copy of ReportLinks, and this pass owns both.
  ResetRunReports(Reports);
  const int32_t alarmOption = session.Defs.Controller.Tables.RadiusCheckList;
  Nc.Driver.RadiusOffsetInterference = RadiusOffsetAlarmWriter(Reports, ReportLinks, alarmOption);
  Nc.Reader.EnglishMode = session.App.EnglishMode;
  Nc.Reader.Progress = &session.Progress;
  // A plug-in's tool becomes the table's tool 0 and the current tool; its
  // start point the settings' start position.
  Nc.Reader.StorePluginTool =
      [this, tool = CurrentToolRecords{session.Records, session.Defs, session.Memory.Offsets,
                                       session.Display}](const PluginToolEntry& entry) {
        // The steps gathered with the tool before are cut with it.
        CutWaitingSteps(Step);
        // The entry is stored before the change, so ApplyToolChange finds the plug-in's tool as
        // entry 0. An entry not marked current only fills the table.
        StorePluginToolEntry(tool.Defs.Tools, entry);
        if (entry.Current)
          ApplyToolChange(tool, 0, tool.Defs.Settings.Pitch.WorkPitch, LengthBooking::kIntoMemory);
      };
  // Writes through a reference into the session's settings, so the start position stays changed
  // after this pass.
  Nc.Reader.TakePluginStartPoint = [&point = session.Defs.Settings.ControlPoint](
                                       const AxisPosition& start) { point = start; };
  // The modules the pass reads through, and whether the editor follows it.
  const ModuleLinks& modules = session.Modules;
  Nc.Reader.Plugin = ReadModuleOf(modules, modules.ActiveRead);
  Nc.Reader.CommentTools = modules.Comment;
  // Without a comment module the comment plug-in counts as off, whatever CommentOn says.
  Nc.Reader.CommentPluginOn = modules.Comment != nullptr ? modules.CommentOn : 0;
  // Both editor-follow flags are loaded once here, so a later change of them reaches only the next
  // pass.
  Nc.Reader.Editor.FollowRun = modules.EditorFollowRun.load();
  Nc.Reader.Editor.FollowSubprograms = modules.EditorFollowSubprograms.load();
}

Session::Session(Host& host) : Shell(host) {
  Progress.ShowOn(&host);
  // Each time progress asks, it reads the shared pause flag, so progress is held for as long as
  // the run is paused.
  Progress.HeldAtStop = [this] { return Control.Paused.load() != 0; };
  // Long work retitles the window through the host, like the run.
  Progress.RebuildWindowTitle = [&host] { host.RequestShellUpdate(ShellUpdate::kWindowTitle); };
}

Session::~Session() = default;

void StartRunPass(Session& session) {
  // The new pass is built before the assignment releases the old one.
  session.Records.Pass() = std::make_unique<RunPass>(session);
  const double spin = session.Records.Run().ToolSpinAngle;
  // Assigning a fresh RunState keeps the object in place, so the references the new pass took to
  // Records.Run() stay valid. Only the spin angle is carried over: a spin of 37.5 survives while
  // the hits go back to their defaults.
  session.Records.Run() = RunState{};
  session.Records.Run().ToolSpinAngle = spin;
  // The no-tool entry is cleared before the pass's NC state is reset.
  ClearNoToolEntry(session.Defs.Tools, session.Records.Nc());
  session.Records.Pass()->Nc.Reset();
}

void ResetSessionNc(ToolTable& tools, NcContext& nc, const NcPassSources& sources) {
  ClearNoToolEntry(tools, nc);
  NcPassRecords records = NcPassOf(sources);
  ResetNcModalState(nc, records);
}

NcPassRecords NcPassOf(const NcPassSources& sources) {
  const Definitions& defs = sources.Defs;
  NcPassRecords records{defs,
                        sources.Memory,
                        defs.Tools,
                        defs.Settings.ControlPoint,
                        sources.Frame,
                        sources.Display,
                        sources.Records.Tool(),
                        sources.Records.Profile(),
                        sources.Control,
                        sources.Shell};
  // Block hooks are linked only once a run pass exists; before the first StartRunPass the pass
  // reads without them.
  if (sources.Records.Pass()) records.BlockHooks = &sources.Records.Pass()->Nc.Hooks;
  // A program of a module's format is read through it while it is there.
  const ModuleLinks& modules = sources.Modules;
  // When the chosen read module is no longer offered, the pass reads without one.
  if (ReadModuleOf(modules, modules.ActiveRead) != nullptr)
    records.ActiveReadPlugin = modules.ActiveRead;
  return records;
}

RunReportLinks ReportLinksOf(Host& shell, const RunRecords& records, const Definitions& defs,
                             RunControl& control, const AppState& app,
                             const CommandLineRequest& commandLine) {
  // NoReportOpening keeps its default 0, and the batch flag is loaded once at this call.
  return {shell,   records.Nc(),    records.Run(),         defs.Checks,
          control, app.EnglishMode, defs.Settings.SoundOn, commandLine.batchMode.load()};
}

InterferenceMessageLinks MessageLinksOf(Host& shell, const RunRecords& records,
                                        const Definitions& defs, const AppState& app,
                                        const RunControl& control, const RunMessageFacts& facts) {
  // The cutting mode is the one loaded at the time of this call.
  return {
      shell, records.Nc(), records.Run(), defs, facts, app.EnglishMode, control.CuttingMode.load()};
}

}  // namespace vestan
