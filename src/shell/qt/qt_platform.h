// The platform with a window: Qt's event loop serving the main thread's
// queue and timers, the host whose window operations reach the main window
// on the main thread (whichever thread asks) and whose message boxes ask the
// person at the window, the dialogs, and the main window with its view.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/host.h"
#include "shell/core/dialog_port.h"
#include "shell/core/file_dialog_rules.h"
#include "shell/core/shell_platform.h"
#include "shell/qt/sounds.h"
#include "shell/qt/x11_desktop.h"

namespace vestan {

class MainWindow;
class CommandDispatcher;

// Qt's loop over the main thread's queue: work posted or sent from other
// threads, and the queue's timers, are served from Qt's events; a wait on
// the main thread keeps handling the window's events.
class QtEventLoop : public EventLoop {
 public:
  // Made on the main thread once the application object exists.
  explicit QtEventLoop(const Clock& clock);
  ~QtEventLoop() override;
  MainThreadQueue& Queue() override { return queue_; }
  int32_t Exec() override;
  void Quit(int32_t exitCode) override;

 private:
  // Runs what is due on the main thread and sets the timer for the next.
  void Serve();
  void ArmTimer();

  MainThreadQueue queue_;
  QObject receiver_;
  QTimer timer_;
  QTimer pumpTimer_;
  std::atomic<bool> servePosted_{false};
  std::atomic<bool> quit_{false};
  std::atomic<int32_t> exitCode_{0};
};

// The host of the window. Window operations from any thread are handed to
// the main thread in order; message boxes from another thread wait for the
// main thread's answer (the unattended answer once the queue is closed);
// while the batch worker or the macro runner send commands (or in batch
// mode), a message box is logged and takes its unattended answer, as with
// no window.
// The box that says the desktop could not open a file, by its object name.
inline constexpr char kDesktopFailureBoxName[] = "desktopOpenFailure";
// The box of a note (ShowNote), by its object name.
inline constexpr char kNoteBoxName[] = "note";

class QtHost : public Host {
 public:
  explicit QtHost(MainThreadQueue& queue);

  // The window, once made; operations before that go nowhere.
  void SetWindow(MainWindow* window) { window_ = window; }
  // The shell the messages depend on, once the window is open: the
  // unattended flags and the language of the boxes' buttons.
  void SetShell(const CommandLineRequest* request, const CommandDispatcher* dispatcher,
                const int32_t* englishMode) {
    request_ = request;
    dispatcher_ = dispatcher;
    englishMode_ = englishMode;
  }
  // The sounds the host plays (main thread); none: nothing plays.
  void SetSounds(const SoundBank* bank) { sounds_.SetBank(bank); }
  QtSoundPlayer& Sounds() { return sounds_; }

  void SetStatusText(int32_t part, std::string_view text) override;
  void SetWindowTitle(std::string_view title) override;
  void ShowProgressBar(ProgressBar bar, bool visible) override;
  void SetProgressRange(ProgressBar bar, int32_t maximum) override;
  void SetProgressPosition(ProgressBar bar, int32_t position) override;
  void RequestRedraw() override;
  void RequestShellUpdate(ShellUpdate what) override;

  MessageAnswer ShowMessage(const HostMessage& message) override;
  // Shown at the window unless a batch job runs, also under automation.
  void ShowNote(const HostMessage& message) override;
  void Log(std::string_view text) override { log_.Log(text); }
  void SetLogPath(std::string path) override { log_.SetLogPath(std::move(path)); }
  void HoldLogUntilPathSet() override { log_.HoldLogUntilPathSet(); }
  const std::string& LogPath() const override { return log_.LogPath(); }
  void SetPlainLog(bool plain) override { log_.SetPlainLog(plain); }
  void PlaySound(std::string_view name, SoundWait wait = SoundWait::kNo) override;
  void StopSound() override;
  bool OpenWithDesktop(std::string_view path) override;
  bool StartProgram(const ProgramStart& start) override;
  // The X desktop's windows and keyboard (none when the display does not
  // answer).
  std::vector<DesktopWindow> TopLevelWindows() override { return desktop_.TopLevelWindows(); }
  uint64_t OwnWindow() override;
  bool BringWindowForward(uint64_t window) override { return desktop_.BringForward(window); }
  bool KeyDownNow(int32_t key) override { return desktop_.KeyDown(key); }

 private:
  // Runs change on the main thread: at once there, else posted.
  void OnMainThread(std::function<void()> change);
  bool Unattended() const;
  // A file or address the desktop could not open: logged and, with a person
  // at the window, said in a box that does not hold the program.
  void DesktopOpenFailed(const std::string& target, const std::string& reason);
  // A message's texts, buttons and flags on a box.
  void FillBox(QMessageBox& box, const HostMessage& message) const;
  // The message in a box that does not hold the program, by its object
  // name; any thread.
  void ShowBoxWithoutWaiting(const HostMessage& message, const char* objectName);

  MainThreadQueue& queue_;
  MainWindow* window_ = nullptr;
  // The log as with no window: the file, and stderr.
  HeadlessHost log_;
  const CommandLineRequest* request_ = nullptr;
  const CommandDispatcher* dispatcher_ = nullptr;
  const int32_t* englishMode_ = nullptr;
  QtSoundPlayer sounds_;
  X11Desktop desktop_;
  // The desktop's openers still running: they go with the host.
  QObject openers_;
};

// The dialogs with a person at the window: the file dialogs (the shell's
// model of each kind, remembering its filters); while the automation sends
// commands, its stored values as with no window. The commands' own dialogs
// are shown by the dialogs' port over this one (ModelDialogs); the rest are
// cancelled here.
class QtDialogs : public DialogPort {
 public:
  QtDialogs(const DialogRecords& records, MainWindow& window);
  void SetDispatcher(const CommandDispatcher* dispatcher) { dispatcher_ = dispatcher; }

  bool SelectFile(FileDialogKind kind, bool save, std::string& path) override;
  bool SelectWorkFile(std::string& path, WorkLoadOptions& options) override;
  bool EditReverse(WorkLoadOptions& options) override;
  bool EditRotaryCentre(WorkLoadOptions& options) override;
  bool EditModelRead(int32_t dialog, ModelLoadSettings& load) override;
  bool EditMove(Vec3& amount) override;
  bool EditOffset(int32_t& direction, double& value) override;
  bool EditXyzCut(XyzCutRange& range, int32_t& coordinateSystem,
                  const std::array<MaterialBox, 2>& bounds, bool systemsDiffer) override;
  bool EditRotation(int32_t& axis, double& angle) override;
  bool ChoosePen(int32_t& pen) override;
  bool EditDifference(DifferenceSettings& settings) override;
  bool EditStock(CommandId command, StockDefinition& stock, int32_t& controlPointMode) override;
  bool Open(CommandId command) override;
  // The batch worker or the macro runner sends the commands, or the
  // program runs in batch mode: nobody is asked.
  bool Automated() const;

 private:
  DialogRecords records_;
  MainWindow& window_;
  HeadlessDialogs unattended_;
  const CommandDispatcher* dispatcher_ = nullptr;
  FileDialogMemory memory_;
};

class QtShellPlatform : public ShellPlatform {
 public:
  // argc and argv are the program's, kept as long as the platform.
  QtShellPlatform(int* argc, char** argv);
  ~QtShellPlatform() override;

  Host& GetHost() override { return *host_; }
  EventLoop& Loop() override { return *loop_; }
  void AttachDisplay(DisplayListTable& display) override;
  std::unique_ptr<DialogPort> MakeDialogs(const DialogRecords& records,
                                          const ControlPointPort& controlPoint,
                                          const DialogSteps& steps) override;
  ViewSurface* WindowView() override;
  void BeginOffscreenDrawing() override;
  void EndOffscreenDrawing() override;
  bool Windowed() const override { return true; }
  void OpenWindow(ShellContext& context) override;
  bool SystemCommand(int32_t command) override;
  bool WindowPlacementNow(MainWindowPlacement& placement) override;
  void CloseWindow() override;

  MainWindow* Window() { return window_.get(); }

 private:
  std::unique_ptr<QApplication> application_;
  SteadyClock clock_;
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QtHost> host_;
  // Made with the session (its display list table).
  std::unique_ptr<MainWindow> window_;
  QtDialogs* dialogs_ = nullptr;
  ShellContext* context_ = nullptr;
};

}  // namespace vestan
