// The main window: the menus built from the shell's menu model (greyed and
// ticked as it says), the 3-D view in the middle, the status bar of ten
// parts with its two progress bars, the title; menu commands go to the
// command dispatcher, keys to the run control and the function keys. What
// it shows is the shell's state (texts, menu states) and the run's frames;
// it holds no rule of its own. Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/timers.h"
#include "shell/core/command_ids.h"
#include "shell/core/desktop_rules.h"
#include "shell/core/shell_platform.h"
#include "shell/core/working_cursor.h"
#include "shell/qt/busy_cursor.h"
#include "shell/qt/view_widget.h"

class QAction;
class QMenu;

namespace vestan {

class InfoPanes;
class CommandMenuWidget;
class ToolListWidget;

class MainWindow : public QMainWindow {
 public:
  // timers: the main thread's, which the window's own timers run on.
  MainWindow(const DisplayListTable& table, TimerTable& timers);
  ~MainWindow() override;

  // The shell the window shows and drives, from start-up's end on; the
  // window is then placed and shown as the settings or the command line
  // say (minimised in batch mode).
  void Open(ShellContext& context);
  bool IsOpen() const { return context_ != nullptr; }
  // The program's end: the window lets go of the shell and hides.
  void Detach();

  ViewWidget& View() { return *view_; }

  // What the host hands the window (main thread).
  void SetStatusPart(int32_t part, std::string_view text);
  void SetTitle(std::string_view title);
  void ShowProgress(ProgressBar bar, bool visible);
  void SetProgressRange(ProgressBar bar, int32_t maximum);
  void SetProgressPosition(ProgressBar bar, int32_t position);
  void Redraw();
  void ShellUpdate(ShellUpdate what);

  // The menus, the title and the status bar brought up to the shell's state.
  void Mirror();

  // The action of a command in the menus; null when the menus have none.
  QAction* ActionOf(CommandId id) const;
  // A window system command of the automation (minimise, maximise,
  // restore); false for any other.
  bool SystemCommand(int32_t command);
  // The view's popup menu at a point of the screen; none in batch mode.
  // The view's right button opens it; at the view's top-left corner it
  // shows the basis point note instead.
  void ShowViewPopup(const QPoint& globalAt);
  QMenu* ViewPopup() const { return popup_; }
  // The font of the status bar and of the panes the window paints.
  const QFont& StatusFont() const { return statusFont_; }
  BusyCursor& Busy() { return busy_; }
  // A resize waits for its full redraw (timer 6).
  bool DeferredRedrawPending() const { return deferred_.Pending; }
  // A compose of the window held back while a run works (see HoldCompose).
  bool ComposeHeld() const { return composeTimer_.isActive(); }

  // Status bar part i.
  QLabel* StatusPart(int32_t i) const { return parts_[static_cast<size_t>(i)]; }
  QProgressBar* Progress(ProgressBar bar) const;
  // The information panes, while the window is open.
  InfoPanes* Panes() const { return panes_.get(); }
  // The command menu window (made with the window, unless unattended) and
  // the tool list window (while its setting shows it).
  CommandMenuWidget* CommandMenu() const { return commandMenu_; }
  ToolListWidget* ToolList() const { return toolList_; }
  // The command menu and the tool list shown or hidden as the commands
  // left them (hidden too while the zoom box is armed or the window is
  // minimised), the tool list brought up to date.
  void SyncToolWindows();
  // Both at the lower right of the view, the tool list left of the
  // command menu.
  void DockToolWindows();
  // The main thread draws in the offscreen context between these two (an
  // image with the window shown): the window system's context is released
  // and nothing repaints meanwhile.
  void BeginOffscreenDrawing();
  void EndOffscreenDrawing();
  // OpenGL drawing goes on on the main thread (the view's or the offscreen
  // one): a repaint now would compose the window and take its context.
  bool GlDrawing() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The window's X window destroyed by another client: nothing would close
  // it any more, so the program ends as a close ends it.
  class DestroyedByOthers;
  std::unique_ptr<DestroyedByOthers> destroyedFilter_;

  // The window's parts, as the constructor makes them in turn.
  void BuildStatusBar();
  void SetUpTimers();
  void AddVersionShortcuts();
  void ConnectView();
  void BuildMenus();
  void AddItems(QMenu* menu, const MenuItem& item);
  void RunCommand(CommandId id);
  // Whether someone sees the run: shown and not minimised.
  void UpdateWatched();
  void DeferredRedrawTick();
  // Whether the window's compose asked for now waits: while a run works,
  // at most one a frame of the screen.
  bool HoldCompose();

  // A key of the view carried out; false when the key is not one of its.
  bool ViewKey(int32_t key, Qt::KeyboardModifiers modifiers);
  // A view key carried out with what only the window does for it.
  bool CarryOutViewKey(const ViewKeyPress& press);
  // Ctrl+P: the view into "tmp.png" of the current folder (else "tmp1.png"
  // to "tmp9.png"), opened; Ctrl+C: the view onto the clipboard.
  void SaveViewPng();
  void CopyViewToClipboard();
  // Around a capture of the view: the panes that lie over it ("VIEW_P" the
  // command menu window, "VIEW_T" the tool list window, each when enabled
  // and there) hidden (0) and shown again (5, each repainted); when hidden
  // the view is painted at once.
  void ShowViewWindow(int32_t command);
  // The docked windows ShowViewWindow hid (command menu, tool list).
  std::array<bool, 2> hiddenForCapture_{};
  ViewWidget* view_ = nullptr;
  int32_t offscreenDrawing_ = 0;
  std::array<QLabel*, kStatusBarParts> parts_{};
  QProgressBar* mainProgress_ = nullptr;
  QProgressBar* fileProgress_ = nullptr;
  std::map<CommandId, QAction*> actions_;
  ShellContext* context_ = nullptr;
  TimerTable& timers_;
  BusyCursor busy_;
  // The cursors of a run and of the search for a started editor's window.
  std::unique_ptr<WorkingCursor> runCursor_;
  std::unique_ptr<WorkingCursor> searchCursor_;
  DeferredRedraw deferred_;
  QMenu* popup_ = nullptr;
  QFont statusFont_;
  // The shell's state is mirrored a few times a second.
  QTimer mirror_;
  // With an OpenGL view every repaint of a label, a pane or the progress
  // bar composes the whole window again through OpenGL; while a run works
  // they come many times a frame. The last compose, and the held one's
  // turn.
  QElapsedTimer lastCompose_;
  QTimer composeTimer_;
  std::string shownTitle_;
  std::unique_ptr<InfoPanes> panes_;
  // Owned by the window as its children; deleted on Detach.
  CommandMenuWidget* commandMenu_ = nullptr;
  ToolListWidget* toolList_ = nullptr;
};

// A status part's text as the window shows it: leading tabs centre (one)
// or right-align (two) the rest.
Qt::Alignment StatusTextAlignment(std::string_view text);
std::string_view StatusTextBody(std::string_view text);

}  // namespace vestan
