// The host: what the program asks of its surroundings, by job. The window
// operations (status texts, title, progress bars, repaint requests) and the
// process services (the log, message boxes, sounds, the desktop). The window
// shell gives one with widgets; HeadlessHost serves unattended runs; tests
// record calls. The interface is header-only so that every folder may take
// a Host& without linking the platform library.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/ports.h"
#include "platform/wake_signal.h"

namespace vestan {

// The main progress bar and the second one of a file read inside longer work.
enum class ProgressBar { kMain, kFile };

// What the shell rebuilds from the records when asked.
enum class ShellUpdate {
  kStatusBar,        // every pane of the status bar
  kWindowTitle,      // the main window's title from the current file names
  kStatusTextTable,  // the status bar's label table from the axis letters
  kInfoPane,         // the information pane
  kSecondView,       // a paint of the second view window
  kStopViewTimer,    // the view window's periodic timer stopped, its counter zeroed
  kNameBrush,        // the brush behind the controller name, from its colours
  kStatusLabels,     // the status panes' labels of the current mode
  kNcInfo,           // the NC information pane: program, line number, block text
  kPositionPanes,    // the position and feed panes
  kBlockPane,        // the block pane
  kWorkInfoPane,     // the work-information pane
  kMenuChecks,       // the menu check marks from the current state
  kMagazine,         // a repaint of the tool magazine after a preselection
};

// What the program asks of its window. Any thread may call these: a window
// applies them on its own thread, in the order given; with no window they do
// nothing. What they show is the shell's (its texts and the run's latest
// frame), never a record another thread writes.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Sets one part of the status bar.
  virtual void SetStatusText(int32_t part, std::string_view text) = 0;
  virtual void SetWindowTitle(std::string_view title) = 0;
  virtual void ShowProgressBar(ProgressBar bar, bool visible) = 0;
  virtual void SetProgressRange(ProgressBar bar, int32_t maximum) = 0;
  virtual void SetProgressPosition(ProgressBar bar, int32_t position) = 0;
  // Asks for the main window and the view to be repainted.
  virtual void RequestRedraw() = 0;
  // Asks the shell to bring one of its views up to date; a host without
  // those views does nothing.
  virtual void RequestShellUpdate(ShellUpdate) {}
};

// What the program asks of the system besides its window. Every method may
// be called from any thread. A message box asked for on a thread other than
// the window's waits until the window's thread has shown it; once the window
// is gone (or with none), it takes the message's unattended answer.
class ProcessServices : public PromptPort, public SoundPort, public ShellPort, public DesktopPort {
 public:
  // One line for the program's log (UTF-8, no line end).
  virtual void Log(std::string_view text) = 0;
  // The log's file: set once at start-up from the settings, before another
  // thread runs; empty: lines go nowhere but where the host shows them.
  virtual void SetLogPath(std::string path) = 0;
  virtual const std::string& LogPath() const = 0;
  // Lines logged from now until the log's file is set are held and written
  // to that file then (those a start-up logs before it has read the
  // settings that name the log's folder); they are shown at once.
  virtual void HoldLogUntilPathSet() {}
  // English mode writes the log as plain UTF-8 with an ASCII separator;
  // otherwise it is cp932 with the fullwidth colon. Set with the language,
  // before another thread runs.
  virtual void SetPlainLog(bool) {}
  // Lets the calling thread wait.
  virtual void Sleep(int32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  // Lets the calling thread wait for another's answer: until signal is
  // raised after its count was seen, at most maxMs.
  virtual void WaitForSignal(const WakeSignal& signal, uint64_t seen, int32_t maxMs) {
    signal.WaitAfter(seen, maxMs);
  }
};

class Host : public WindowPort, public ProcessServices {};

}  // namespace vestan

namespace vestan {

// The host of an unattended run: message boxes become log lines and take
// their unattended answer, the log goes to a file (in the log's entry form,
// its folder made when missing) and to stderr, window titles (which carry
// the progress of a run without a status bar) go to stderr, status texts
// and bars are not shown, nothing plays, and nothing is opened or started (a log line says so).
// Any thread may call it; its log path is set at start-up, before any other
// thread runs.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::string logPath = "vestan.log", bool echoToStderr = true);

  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void SetLogPath(std::string logPath) override;
  const std::string& LogPath() const override { return logPath_; }
  void HoldLogUntilPathSet() override { holding_ = true; }
  void SetPlainLog(bool plain) override { plainLog_ = plain; }

  MessageAnswer ShowMessage(const HostMessage& message) override;
  void SetStatusText(int32_t, std::string_view) override {}
  void SetWindowTitle(std::string_view title) override;
  void ShowProgressBar(ProgressBar, bool) override {}
  void SetProgressRange(ProgressBar, int32_t) override {}
  void SetProgressPosition(ProgressBar, int32_t) override {}
  void RequestRedraw() override {}
  void Log(std::string_view text) override;
  void PlaySound(std::string_view, SoundWait = SoundWait::kNo) override {}
  bool OpenWithDesktop(std::string_view path) override;
  bool StartProgram(const ProgramStart& start) override;

  // Text as this host shows it: its control characters escaped as the log's
  // language reads it (English: UTF-8, else cp932).
  std::string Escaped(std::string_view text) const;

 private:
  void WriteLogEntries(const std::string& entries) const;
  // Once: why the log's file could not be opened (a pipe standing at its
  // name, say), on stderr, so that a log not written is not silent.
  void SayLogNotWritten(int error) const;

  std::string logPath_;
  bool echoToStderr_;
  // Held until the log's file is set (start-up, one thread).
  bool holding_ = false;
  std::string held_;
  bool plainLog_ = false;
  mutable std::atomic<bool> logRefusalSaid_{false};
};

}  // namespace vestan
