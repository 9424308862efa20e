#include "shell/qt/qt_platform.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/file_open.h"
#include "platform/log_file.h"
#include "shell/core/command_dispatcher.h"
#include "shell/qt/file_dialogs.h"
#include "shell/qt/main_window.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/view_widget.h"
#include "shell/qt/window_placement.h"

namespace vestan {

namespace {

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kOk: break;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

// The buttons' texts in the language of the program's other texts.
void NameButtons(QMessageBox& box, bool english) {
  if (english) return;
  const std::pair<QMessageBox::StandardButton, const char*> names[] = {
      {QMessageBox::Ok, "OK"},
      {QMessageBox::Cancel, "キャンセル"},
      {QMessageBox::Yes, "はい(&Y)"},
      {QMessageBox::No, "いいえ(&N)"}};
  for (const auto& [button, name] : names)
    if (QAbstractButton* shown = box.button(button)) shown->setText(QString::fromUtf8(name));
}

MessageAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Cancel: return MessageAnswer::kCancel;
    case QMessageBox::Yes: return MessageAnswer::kYes;
    case QMessageBox::No: return MessageAnswer::kNo;
    default: return MessageAnswer::kOk;
  }
}

}  // namespace

// --- The loop ---------------------------------------------------------------

QtEventLoop::QtEventLoop(const Clock& clock) : queue_(clock) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &receiver_, [this] { Serve(); });
  pumpTimer_.setSingleShot(true);
  LoopHooks hooks;
  // Any thread: one serve is posted at a time.
  hooks.Wake = [this] {
    if (servePosted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        &receiver_,
        [this] {
          servePosted_.store(false);
          Serve();
        },
        Qt::QueuedConnection);
  };
  // A wait on the main thread handles the window's events until one comes
  // or the wait's step is up.
  hooks.Pump = [this](int32_t maxMs) {
    pumpTimer_.start(std::max(maxMs, 1));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  queue_.SetLoopHooks(std::move(hooks));
}

QtEventLoop::~QtEventLoop() { queue_.SetLoopHooks({}); }

void QtEventLoop::Serve() {
  queue_.RunOnce();
  ArmTimer();
}

void QtEventLoop::ArmTimer() {
  const std::optional<ClockMs> due = queue_.Timers().NextDue();
  if (!due) {
    timer_.stop();
    return;
  }
  const ClockMs now = queue_.Timers().TimeSource().NowMs();
  timer_.start(static_cast<int>(std::clamp<ClockMs>(*due - now, 0, 1 << 30)));
}

int32_t QtEventLoop::Exec() {
  // A quit asked for before the loop ran ends it at once.
  if (quit_.load()) return exitCode_.load();
  Serve();
  return static_cast<int32_t>(QApplication::exec());
}

void QtEventLoop::Quit(int32_t exitCode) {
  exitCode_.store(exitCode);
  quit_.store(true);
  QMetaObject::invokeMethod(
      &receiver_, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

// --- The host ---------------------------------------------------------------

QtHost::QtHost(MainThreadQueue& queue)
    : queue_(queue),
      log_(std::string(kLogFileName), true),
      sounds_([this](const std::string& line) { Log(line); }) {}

void QtHost::OnMainThread(std::function<void()> change) {
  if (queue_.IsMainThread()) {
    change();
    return;
  }
  // Posted: the caller goes on, and the window takes the changes in order.
  queue_.Post(std::move(change));
}

void QtHost::SetStatusText(int32_t part, std::string_view text) {
  OnMainThread([this, part, t = std::string(text)] {
    if (window_ != nullptr) window_->SetStatusPart(part, t);
  });
}

void QtHost::SetWindowTitle(std::string_view title) {
  OnMainThread([this, t = std::string(title)] {
    if (window_ != nullptr) window_->SetTitle(t);
  });
}

void QtHost::ShowProgressBar(ProgressBar bar, bool visible) {
  OnMainThread([this, bar, visible] {
    if (window_ != nullptr) window_->ShowProgress(bar, visible);
  });
}

void QtHost::SetProgressRange(ProgressBar bar, int32_t maximum) {
  OnMainThread([this, bar, maximum] {
    if (window_ != nullptr) window_->SetProgressRange(bar, maximum);
  });
}

void QtHost::SetProgressPosition(ProgressBar bar, int32_t position) {
  OnMainThread([this, bar, position] {
    if (window_ != nullptr) window_->SetProgressPosition(bar, position);
  });
}

void QtHost::RequestRedraw() {
  OnMainThread([this] {
    if (window_ != nullptr) window_->Redraw();
  });
}

void QtHost::RequestShellUpdate(ShellUpdate what) {
  OnMainThread([this, what] {
    if (window_ != nullptr) window_->ShellUpdate(what);
  });
}

bool QtHost::Unattended() const {
  return (request_ != nullptr && request_->batchMode.load() != 0) ||
         (dispatcher_ != nullptr && dispatcher_->Automation.load() != 0);
}

void QtHost::FillBox(QMessageBox& box, const HostMessage& message) const {
  // The caption is the box's title, often a file's path: its control
  // characters are shown escaped.
  const QString caption = QtText(log_.Escaped(message.Caption));
  box.setIcon(IconOf(message.Icon));
  box.setWindowTitle(caption);
  box.setText(QtText(message.Text));
  box.setStandardButtons(ButtonsOf(message.Buttons));
  // A caption that says what happened ("The NC data does not exist.")
  // leads the box's text too: some desktops show a dialog's title nowhere.
  if (message.Caption != kProductCaption && !message.Caption.empty()) {
    box.setText(caption);
    box.setInformativeText(QtText(message.Text));
  }
  NameButtons(box, englishMode_ == nullptr || *englishMode_ != 0);
  if (message.Topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

void QtHost::ShowBoxWithoutWaiting(const HostMessage& message, const char* objectName) {
  OnMainThread([this, message, name = std::string(objectName)] {
    if (window_ == nullptr) return;
    auto* box = new QMessageBox(window_);
    FillBox(*box, message);
    box->setObjectName(QString::fromStdString(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
}

void QtHost::ShowNote(const HostMessage& message) {
  // A batch job's window has nobody at it.
  if (request_ != nullptr && request_->batchMode.load() != 0) return;
  ShowBoxWithoutWaiting(message, kNoteBoxName);
}

MessageAnswer QtHost::ShowMessage(const HostMessage& message) {
  if (Unattended()) return log_.ShowMessage(message);
  MessageAnswer answer = message.UnattendedAnswer;
  const auto ask = [this, &message, &answer] {
    QMessageBox box(window_);
    FillBox(box, message);
    answer = AnswerOf(box.exec());
  };
  if (queue_.IsMainThread()) {
    ask();
  } else if (!queue_.Send(ask)) {
    // The window is going: nobody answers.
    return log_.ShowMessage(message);
  }
  return answer;
}

void QtHost::PlaySound(std::string_view name, SoundWait wait) {
  const auto play = [this, n = std::string(name), wait] { sounds_.Play(n, wait); };
  // A caller that waits for the sound waits for the main thread to play it.
  if (wait == SoundWait::kUntilPlayed && !queue_.IsMainThread())
    queue_.Send(play);
  else
    OnMainThread(play);
}

void QtHost::StopSound() {
  OnMainThread([this] { sounds_.Stop(); });
}

bool QtHost::OpenWithDesktop(std::string_view path) {
  const std::string target(path);
  const std::string opener(kDesktopOpener);
  // A file that is not there is said here: the opener would say it only in
  // its exit status.
  if (target.find("://") == std::string::npos && !CanOpenForReading(target)) {
    DesktopOpenFailed(target, "there is no such file");
    return false;
  }
  bool started = false;
  const auto open = [this, &target, &opener, &started] {
    const QString program = QStandardPaths::findExecutable(QtText(opener));
    if (program.isEmpty()) {
      DesktopOpenFailed(target, "the desktop's opener, " + opener + ", is not on this system");
      return;
    }
    // Started without a shell, the path one argument; the opener's own
    // complaints go to the program's error output.
    auto* process = new QProcess(&openers_);
    process->setProgram(program);
    // A file by its full path: the application it opens in starts elsewhere.
    const bool address = target.find("://") != std::string::npos;
    // An address from the settings never reaches the opener as an option.
    if (address && target.starts_with('-')) {
      DesktopOpenFailed(target, "not an address");
      process->deleteLater();
      return;
    }
    process->setArguments(
        {address ? QtText(target) : QtText(std::filesystem::absolute(target).string())});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, process,
                     [this, process, target, opener](int code, QProcess::ExitStatus status) {
                       process->deleteLater();
                       if (status == QProcess::NormalExit && code == 0) return;
                       DesktopOpenFailed(target, opener + " ended with " + std::to_string(code));
                     });
    process->start();
    started = process->waitForStarted(5000);
    if (!started) {
      DesktopOpenFailed(target, opener + " did not start");
      process->deleteLater();
    }
  };
  if (queue_.IsMainThread())
    open();
  else if (!queue_.Send(open))
    return false;
  return started;
}

void QtHost::DesktopOpenFailed(const std::string& target, const std::string& reason) {
  Log("Could not be opened: " + target + " (" + reason + ")");
  if (Unattended()) return;
  // Said without holding the program (the opener may end while it goes on).
  const bool english = englishMode_ == nullptr || *englishMode_ != 0;
  HostMessage message;
  message.Icon = MessageIcon::kWarning;
  message.Caption = english ? "The desktop could not open it." : "デスクトップで開けませんでした。";
  message.Text = target + "\n(" + reason + ")";
  ShowBoxWithoutWaiting(message, kDesktopFailureBoxName);
}

bool QtHost::StartProgram(const ProgramStart& start) {
  QStringList arguments;
  for (const std::string& argument : start.Arguments) arguments << QtText(argument);
  // Started with its arguments as a list: no shell reads them.
  const bool started =
      QProcess::startDetached(QtText(start.Program), arguments, QtText(start.WorkingFolder));
  if (!started) Log("Could not be started: " + start.Program);
  return started;
}

uint64_t QtHost::OwnWindow() {
  // The main window's id on the X display: there only on Qt's X platform
  // (the offscreen one's ids are its own).
  uint64_t id = 0;
  const auto ask = [&] {
    if (window_ != nullptr && QGuiApplication::platformName() == QLatin1String("xcb"))
      id = static_cast<uint64_t>(window_->winId());
  };
  if (queue_.IsMainThread())
    ask();
  else
    queue_.Send(ask);
  return id;
}

// --- The dialogs ------------------------------------------------------------

QtDialogs::QtDialogs(const DialogRecords& records, MainWindow& window)
    : records_(records), window_(window), unattended_(records.CommandLine) {}

bool QtDialogs::Automated() const {
  return records_.CommandLine.batchMode.load() != 0 ||
         (dispatcher_ != nullptr && dispatcher_->Automation.load() != 0);
}

bool QtDialogs::SelectFile(FileDialogKind kind, bool save, std::string& path) {
  if (Automated()) return unattended_.SelectFile(kind, save, path);
  const FileDialogModel model = DescribeFileDialog(kind, save, records_, memory_, path);
  FileDialogChoice choice;
  if (!ShowFileDialog(&window_, model, choice)) return false;
  TakeFileDialogChoice(kind, save, model, choice, records_, memory_, path);
  return true;
}

bool QtDialogs::SelectWorkFile(std::string& path, WorkLoadOptions& options) {
  if (Automated()) return unattended_.SelectWorkFile(path, options);
  const FileDialogModel model = DescribeWorkFileDialog(records_, memory_, path, options);
  FileDialogChoice choice;
  if (!ShowFileDialog(&window_, model, choice)) return false;
  TakeWorkFileChoice(model, choice, records_, memory_, path, options);
  return true;
}

bool QtDialogs::EditReverse(WorkLoadOptions& options) { return unattended_.EditReverse(options); }

bool QtDialogs::EditRotaryCentre(WorkLoadOptions& options) {
  return unattended_.EditRotaryCentre(options);
}

bool QtDialogs::EditModelRead(int32_t dialog, ModelLoadSettings& load) {
  return unattended_.EditModelRead(dialog, load);
}

bool QtDialogs::EditMove(Vec3& amount) {
  return Automated() && unattended_.EditMove(amount);
}

bool QtDialogs::EditOffset(int32_t& direction, double& value) {
  return unattended_.EditOffset(direction, value);
}

bool QtDialogs::EditXyzCut(XyzCutRange& range, int32_t& coordinateSystem,
                           const std::array<MaterialBox, 2>& bounds, bool systemsDiffer) {
  return unattended_.EditXyzCut(range, coordinateSystem, bounds, systemsDiffer);
}

bool QtDialogs::EditRotation(int32_t& axis, double& angle) {
  return Automated() && unattended_.EditRotation(axis, angle);
}

bool QtDialogs::ChoosePen(int32_t& pen) { return Automated() && unattended_.ChoosePen(pen); }

bool QtDialogs::EditDifference(DifferenceSettings& settings) {
  return Automated() && unattended_.EditDifference(settings);
}

bool QtDialogs::EditStock(CommandId command, StockDefinition& stock, int32_t& controlPointMode) {
  return unattended_.EditStock(command, stock, controlPointMode);
}

bool QtDialogs::Open(CommandId command) { return unattended_.Open(command); }

// --- The platform -----------------------------------------------------------

QtShellPlatform::QtShellPlatform(int* argc, char** argv) {
  SetWindowOpenGlFormat();
  // One application object a process: a test makes several platforms.
  if (QApplication::instance() == nullptr)
    application_ = std::make_unique<QApplication>(*argc, argv);
  // The window's end is the program's: the last window closing does not
  // end the loop by itself.
  QApplication::setQuitOnLastWindowClosed(false);
  loop_ = std::make_unique<QtEventLoop>(clock_);
  host_ = std::make_unique<QtHost>(loop_->Queue());
}

QtShellPlatform::~QtShellPlatform() {
  if (host_) host_->SetWindow(nullptr);
  window_.reset();
}

void QtShellPlatform::AttachDisplay(DisplayListTable& display) {
  window_ = std::make_unique<MainWindow>(display, loop_->Queue().Timers());
  host_->SetWindow(window_.get());
}

std::unique_ptr<DialogPort> QtShellPlatform::MakeDialogs(const DialogRecords& records,
                                                         const ControlPointPort&,
                                                         const DialogSteps&) {
  auto dialogs = std::make_unique<QtDialogs>(records, *window_);
  dialogs_ = dialogs.get();
  return dialogs;
}

ViewSurface* QtShellPlatform::WindowView() {
  return window_ ? &window_->View() : nullptr;
}

void QtShellPlatform::BeginOffscreenDrawing() {
  if (window_) window_->BeginOffscreenDrawing();
}

void QtShellPlatform::EndOffscreenDrawing() {
  if (window_) window_->EndOffscreenDrawing();
}

void QtShellPlatform::OpenWindow(ShellContext& context) {
  context_ = &context;
  // Long work on the main thread keeps the window alive: now and then it
  // lets Qt repaint and run its timers (no input: a click must not start a
  // command inside another).
  MessagePump& pump = context.Window.Progress.Pump;
  pump.PumpDuringWork = 1;
  pump.OsBuildNumber = kPumpDispatchBuild;
  pump.TakeMessage = [](PendingMessage& message) {
    message = PendingMessage{};
    return true;
  };
  pump.DispatchMessage = [this](const PendingMessage&) {
    // Never inside the view's own drawing: a repaint there takes its context.
    if (!window_) return;
    if (window_->GlDrawing()) return;
    // The busy cursor stays while the work goes on.
    const BusyCursor::Hold busy(window_->Busy());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
  };
  host_->SetShell(&context.Window.CommandLine, &context.Dispatcher,
                  &context.Window.App.EnglishMode);
  host_->SetSounds(&context.Sounds);
  if (dialogs_ != nullptr) dialogs_->SetDispatcher(&context.Dispatcher);
  window_->Open(context);
}

bool QtShellPlatform::SystemCommand(int32_t command) {
  return window_ != nullptr && window_->IsOpen() && window_->SystemCommand(command);
}

bool QtShellPlatform::WindowPlacementNow(MainWindowPlacement& placement) {
  if (window_ == nullptr || !window_->IsOpen()) return false;
  placement = WindowPlacementOf(*window_);
  return true;
}

void QtShellPlatform::CloseWindow() {
  if (context_ != nullptr) {
    MessagePump& pump = context_->Window.Progress.Pump;
    pump.PumpDuringWork = 0;
    pump.TakeMessage = nullptr;
    pump.DispatchMessage = nullptr;
  }
  if (host_) {
    host_->SetShell(nullptr, nullptr, nullptr);
    host_->SetSounds(nullptr);
    host_->Sounds().Stop();
  }
  if (dialogs_ != nullptr) dialogs_->SetDispatcher(nullptr);
  if (window_) window_->Detach();
  context_ = nullptr;
}

}  // namespace vestan

