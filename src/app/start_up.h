// The program: every record it owns and every thread it runs, made in the
// start-up order over the platform it is given (headless, a window system,
// or a test's), and freed in the shut-down order once every thread has been
// asked to end and joined. The steps are plain functions over the
// Application, listed in StartUpSteps, so that the command dispatcher, the
// run control, the batch worker and the window can take their places.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/run_display.h"
#include "automation/plugin_modules.h"
#include "display/measuring.h"
#include "display/view_surface.h"
#include "platform/host.h"
#include "platform/main_thread_queue.h"
#include "platform/sound_bank.h"
#include "platform/system_info.h"
#include "platform/virtual_keys.h"
#include "platform/wake_signal.h"
#include "platform/worker_thread.h"
#include "shell/core/command_dispatcher.h"
#include "shell/core/cutting_run_control.h"
#include "shell/core/dialog_port.h"
#include "shell/core/main_window_rules.h"
#include "shell/core/shell_platform.h"
#include "shell/core/shell_state.h"
#include "simulation/session.h"
#include "simulation/tool_path_trace.h"

namespace vestan {

// How the process was started.
struct LaunchArguments {
  // The command line after the program's name, as one text.
  std::string CommandLine;
  // Write the final title and status texts to stderr (VESTAN_TRACE=1).
  bool Trace = false;
  // Draw every workpiece list anew at every frame (VESTAN_REBUILD_LISTS=1):
  // the block-by-block update checked against a whole rebuild.
  bool RebuildLists = false;
};

struct Application;

// What the window asks of the program, served by the application.
class ApplicationServices : public ShellServices {
 public:
  explicit ApplicationServices(Application& app) : app_(app) {}
  void UpdateTexts() override;
  void Activated() override;
  void CloseRequested() override;
  bool RunDroppedMacro(const std::string& path) override;
  void WatchersChanged() override;
  const MeasuredPointList* MeasuredPoints() const override;
  ViewKeyAnswer ViewKey(const ViewKeyPress& press) override;
  void ViewCtrlReleased() override;
  ViewKeyFlags* ViewFlags() override;
  int32_t PickOnView(ClientPoint at, bool shift) override;
  void CentreViewAt(ClientPoint at) override;

 private:
  Application& app_;
};

struct Application {
  // The platform outlives the application.
  Application(LaunchArguments arguments, ShellPlatform& platform);
  // Shuts down when that has not been done yet.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  LaunchArguments Arguments;
  ShellPlatform& Platform;
  vestan::Host& Host;
  MainThreadQueue& Queue;
  std::unique_ptr<Session> S;
  // Every port of the session, bound once, before anything that takes one.
  SessionPorts Ports{*S};
  ShellState Shell;
  // Where a started editor's window is looked for, on the main thread's
  // timers (with no window there is none to find).
  EditorWindowSearch EditorSearch{Queue.Timers(), Host};
  // The dialogs: a window's, or the automation's values and cancel.
  std::unique_ptr<DialogPort> Dialogs;
  // Every menu command, on the main thread; made with the session.
  std::unique_ptr<CommandDispatcher> Dispatcher;

  // The plug-in modules, loaded before the command line is read and let go
  // at the very end.
  PluginTable Plugins;
  OsVersion Os;
  ProcessorInfo Processor;
  SoundBank Sounds;
  MeasuredPointList Measured;
  // The view keys' flags (Ctrl held, the zoom box, a drag).
  ViewKeyFlags ViewKeys;
  // The view drawn with no window: images, and a movie without a window.
  // Its context is made when first drawn in.
  OffscreenSurface Offscreen;
  // The NC program's paths the views' path lists draw, traced with no run
  // active and never inside a paint (ToolPathsNow, ToolPathsForPaint); 1
  // while a tracing is posted.
  ToolPathTraces PathTraces;
  int32_t PathTracePosted = 0;

  // The batch worker's work: the command line's job or its macro; its
  // result is the process's exit code when it failed.
  std::function<int32_t(Application&)> BatchWork;
  WorkerThread BatchWorker{Queue};
  WorkerThread RunThread{Queue};
  WorkerThread MacroThread{Queue};
  // The keys held down in the main window (the run's stop key, Shift).
  KeyState Keys;
  // The cutting run on RunThread: the run commands, the run timer, the keys.
  CuttingRunControl Runs{Ports.CuttingRun, Shell, Queue, RunThread, &Keys};
  // Where the run's frames go (the run control's frame sink).
  RunFrameDisplay FrameDisplay{*this};
  // The one painter of the scene, for the window's view, images, movie
  // frames, picks and the view keys.
  ScenePainter Painter{SceneRecordsOf(*this), FrameDisplay};
  // Set at shut-down: the batch worker and the macro runner end at their
  // next test (the run thread has RunControl's Abort).
  std::atomic<int32_t> AbortWork{0};
  // Raised when a run has ended and been reported, and when AbortWork is
  // set: a worker waiting for the run goes on at once.
  WakeSignal RunChanged;
  // An image of the view asked for while the run thread works: the next
  // handshake brings the offscreen lists up to date and sets ImageLists.
  int32_t ImageWaiting = 0;
  int32_t ImageLists = 0;
  // The workpiece as the run's last handshake left it, which the views draw
  // from while the run cuts on (RunWorkCopied set); given back at the run's
  // end.
  DexelModel RunWork;
  int32_t RunWorkCopied = 0;
  // The copy was refused for memory this run: no further copy is tried.
  int32_t RunWorkRefused = 0;
  // A movie frame a handshake found due, drawn from RunWork once the run
  // goes on; null when none waits.
  std::shared_ptr<const ViewFrame> MovieFrameDue;
  // The window's paints while a run was active, for the trace.
  int64_t RunViewPaints = 0;

  ApplicationServices Services{*this};
  // What the window is opened over; made when the host runs.
  std::unique_ptr<ShellContext> Context;

  // The process's exit code, written by any thread.
  std::atomic<int32_t> ExitCode{0};
  // The signal (SIGTERM, SIGINT) that asked the program to end; 0 none. Its
  // exit code, 128 + its number, stands whatever the job did.
  std::atomic<int32_t> Signalled{0};
  // The main window's end has been asked for (the exit command, the end
  // after the batch worker).
  std::atomic<int32_t> DestroyRequested{0};
  // The settings were written at the window's end.
  int32_t SettingsSaved = 0;
  bool ShutDown = false;
  // A definition file the command line named could not be read: the job
  // is not carried out (on defaults) and the settings stay as they were.
  bool DefinitionRefused = false;
};

// One step of start-up.
struct StartUpStep {
  std::string Name;
  std::function<void(Application&)> Run;
};

// The start-up steps in their order: message file, system version, plug-ins,
// resets, command line, processor, view zoom, settings, tool table,
// controller, status texts, machine and tool table again, sounds, measured
// points, view centre, batch worker, main window.
std::vector<StartUpStep> StartUpSteps();

// Runs the steps in order.
void StartUp(Application& app, const std::vector<StartUpStep>& steps);

// A request to end by signal (SIGTERM, SIGINT), from any thread: the
// program ends as the window's close ends it, with exit code 128 + signal.
// A second request does nothing more.
void EndOnSignal(Application& app, int signal);

// Runs the program on its platform: the window opened and its first paint
// (texts, the definition check, the batch worker started), then the loop
// until the window's end is asked for; with no window and no batch worker
// there is nothing to wait for. Then the shut-down. Returns the exit code.
int32_t RunHost(Application& app);

// With no window and no batch worker: the program ends once what is going
// (a run, a macro) has ended.
void EndWhenIdle(Application& app);

// The macro file dropped on the window, run on the macro thread through the
// same link the batch worker uses. False when a macro still runs.
bool StartDroppedMacro(Application& app, const std::string& path);

// The view the user sees: the window's, else the offscreen one.
SceneView& MainView(Application& app);

// A key of the view on the view the user sees (the window's, else the
// offscreen one that images are drawn from): what it changes, a command it
// asks for carried out, the window asked to paint.
ViewKeyAnswer PressViewKey(Application& app, const ViewKeyPress& press);

// A press of the view's mouse mode at a client point of the view the user
// sees: the point picked there and recorded in the measured points (the
// status cells show it). 1 when a point was picked.
int32_t PickOnMainView(Application& app, ClientPoint at, bool shift);

// The window's texts rebuilt from the session into the shell state (the
// status bar's NC states from the run's latest frame while its thread
// works).
void UpdateWindowTexts(Application& app);

// The sounds read into the bank when sound is on and they are not yet
// (start-up, and sound switched on).
void LoadApplicationSounds(Application& app);

// True while the run thread works, or a run is going or being finished.
bool RunActive(const Application& app);

// The definition file check as the window's activation asks for it: now,
// or once the run has ended.
void CheckDefinitionsOnActivation(Application& app);
// After a run has ended: the check that waited for it.
void RunDeferredDefinitionCheck(Application& app);

// The end after the batch worker: waits for the worker while serving what
// it still sends and for a run it started, then asks for the window's end.
// Later calls do nothing more.
void EndAfterBatchWorker(Application& app);

// Saves the view as a PNG image under path (the dispatcher's image port),
// drawn offscreen at the view's size (640 x 480 while it has none); during a
// run, from the run's latest frame. Returns 1 when written; a failure is
// logged.
int32_t SaveApplicationViewImage(Application& app, const std::string& path);

// Asks for the window's end (the exit command) with the exit code; any thread.
void RequestExit(Application& app, int32_t exitCode);

// The window's end and the shut-down, in order: the queue closed to new
// sends (a sender is refused, not left waiting), the batch worker and a
// macro joined, then the run thread aborted and joined, the window closed,
// the settings written (unless in batch mode), then the tables, meshes,
// sounds and buffers freed. Later calls do nothing.
void ShutDownApplication(Application& app);

// The whole program on the given platform: start-up, the host, shut-down,
// SIGTERM and SIGINT ending it in that order (EndOnSignal). Returns the
// exit code.
int32_t RunVestan9(LaunchArguments arguments, ShellPlatform& platform);

}  // namespace vestan
