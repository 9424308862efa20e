/*
 * Builds the command menu as a tool window that never takes focus. It holds a column of
 * fixed-height buttons, with optional separator lines, one per entry of the command table. A click
 * sends that command's key press to the view through sendKey. SetTexts relabels the buttons from
 * the current labels. Closing the window is turned into the Closed callback.
 */
#include "shell/qt/command_menu_widget.h"

#include <QCloseEvent>
#include <QFrame>
#include <QVBoxLayout>

#include "shell/qt/qt_text.h"

namespace vestan {

namespace {

// A button's height: twelve dialog units of the small font.
constexpr int kButtonHeight = 20;

}  // namespace

CommandMenuWidget::CommandMenuWidget(const ShellState& shell, QWidget* owner,
                                     std::function<void(const ViewKeyPress&)> sendKey)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowDoesNotAcceptFocus),
      sendKey_(std::move(sendKey)) {
  setObjectName("commandMenu");
  // The focus stays with the main window, which takes the keys.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  const auto& table = CommandMenuButtons();
  // The table may not hold more entries than buttons_ can store, since each button is stored by
  // its table index.
  for (size_t i = 0; i < table.size(); ++i) {
    const CommandMenuButton button = table[i];
    if (button.LineAbove) {
      auto* line = new QFrame(this);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      column->addWidget(line);
    }
    auto* push = new QPushButton(this);
    push->setObjectName(QString("command%1").arg(button.Id));
    push->setFocusPolicy(Qt::NoFocus);
    push->setFixedHeight(kButtonHeight);
    // Each lambda keeps its own copy of the table entry, so every button sends its own key.
    connect(push, &QPushButton::clicked, this, [this, button] {
      if (sendKey_) sendKey_(CommandMenuKeyPress(button));
    });
    column->addWidget(push);
    buttons_[i] = push;
  }
  SetTexts(shell.Labels);
  // Sizing comes after the texts are set, so the fixed size fits the labels; later relabelling
  // does not resize it.
  setFixedSize(sizeHint());
}

void CommandMenuWidget::SetTexts(const LocalizedLabels& labels) {
  setWindowTitle(QtText(CommandMenuTitle(labels)));
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setText(QtText(CommandMenuButtonText(labels, i)));
}

void CommandMenuWidget::closeEvent(QCloseEvent* event) {
  // Ignoring the close keeps the widget alive; hiding it is left to whatever Closed is wired to.
  event->ignore();
  if (Closed) Closed();
}

}  // namespace vestan
