// The command menu window: a narrow tool window beside the main window with
// a column of buttons, each sending its key to the view as the view's own
// key handling takes it. It never keeps the keyboard focus. Main thread.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>

#include "shell/core/command_menu_window.h"
#include "shell/core/shell_platform.h"

namespace vestan {

class CommandMenuWidget : public QWidget {
 public:
  // sendKey carries a key out on the view as the main window does its own.
  CommandMenuWidget(const ShellState& shell, QWidget* owner,
                    std::function<void(const ViewKeyPress&)> sendKey);

  QPushButton* Button(size_t index) const { return buttons_[index]; }
  // The texts again (the language is chosen before the window is made).
  void SetTexts(const LocalizedLabels& labels);
  // The close box hides it as command 213 does.
  std::function<void()> Closed;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::array<QPushButton*, kCommandMenuButtonCount> buttons_{};
  std::function<void(const ViewKeyPress&)> sendKey_;
};

}  // namespace vestan
