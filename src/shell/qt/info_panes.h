// The main window's information panes as widgets: a panel beside the view
// (the position panes with their jog halves, the workpiece, the offsets,
// the measured data) and a strip above the status bar (the NC data, the
// controller, the stop modes, STOP and ESC). Each pane paints the text and
// look the shell's pane board gives it and hands its clicks to the shell;
// the commands a click posts go as the menu's items would. Main thread.
#pragma once

#include <QDockWidget>
#include <QFrame>

#include <functional>
#include <map>
#include <memory>

#include "shell/core/shell_platform.h"
#include "shell/core/status_panes.h"

class QMainWindow;

namespace vestan {

// One pane: its text aligned by its leading tabs, raised, flat or sunken.
class PaneWidget : public QFrame {
 public:
  PaneWidget(PaneKey key, QWidget* parent);
  PaneKey Key() const { return key_; }
  // Shows the pane; nothing is repainted when nothing changed.
  void Show(const Pane& pane, const std::array<int32_t, 6>* colours = nullptr);
  const Pane& Shown() const { return pane_; }
  // The text as painted (tabs gone).
  QString PaintedText() const;

  std::function<void(PaneKey)> Pressed;
  std::function<void(bool over)> Held;
  std::function<void()> Released;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PaneKey key_;
  Pane pane_;
  bool hasColours_ = false;
  std::array<int32_t, 6> colours_{};
};

class InfoPanes {
 public:
  // Made with the window's shell; the two docks go into the window.
  // command posts a command as its menu item would.
  InfoPanes(ShellContext& context, QMainWindow& window, std::function<void(CommandId)> command);
  ~InfoPanes();
  InfoPanes(const InfoPanes&) = delete;
  InfoPanes& operator=(const InfoPanes&) = delete;

  // Every pane brought up to the frame shown now; nothing while the
  // window is minimised, only the coordinate labels in batch mode.
  void Refresh();

  StatusPanes& Core() { return core_; }
  PaneWidget* Widget(PaneKey key) const;
  QDockWidget* Side() const { return side_; }
  QDockWidget* Strip() const { return strip_; }

 private:
  PaneWidget* Add(PaneKey key, QWidget* parent);
  void Press(PaneKey key);
  void BuildSide();
  void BuildStrip();

  ShellContext& context_;
  QMainWindow& window_;
  std::function<void(CommandId)> command_;
  StatusPanes core_;
  QDockWidget* side_ = nullptr;
  QDockWidget* strip_ = nullptr;
  std::map<PaneKey, PaneWidget*> widgets_;
  bool firstPaintSeen_ = false;
};

}  // namespace vestan
