// The tool list window: a small tool window beside the main window showing
// the magazine panel and the spindle tool's figure, its turn arrows and the
// "1-st", "Editor" and "Change" buttons. What it does is the shell core's
// ToolListWindow; it paints the panel into a picture of its own, which it
// shows as it stands while a run goes. Main thread.
#pragma once

#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "shell/core/shell_platform.h"
#include "shell/core/tool_list_window.h"

namespace vestan {

class ToolListWidget : public QWidget {
 public:
  // The client size as the window opens: this height, and this width or
  // wider, as far as the parameter lines need to stand left of the
  // magazine.
  static constexpr int kClientWidth = 550;
  static constexpr int kClientHeight = 150;

  ToolListWidget(ShellContext& context, QWidget* owner);
  ~ToolListWidget() override;

  ToolListWindow& Core() { return *core_; }
  QPushButton* Button(ToolListButton button) const { return buttons_[button]; }
  // The panel as painted last.
  const QImage& Picture() const { return picture_; }

  // Brought up to the session: after a run, or when what it shows changed
  // (the tool in the spindle, the tool table, the language).
  void Refresh();
  // The whole panel painted again (unless a run goes).
  void Repaint() { Draw(kRedrawBoth); }
  // A double click on the caption; the window manager's maximise does the
  // same.
  void ToggleEnlarged();
  // Where it returns when it leaves the enlarged mode (the main window's
  // docked place).
  std::function<void()> Dock;
  // The close box: the window goes and its setting is cleared.
  std::function<void()> Closed;
  // A manual tool change, or another tool table: the main window's texts
  // and its view follow.
  std::function<void()> ToolChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Draw(int32_t mode);
  void Layout();
  // The buttons' font: the panel's, or smaller where their texts need it.
  void FitButtonTexts();
  bool RunGoing() const;
  // What the panel shows, as a text to compare.
  std::string WhatItShows() const;

  ShellContext& context_;
  std::unique_ptr<ToolListWindow> core_;
  std::array<QPushButton*, 3> buttons_{};
  QImage picture_;
  QFont normalFont_;
  QFont enlargedFont_;
  // What the panel showed when it was painted last.
  std::string shown_;
  bool runSeen_ = false;
};

}  // namespace vestan
