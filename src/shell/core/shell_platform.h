// What the program runs on, behind interfaces: the host (window operations
// and process services), the dialogs, the event loop that serves the main
// thread's queue and timers, and the window's view. Headless, the program
// runs on its own loop with no window; a window system gives the same four
// with widgets. The program's records never depend on which.
#pragma once

#include <memory>
#include <string>

#include "display/view_surface.h"
#include "platform/event_loop.h"
#include "platform/host.h"
#include "platform/virtual_keys.h"
#include "shell/core/dialog_port.h"
#include "shell/core/shell_state.h"
#include "simulation/session.h"

namespace vestan {

class CommandDispatcher;
class CuttingRunControl;

// The shell a window is opened over: the records it shows, the commands it
// sends, the run it drives and the keys it holds. Main thread only.
struct ShellContext {
  Session& S;
  ShellState& Shell;
  CommandDispatcher& Dispatcher;
  CuttingRunControl& Runs;
  KeyState& Keys;
};

class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;
  // Made with the platform, before the session, and kept to its end.
  virtual Host& GetHost() = 0;
  virtual EventLoop& Loop() = 0;
  // The dialogs of the commands, over the session's records.
  virtual std::unique_ptr<DialogPort> MakeDialogs(Session& session) = 0;
  // The window's view of the scene; none without a window (images and
  // movies are then drawn offscreen).
  virtual ViewSurface* WindowView() { return nullptr; }
  // A person may be at the window.
  virtual bool Windowed() const { return false; }
  // With no window to show a run, one line of its progress at most every
  // second ("Cut: line 120, 35.2% of the program, 0:00:07"); a window shows
  // the progress itself.
  virtual void ShowProgressLine(const std::string&) {}
  // Start-up done: the window is made over the shell and shown (its first
  // paint follows). Nothing without a window.
  virtual void OpenWindow(ShellContext&) {}
  // Shut-down, before anything is freed: the window goes.
  virtual void CloseWindow() {}
};

}  // namespace vestan
