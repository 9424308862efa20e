#include "app/start_up.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

#include "app/automation_link.h"
#include "app/run_display.h"
#include "automation/command_line.h"
#include "automation/macro_runner.h"
#include "definitions/settings_writer.h"
#include "display/coordinate_frames.h"
#include "display/view_interaction.h"
#include "display/view_mapping.h"
#include "foundation/text_encoding.h"
#include "machine/part_models.h"
#include "model/dexel_model.h"
#include "platform/clock.h"
#include "platform/log_file.h"
#include "platform/process_paths.h"
#include "platform/termination_signals.h"
#include "shell/core/block_blink.h"
#include "shell/core/pane_texts.h"
#include "simulation/module_links.h"
#include "simulation/session_files.h"
#include "simulation/session_modules.h"

namespace vestan {

namespace {

// The folder of a file's path, with its separator; empty when none.
std::string FolderOf(std::string_view file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

void MessageFileStep(Application& app) {
  app.Shell.Messages =
      OpenMessageFile(app.S->App, CurrentFolder(), FolderOf(ProgramFile()));
  // The log is written in the language just chosen, from its first line,
  // into the folder the settings name once they are read.
  app.Host.SetPlainLog(app.S->App.EnglishMode != 0);
  app.Host.HoldLogUntilPathSet();
  app.Host.Log("VESTAN9 started: " + ShownCommandLine(app.Arguments.CommandLine));
}

void SystemVersionStep(Application& app) {
  app.Os = GetOsName();
  app.S->App.OsVersionCode = app.Os.Code;
  app.S->App.OsName = app.Os.Name;
}

// The state a fresh start must not take from anywhere: no workpiece, no
// difference painting, no workpiece or basic model name.
void ResetStep(Application& app) {
  Session& s = *app.S;
  s.Records.Work().Workpiece().CountX = 0;
  s.Records.Work().WorkPresent = 0;
  s.Records.Work().BasicModelLoaded = 0;
  app.Shell.DifferencePaintMode = 0;
  s.Defs.Paths.BasicModel.clear();
  s.Defs.Paths.BasicModelTitle.clear();
  s.Defs.Paths.WorkLoad.clear();
}

// The modules beside the program.
void PluginModuleStep(Application& app) {
  LoadPluginModules(app.Plugins, FolderOf(ProgramFile()), app.S->Modules, app.Host);
}

void CommandLineStep(Application& app) {
  Session& s = *app.S;
  ParseCommandLine(app.Arguments.CommandLine,
                   {s.CommandLine, s.Defs.Paths, s.Defs.Settings, s.Defs.Difference,
                    LoadModuleEndings(s.Modules)},
                   app.Host);
  s.Progress.Options.SilentMode = s.CommandLine.silentMode.load();
  s.Progress.Options.BatchMode = s.CommandLine.batchMode.load();
  // A save or job that was asked for and dropped: the rest runs, the exit
  // code tells.
  int32_t none = 0;
  if (s.CommandLine.partRefused.load() != 0)
    app.ExitCode.compare_exchange_strong(none, kAutomationCommandFailed);
}

void ProcessorStep(Application& app) {
  app.Processor = GetProcessorInfo();
  SetMainThreadIdealProcessor(app.S->CommandLine.idealProcessor.load(), app.Processor.Count);
}

// A definition file named on the command line that could not be read ends
// the program with code 5 before any job: a job on the defaults would be
// another job than the one asked for.
void RefuseNamedDefinition(Application& app, bool given, bool read, std::string_view what,
                           const std::string& path) {
  if (!given || read) return;
  app.Host.Log(path + ": the " + std::string(what) +
               " named on the command line is missing or refused; nothing is carried out");
  app.DefinitionRefused = true;
  int32_t none = 0;
  app.ExitCode.compare_exchange_strong(none, kAutomationCommandFailed);
}

void ViewZoomStep(Application& app) { MainView(app).Camera.Zoom = 1.0; }

void SettingsStep(Application& app) {
  Session& s = *app.S;
  const SettingsReadResult read =
      ReadSettingsInto(app.Ports.DefinitionReads, s.View, s.Panes, s.Movie,
                       DetectStartupEnvironment(s.App.OsVersionCode));
  s.Progress.Options.EnglishMode = s.App.EnglishMode;
  const CommandLineRequest& named = s.CommandLine;
  RefuseNamedDefinition(app, named.settingsGiven.load() != 0, read.SettingsFileRead,
                        "settings file", s.Defs.Paths.SettingsFile);
  RefuseNamedDefinition(app, named.colourFileGiven.load() != 0, !read.ColourFileRefused,
                        "colour file", s.Defs.Paths.ColourFile);
  // From here the log goes where the settings put it.
  app.Host.SetLogPath(LogFilePath(s.Defs.Paths.LogFolder));
  HandEditorSettings(app.Plugins, s.Defs.Settings);
}

void ToolTableStep(Application& app) {
  Session& s = *app.S;
  const bool read = ReadToolTableInto(app.Ports.DefinitionReads).State == kFileRead;
  RefuseNamedDefinition(app, s.CommandLine.toolTableGiven.load() != 0, read, "tool table",
                        s.Defs.Paths.ToolTable);
}

void ControllerStep(Application& app) {
  Session& s = *app.S;
  const bool read = ReadControllerInto(app.Ports.DefinitionReads).State == kFileRead;
  RefuseNamedDefinition(app, s.CommandLine.controllerGiven.load() != 0, read,
                        "controller definition", s.Defs.Paths.Controller);
  // With the work offsets known, a start point given in machine coordinates
  // ("-SM") is taken into the program's.
  TakeControlPointIntoProgram(s.Defs.Settings, s.Memory.Offsets);
}
void StatusTextStep(Application& app) { UpdateWindowTexts(app); }

void MachineStep(Application& app) {
  Session& s = *app.S;
  const bool read = ReadMachineInto(app.Ports.DefinitionReads, 1).State == kFileRead;
  RefuseNamedDefinition(app, s.CommandLine.machineGiven.load() != 0, read, "machine definition",
                        s.Defs.Paths.Machine);
  // Tool data that depend on the machine are read with it present; its
  // notes were logged at the first read.
  ReadToolTableInto(app.Ports.DefinitionReads, false);
}

void SoundStep(Application& app) { LoadApplicationSounds(app); }

void MeasuredPointsStep(Application& app) {
  app.Measured = MeasuredPointList{};
  app.Measured.Flags[0] = 1;
}

void ViewCentreStep(Application& app) {
  Session& s = *app.S;
  ViewCamera& camera = MainView(app).Camera;
  UpdateViewCentre(s.Defs, s.Memory.Offsets, s.View, s.Records.Work(),
                   DisplayFrameOf(s.Defs, s.Records.Nc().Position, camera), camera);
}

// The work of a worker thread: its result kept as the process's exit code
// when it failed (the first failure stays: a run's -1 set meanwhile too).
int32_t KeepFailure(Application& app, int32_t result) {
  int32_t none = 0;
  if (result != kAutomationDone) app.ExitCode.compare_exchange_strong(none, result);
  return result;
}

// Prepared, not started: it runs once the host is up. Its end is posted to
// the main thread, which joins it; with no window that ends the program.
void BatchWorkerStep(Application& app) {
  if (app.S->CommandLine.startWorker.load() == 0 || app.DefinitionRefused) return;
  app.BatchWorker.Create([&app] {
    const int32_t result = KeepFailure(app, app.BatchWork(app));
    app.Queue.Post([&app] {
      if (app.Platform.Windowed())
        app.BatchWorker.Join();
      else
        EndAfterBatchWorker(app);
    });
    return result;
  });
}

// What the main window sets up on its creation, without the window: the
// menus in the user's language with their states, the machine position,
// the definition file check switched on.
void MainWindowStep(Application& app) {
  Session& s = *app.S;
  ShellState& shell = app.Shell;
  LocalizeMenus(shell.Menu, shell.Messages, s.App.EnglishMode, shell.Labels);
  AddPluginMenuItems(app.Plugins, s.Modules, shell.Menu, s.App.EnglishMode, app.Host);
  shell.Editor.Plugin = app.Plugins.Editor();
  shell.Editor.ReleasePlugin = [&app] { DisableEditorPlugin(app.Plugins); };
  if (s.Defs.Settings.Editor.EditorKind == kEditorPlugin) shell.Editor.Kind = kEditorPlugin;
  app.Dispatcher->UpdateChecks();
  EnableRunMenuItems(shell.Menu, s.Records.Work().WorkPresent != 0,
                     !s.Defs.Paths.BasicModel.empty());
  EnableNcMenuItems(shell.Menu, shell.NcSelected != 0);
  UpdateSessionPosition(s.Records, s.PassSources);
  s.App.ChangeCheckState = 1;
}

void WriteTrace(const Application& app) {
  const TextCoding coding = CodingOfLanguage(app.S->App.EnglishMode != 0);
  std::fprintf(stderr, "title: %s\n", EscapeControlCharacters(app.Shell.Title, coding).c_str());
  std::fprintf(stderr, "runs: %.3f s, view updates %lld\n", app.Runs.RunSeconds,
               static_cast<long long>(app.RunViewPaints));
  for (size_t i = 0; i < app.Shell.Status.size(); ++i) {
    std::fprintf(stderr, "status %zu: %s\n", i,
                 EscapeControlCharacters(app.Shell.Status[i], coding).c_str());
  }
}

}  // namespace

Application::Application(LaunchArguments arguments, ShellPlatform& platform)
    : Arguments(std::move(arguments)),
      Platform(platform),
      Host(platform.GetHost()),
      Queue(platform.Loop().Queue()),
      S(std::make_unique<Session>(Host)),
      Dialogs((platform.AttachDisplay(S->Display),
               platform.MakeDialogs(Ports.Dialogs, Ports.ControlPoint, Ports.AfterDialog))),
      Offscreen(S->Display) {
  Dispatcher =
      std::make_unique<CommandDispatcher>(Ports.Commands, Ports.Documents, Shell, *Dialogs);
  Dispatcher->SaveImage = [this](const std::string& path) {
    return SaveApplicationViewImage(*this, path);
  };
  Dispatcher->Exit = [this] { RequestExit(*this, ExitCode.load()); };
  Dispatcher->ShiftHeld = [this] { return Keys.IsDown(vk::kShift); };
  Dispatcher->SoundsOn = [this] { LoadApplicationSounds(*this); };
  Dispatcher->PickModeChosen = [this] {
    if (!Keys.IsDown(vk::kControl)) Measured.Count = 0;
    Shell.NcPick.State = 0;
  };
  // The run commands reach the run control. Without a window no one
  // resumes a run that stops.
  Dispatcher->SetRunPort(&Runs);
  Dispatcher->SetEditorSearch(&EditorSearch);
  Runs.Unwatched = !platform.Windowed();
  Dispatcher->KeepsChecks = !platform.Windowed();
  Runs.OnEnded = [this] {
    EndRunDisplay(*this);
    RunDeferredDefinitionCheck(*this);
    RunChanged.Raise();
  };
  BatchWork = RunBatchWork;
  InstallRunDisplay(*this);
  if (!platform.Windowed())
    Runs.ProgressLine = [this](const std::string& line) { Platform.ShowProgressLine(line); };
}

Application::~Application() {
  ShutDownApplication(*this);
  // Every thread is joined: a large workpiece is given back on every core
  // rather than page by page on this one.
  if (S) FreeDexelModelInRanges(S->Records.Work().Workpiece());
}

std::vector<StartUpStep> StartUpSteps() {
  return {
      {"message file", MessageFileStep},
      {"system version", SystemVersionStep},
      {"resets", ResetStep},
      {"plug-in modules", PluginModuleStep},
      {"command line", CommandLineStep},
      {"processor", ProcessorStep},
      {"view zoom", ViewZoomStep},
      {"settings", SettingsStep},
      {"tool table", ToolTableStep},
      {"controller", ControllerStep},
      {"status texts", StatusTextStep},
      {"machine and tool table", MachineStep},
      {"sounds", SoundStep},
      {"measured points", MeasuredPointsStep},
      {"view centre", ViewCentreStep},
      {"batch worker", BatchWorkerStep},
      {"main window", MainWindowStep},
  };
}

void StartUp(Application& app, const std::vector<StartUpStep>& steps) {
  for (const StartUpStep& step : steps) step.Run(app);
}

void UpdateWindowTexts(Application& app) {
  const FrameModalStates modal = app.Runs.ShownModalStates();
  UpdateShellTexts(app.Ports.Window, app.Shell, &modal);
}

void LoadApplicationSounds(Application& app) {
  const Session& s = *app.S;
  LoadSounds(app.Sounds, s.Defs.Settings.SoundOn,
             {s.Defs.Paths.CurrentFolder, s.Defs.Paths.ProgramFolder});
}

bool RunActive(const Application& app) { return app.RunThread.Running() || app.Runs.RunBusy(); }

void CheckDefinitionsOnActivation(Application& app) {
  switch (CheckOnActivation(app.S->App.ChangeCheckState == 1, app.Shell.PathPreset != 0, true,
                            RunActive(app))) {
    case DefinitionCheck::kNow:
      CheckDefinitionFilesUpdated(app.Ports.DefinitionReads, app.S->PassSources);
      UpdateWindowTexts(app);
      break;
    case DefinitionCheck::kDeferred:
      app.Shell.DefinitionCheckDeferred = 1;
      break;
    case DefinitionCheck::kNone:
      break;
  }
}

void RunDeferredDefinitionCheck(Application& app) {
  if (app.Shell.DefinitionCheckDeferred == 0 || RunActive(app)) return;
  app.Shell.DefinitionCheckDeferred = 0;
  CheckDefinitionsOnActivation(app);
}

void EndAfterBatchWorker(Application& app) {
  if (app.DestroyRequested.load() != 0) return;
  if (app.BatchWorker.Exists()) {
    app.BatchWorker.Join();
    // A run the worker started ends before the window does.
    app.Queue.WaitUntil([&app] { return !RunActive(app); });
  }
  RequestExit(app, app.ExitCode.load());
}

void EndWhenIdle(Application& app) {
  app.Queue.WaitUntil([&app] {
    return app.DestroyRequested.load() != 0 || (!RunActive(app) && !app.MacroThread.Running());
  });
  if (app.DestroyRequested.load() == 0) RequestExit(app, app.ExitCode.load());
}

bool StartDroppedMacro(Application& app, const std::string& path) {
  // Not while the batch worker or another macro drives the program, nor
  // once it ends.
  if (app.ShutDown || app.MacroThread.Running() || app.BatchWorker.Running()) return false;
  // A macro that ran before is joined before the next one starts.
  app.MacroThread.Join();
  app.S->Defs.Paths.MacroFile = path;
  return app.MacroThread.Start([&app] { return RunDroppedMacro(app); });
}

void ApplicationServices::UpdateTexts() { UpdateWindowTexts(app_); }

void ApplicationServices::Activated() { CheckDefinitionsOnActivation(app_); }

void ApplicationServices::CloseRequested() { app_.Dispatcher->Execute(CommandId::kExit, 0); }

bool ApplicationServices::RunDroppedMacro(const std::string& path) {
  // Not while the batch worker, a run or an earlier macro still runs.
  if (app_.BatchWorker.Running() || RunActive(app_) || app_.MacroThread.Running()) return false;
  return StartDroppedMacro(app_, path);
}

void ApplicationServices::WatchersChanged() { UpdateRunWatched(app_); }

const MeasuredPointList* ApplicationServices::MeasuredPoints() const { return &app_.Measured; }

ViewKeyAnswer ApplicationServices::ViewKey(const ViewKeyPress& press) {
  return PressViewKey(app_, press);
}

void ApplicationServices::ViewCtrlReleased() { ViewCtrlUp(app_.ViewKeys); }

ViewKeyFlags* ApplicationServices::ViewFlags() { return &app_.ViewKeys; }

int32_t ApplicationServices::PickOnView(ClientPoint at, bool shift) {
  return PickOnMainView(app_, at, shift);
}

namespace {

// The workpiece a pick on the view sees (WorkSeen).
SeenWork PickedWork(RunRecords& records, const RecordOwnership& owner, const SceneInputs& in) {
  return WorkSeen(!owner.MayUse(), in.RunWorkpiece, in.Frame.WorkPresent != 0,
                  records.Handles().Work);
}

}  // namespace

void ApplicationServices::CentreViewAt(ClientPoint at) {
  Application& app = app_;
  Session& s = *app.S;
  SceneView& view = MainView(app);
  app.Painter.WithScene(view, [&](const SceneInputs& in) {
    const MachineDisplayFrame display = DisplayFrameOf(s.Defs, in.Frame.Position, view.Camera);
    const SeenWork work = PickedWork(s.Records, s.Control.Records, in);
    const PickScene scene{work.Model, work.Present, s.Meshes.Vices,
                          s.View,     view.Camera,  s.Defs.Machine.MachineOrientation,
                          display};
    CursorToModelAt(scene, at, 1, view.Camera.Centre);
  });
}

int32_t PickOnMainView(Application& app, ClientPoint at, bool shift) {
  Session& s = *app.S;
  SceneView& view = MainView(app);
  const int32_t mode = app.Dispatcher->Toggles.MouseMode;
  int32_t picked = 0;
  app.Painter.WithScene(view, [&](const SceneInputs& in) {
    const MachineDisplayFrame display = DisplayFrameOf(s.Defs, in.Frame.Position, view.Camera);
    const SeenWork work = PickedWork(s.Records, s.Control.Records, in);
    const PickScene scene{work.Model, work.Present, s.Meshes.Vices,
                          s.View,     view.Camera,  s.Defs.Machine.MachineOrientation,
                          display};
    picked = PickPointOnWork(scene, PickRequest{mode, shift, app.Shell.PickAxisLocks}, at,
                             view.Pick);
    if (mode == kMouseModeMeasure)
      app.Shell.MeasureMessages =
          MeasureMessageTexts(picked != 0, view.Pick.IndicatorState, s.App.EnglishMode);
    if (picked == 0) return;
    const bool vices = std::any_of(s.Meshes.Vices.begin(), s.Meshes.Vices.end(),
                                   [](const StructureMesh& m) { return m.FacetCount() > 0; });
    RecordMeasurePoint(app.Measured, view.Pick.Point, mode, work.Present != 0 || vices);
  });
  // The block search reads the program on its own, never while the run
  // thread reads it.
  if (picked != 0 && mode == MouseModeOfCommand(CommandId::kMouseFindBlock) &&
      app.Shell.NcSelected != 0 && FrameKindNow(app) != SceneFrameKind::kRunBusy) {
    app.Queue.Timers().Kill(kBlockBlinkTimer);
    std::function<std::string(int64_t)> moduleBlock;
    if (ReadModuleOf(s.Modules, s.Modules.ActiveRead) != nullptr) {
      moduleBlock = [&modules = s.Modules, &program = s.Defs.Paths.NcProgram,
                     &control = s.Control, &records = s.Records](int64_t line) {
        const std::optional<PluginPathRecord> record =
            PeekModuleRecord(modules, program, control, records, line);
        return record ? PickedModuleMoveText(*record) : std::string();
      };
    }
    FindPickedBlock(s.Defs.Paths.NcProgram, view.Pick.Attribute, app.Shell, s.Shell, moduleBlock);
    // The run lends its records here only while held at a stop: the block
    // found shows in the pane until the run goes on.
    app.Shell.NcPick.AtStop = RunActive(app) ? 1 : 0;
    if (app.Shell.NcPick.State == static_cast<int32_t>(NcInfoState::kPicked))
      StartBlockBlink(app.Shell, s.Shell, app.Queue.Timers(), view.Pick.Attribute,
                      s.Defs.Settings.SoundOn != 0);
  }
  UpdateWindowTexts(app);
  if (ViewSurface* window = app.Platform.WindowView()) window->RequestPaint();
  return picked;
}

namespace {

// The keyboard itself is asked at most this often while long work polls the
// abort key (each question is a round trip to the display).
constexpr ClockMs kKeyboardPollMs = 20;

// The abort key as long work on the main thread polls it: down in the
// window's key state, or on the keyboard itself (the window's key events
// wait while the work runs), with the main window in front.
std::function<bool()> AbortKeyPoll(Application& app) {
  return [&app, asked = std::optional<ClockMs>()]() mutable {
    if (app.Shell.Run.Foreground == 0) return false;
    const int32_t key = app.S->Defs.Settings.EscapeKey;
    if (app.Keys.IsDown(key)) return true;
    const ClockMs now = app.Queue.Timers().TimeSource().NowMs();
    if (asked && now - *asked < kKeyboardPollMs) return false;
    asked = now;
    return app.S->Shell.KeyDownNow(key);
  };
}

}  // namespace

ViewKeyAnswer PressViewKey(Application& app, const ViewKeyPress& press) {
  Session& s = *app.S;
  SceneView& view = MainView(app);
  ViewKeyAnswer answer;
  // The scene as the next frame would take it: the view placed after a new
  // workpiece, the table where the shown frame has it.
  app.Painter.WithScene(view, [&](const SceneInputs& in) {
    const MachineDisplayFrame display = DisplayFrameOf(s.Defs, in.Frame.Position, view.Camera);
    ViewKeyWorld world{app.Ports.ViewKeys,
                       view,
                       s.Meshes.Vices,
                       display,
                       RunActive(app),
                       s.CommandLine.batchMode.load() != 0,
                       AbortKeyPoll(app),
                       &app.Shell,
                       in.RunWorkpiece,
                       in.Frame.WorkPresent != 0,
                       !s.Control.Records.MayUse()};
    answer = ViewKeyDown(world, app.ViewKeys, press);
  });
  if (answer.Command != CommandId::kNone) app.Dispatcher->Execute(answer.Command, 0);
  if (answer.Redraw) {
    if (ViewSurface* window = app.Platform.WindowView()) window->RequestPaint();
    UpdateWindowTexts(app);
  }
  return answer;
}

SceneView& MainView(Application& app) {
  if (ViewSurface* window = app.Platform.WindowView()) return window->View();
  return app.Offscreen.View();
}

void RequestExit(Application& app, int32_t exitCode) {
  app.ExitCode.store(exitCode);
  app.DestroyRequested.store(1);
  app.Platform.Loop().Quit(exitCode);
}

int32_t RunHost(Application& app) {
  // The window and its first paint.
  app.Context = std::make_unique<ShellContext>(
      ShellContext{app.Shell, *app.Dispatcher, app.Runs, app.Keys, app.Services, app.Painter,
                   app.EditorSearch, app.Queue, app.Sounds, app.Ports.ToolList, app.Ports.Window,
                   app.Ports.StatusPanes, app.Ports.View, app.Ports.Drop});
  app.Platform.OpenWindow(*app.Context);
  app.Shell.Shown = 1;
  UpdateWindowTexts(app);
  CheckDefinitionsOnActivation(app);
  if (app.BatchWorker.Suspended())
    app.BatchWorker.Resume();
  else if (!app.Platform.Windowed())
    app.Queue.Post([&app] { EndWhenIdle(app); });
  if (app.DestroyRequested.load() == 0) app.Platform.Loop().Exec();
  UpdateWindowTexts(app);
  ShutDownApplication(app);
  return app.ExitCode.load();
}

void ShutDownApplication(Application& app) {
  if (app.ShutDown) return;
  app.ShutDown = true;
  Session& s = *app.S;

  // From here a thread that sends to the main thread is refused, not left
  // waiting, and nothing it sends is carried out: a run command the worker
  // sends now starts no run; nor does a command the window's events bring
  // while the joins below serve them.
  app.Dispatcher->Ending.store(1);
  app.Queue.Close();
  app.AbortWork.store(1);
  app.RunChanged.Raise();
  // The run timer must not end the run while it is joined here.
  app.Runs.KillTimers();
  // The threads that start runs end first, then the run; each is joined
  // before the records it reads are written or freed.
  app.BatchWorker.Join();
  app.MacroThread.Join();
  s.Control.Abort.store(1);
  s.Control.Paused.store(0);
  AnswerRun(s.Control);
  app.RunThread.Join();
  // What a run ended by the program's end found stays in its reports.
  app.Runs.CloseReportsOfAnUnendedRun();
  // A movie recorded from the window is closed while the window is there.
  CloseRunDisplay(app);
  // Where the window stood is kept before it goes.
  MainWindowPlacement placement;
  const bool placed = app.Platform.WindowPlacementNow(placement);
  app.Platform.CloseWindow();

  // The window's end: the settings are written before anything is freed,
  // so nothing after this can lose them. An unattended run leaves them as
  // they were.
  if (s.CommandLine.batchMode.load() == 0 && app.Shell.Shown != 0 && !app.DefinitionRefused) {
    app.SettingsSaved = SaveSettings(s.Defs.Settings, s.Defs.Colors, s.Defs.Paths,
                                     placed ? &placement : nullptr, app.Host,
                                     s.App.EnglishMode) == kSettingsSaved;
  }

  // The editor closes with the window when the settings say so.
  if (s.Defs.Settings.Editor.CloseEnd != 0 && app.Shell.Editor.WindowFound != 0)
    CloseEditor(app.Shell.Editor, app.Host);
  // No thread calls a module any more.
  app.Shell.Editor.Plugin = {};
  FreePluginModules(app.Plugins, s.Modules);
  FreeReplaceTable(s.Defs.Controller.Tables);
  FreeToolTables(s.Defs.Tools);
  FreeMachineModel(s.Meshes);
  app.Measured.Points.clear();
  app.Measured.Points.shrink_to_fit();
  app.Measured.Flags.clear();
  app.Measured.Flags.shrink_to_fit();
  app.Measured.Count = 0;
  FreeSounds(app.Sounds);
  FreeControllerTables(s.Defs.Controller.Tables);
  ClearSubprogramStack(s.Records.Nc().Subprograms);

  // An unattended run that was aborted or stopped by a check fails the job;
  // a signal's end keeps its own code.
  if (app.Signalled.load() != 0) {
    app.ExitCode.store(128 + app.Signalled.load());
  } else if (s.CommandLine.exitCodeFlag.load() < 0) {
    app.ExitCode.store(-1);
  }
  int32_t done = 0;
  if (s.CommandLine.stopHitsRegistered.load() != 0)
    app.ExitCode.compare_exchange_strong(done, kAutomationStopHits);
  if (app.Arguments.Trace) WriteTrace(app);
  UnloadPluginModules(app.Plugins);
  app.Host.Log("VESTAN9 ended, exit code " + std::to_string(app.ExitCode.load()));
}

void EndOnSignal(Application& app, int signal) {
  int32_t none = 0;
  if (!app.Signalled.compare_exchange_strong(none, signal)) return;
  app.ExitCode.store(128 + signal);
  // Ended as a close of the window ends it; a main thread still starting
  // up takes the request once its loop runs.
  app.Queue.Post([&app, signal] {
    app.Host.Log(std::string("Signal ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                 ": the program ends.");
    if (app.DestroyRequested.load() == 0) RequestExit(app, 128 + signal);
  });
}

int32_t RunVestan9(LaunchArguments arguments, ShellPlatform& platform) {
  Application app(std::move(arguments), platform);
  const TerminationSignals signals([&app](int signal) { EndOnSignal(app, signal); });
  StartUp(app, StartUpSteps());
  const int32_t code = RunHost(app);
  return app.Signalled.load() != 0 ? 128 + app.Signalled.load() : code;
}

}  // namespace vestan
