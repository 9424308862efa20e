// What the program runs on, behind interfaces: the host (window operations
// and process services), the dialogs, the event loop that serves the main
// thread's queue and timers, and the window's view. Headless, the program
// runs on its own loop with no window; a window system gives the same four
// with widgets. The program's records never depend on which.
#pragma once

#include <memory>
#include <string>

#include "definitions/settings_writer.h"
#include "display/measuring.h"
#include "display/scene_painter.h"
#include "display/view_surface.h"
#include "platform/event_loop.h"
#include "platform/host.h"
#include "platform/sound_bank.h"
#include "platform/virtual_keys.h"
#include "shell/core/dialog_port.h"
#include "shell/core/editor_link.h"
#include "shell/core/shell_state.h"
#include "shell/core/view_keys.h"
#include "simulation/session_ports.h"

namespace vestan {

class CommandDispatcher;
class CuttingRunControl;

// What a window asks of the program besides its records and the painter:
// its texts rebuilt from the records, its keys and picks carried out, and
// the program's end. Main thread.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // The title and the status bar's texts into the shell state.
  virtual void UpdateTexts() = 0;
  // The window's activation: the definition file check, now or after the run.
  virtual void Activated() = 0;
  // The window's close: the program ends as command 105 ends it.
  virtual void CloseRequested() = 0;
  // The window was shown, hidden or minimised: whether the run publishes
  // its frames and waits for them follows.
  virtual void WatchersChanged() = 0;
  // A macro file dropped on the window runs on the macro thread; false when
  // one still runs.
  virtual bool RunDroppedMacro(const std::string& path) = 0;
  // The points measured on the view; none when nobody measures.
  virtual const MeasuredPointList* MeasuredPoints() const { return nullptr; }
  // A key of the view (the Ctrl key too) carried out on the shown view;
  // what only the window does comes back in the answer.
  virtual ViewKeyAnswer ViewKey(const ViewKeyPress&) { return {}; }
  // Ctrl came up.
  virtual void ViewCtrlReleased() {}
  // The view's key flags (the zoom box, the drag), which the window sets.
  virtual ViewKeyFlags* ViewFlags() { return nullptr; }
  // A press of a picking mouse mode at a client point of the view: the
  // point picked (Shift: on the vices while measuring) and recorded in the
  // measured points. 1 when a point was picked, 0 when nothing is near.
  virtual int32_t PickOnView(ClientPoint, bool /*shift*/) { return 0; }
  // The view centre moved to the workpiece point at a client point of the
  // view, else by the point's offset from the view's middle (the zoom box).
  virtual void CentreViewAt(ClientPoint) {}
};

// The shell a window is opened over: the records it shows, the commands it
// sends, the run it drives and the keys it holds. Main thread only.
struct ShellContext {
  ShellState& Shell;
  CommandDispatcher& Dispatcher;
  CuttingRunControl& Runs;
  KeyState& Keys;
  ShellServices& Services;
  // The view's painter: the scene of the frame shown now, and that frame.
  ScenePainter& Painter;
  // The search for a started editor's window, which shows the window's
  // busy cursor and which the escape key gives up.
  EditorWindowSearch& EditorSearch;
  // The main thread's queue and its timers (the window's own timers).
  MainThreadQueue& Queue;
  // The sounds the window plays, loaded at start and when sound is
  // switched on.
  const SoundBank& Sounds;
  // What the tool list window shows and turns.
  ToolListPort ToolList;
  // What the window and its texts read.
  WindowRecords Window;
  // What the status panes show and do.
  StatusPanesPort Panes;
  // What the view's mouse turns and reads.
  ViewRecords View;
  // What dropped files set.
  DropRecords Drop;
};

class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;
  // Made with the platform, before the session, and kept to its end.
  virtual Host& GetHost() = 0;
  // The session is made: a window may make its widgets (hidden) over its
  // display lists.
  virtual void AttachDisplay(DisplayListTable&) {}
  virtual EventLoop& Loop() = 0;
  // The dialogs of the commands, over the records they edit, the control
  // point and the session's steps after OK.
  virtual std::unique_ptr<DialogPort> MakeDialogs(const DialogRecords& records,
                                                  const ControlPointPort& controlPoint,
                                                  const DialogSteps& steps) = 0;
  // The window's view of the scene; none without a window (images and
  // movies are then drawn offscreen).
  virtual ViewSurface* WindowView() { return nullptr; }
  // The main thread draws in the offscreen context between these two (an
  // image with the window shown): none of the window system's OpenGL
  // contexts is left current on it (the window's compose keeps one current
  // between its paints, and a thread holds one current context whatever
  // library made it), and the window does not repaint meanwhile, which
  // would take the thread's context. Main thread.
  virtual void BeginOffscreenDrawing() {}
  virtual void EndOffscreenDrawing() {}
  // A person may be at the window.
  virtual bool Windowed() const { return false; }
  // With no window to show a run, one line of its progress at most every
  // second ("Cut: line 120, 35.2% of the program, 0:00:07"); a window shows
  // the progress itself.
  virtual void ShowProgressLine(const std::string&) {}
  // Start-up done: the window is made over the shell and shown (its first
  // paint follows). Nothing without a window.
  virtual void OpenWindow(ShellContext&) {}
  // A window system command of the automation (minimise 61472, maximise
  // 61488, restore 61728) on the main window; false with no window to take
  // it. Main thread.
  virtual bool SystemCommand(int32_t) { return false; }
  // The main window's placement as the settings keep it; false with no
  // window. Main thread, before CloseWindow.
  virtual bool WindowPlacementNow(MainWindowPlacement&) { return false; }
  // Shut-down, before anything is freed: the window goes.
  virtual void CloseWindow() {}
};

// The window's face, a module loaded beside the program when a display is
// there: its one entry makes the platform (argc and argv are the program's
// own, kept for the window system), or returns null with the reason.
inline constexpr char kWindowModuleName[] = "libvestan9_qt.so";
inline constexpr char kWindowModuleEntry[] = "vestan9_make_window_platform";
using MakeWindowPlatform = ShellPlatform* (*)(int* argc, char** argv, std::string* error);

}  // namespace vestan
