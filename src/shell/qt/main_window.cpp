#include "shell/qt/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "shell/core/command_dispatcher.h"
#include "shell/core/main_window_rules.h"
#include "shell/core/run_control.h"
#include "shell/qt/qt_keys.h"
#include "shell/qt/status_panes.h"

namespace vestan {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The shell's state is mirrored this often: its texts change with every
// command and every tick of the run timer.
constexpr int kMirrorMs = 100;

}  // namespace

Qt::Alignment StatusTextAlignment(std::string_view text) {
  if (text.starts_with("\t\t")) return Qt::AlignRight | Qt::AlignVCenter;
  if (text.starts_with("\t")) return Qt::AlignHCenter | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

std::string_view StatusTextBody(std::string_view text) {
  const size_t tabs = std::min<size_t>(text.find_first_not_of('\t'), 2);
  text.remove_prefix(std::min(tabs, text.size()));
  // A tab inside separates right-aligned parts; shown as a space.
  return text;
}

MainWindow::MainWindow(const DisplayListTable& table) {
  setWindowTitle("VESTAN9");
  setAcceptDrops(true);
  view_ = new ViewWidget(table, this);
  setCentralWidget(view_);

  // Ten parts: the first holds the main progress bar, the third the file's.
  QStatusBar* bar = statusBar();
  for (size_t i = 0; i < parts_.size(); ++i) {
    parts_[i] = new QLabel(bar);
    parts_[i]->setObjectName(QString("status%1").arg(i));
    parts_[i]->setFrameShape(QFrame::Panel);
    parts_[i]->setFrameShadow(QFrame::Sunken);
    parts_[i]->setMinimumWidth(i < 2 ? 90 : 40);
    bar->addWidget(parts_[i], i < 2 ? 0 : 1);
  }
  mainProgress_ = new QProgressBar(parts_[0]);
  fileProgress_ = new QProgressBar(parts_[2]);
  for (QProgressBar* progress : {mainProgress_, fileProgress_}) {
    progress->setRange(0, 1000);
    progress->setTextVisible(false);
    progress->hide();
    auto* layout = new QHBoxLayout(progress->parentWidget());
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(progress);
  }
  resize(1024, 768);
  mirror_.setInterval(kMirrorMs);
  connect(&mirror_, &QTimer::timeout, this, [this] { Mirror(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::Open(ShellContext& context) {
  context_ = &context;
  view_->SetServices(&context.Services);
  BuildMenus();
  // A pane's command goes as its menu item would, greyed or not.
  panes_ = std::make_unique<InfoPanes>(context, *this, [this](CommandId id) {
    if (QAction* action = ActionOf(id)) {
      action->trigger();
    } else {
      RunCommand(id);
    }
  });
  Mirror();
  mirror_.start();
  if (context.S.CommandLine.batchMode.load() != 0)
    showMinimized();
  else
    show();
  UpdateWatched();
}

void MainWindow::Detach() {
  mirror_.stop();
  panes_.reset();
  view_->SetServices(nullptr);
  context_ = nullptr;
  hide();
}

void MainWindow::BuildMenus() {
  menuBar()->clear();
  actions_.clear();
  for (const MenuItem& top : context_->Shell.Menu.Bar) {
    QMenu* menu = menuBar()->addMenu(Text(top.Text));
    for (const MenuItem& item : top.Items) AddItems(menu, item);
  }
}

void MainWindow::AddItems(QMenu* menu, const MenuItem& item) {
  switch (item.Kind) {
    case MenuItemKind::kSeparator:
      menu->addSeparator();
      return;
    case MenuItemKind::kSubmenu: {
      QMenu* sub = menu->addMenu(Text(item.Text));
      for (const MenuItem& inner : item.Items) AddItems(sub, inner);
      return;
    }
    case MenuItemKind::kCommand: {
      QAction* action = menu->addAction(Text(item.Text));
      const CommandId id = item.Id;
      connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
      actions_[id] = action;
      return;
    }
  }
}

QAction* MainWindow::ActionOf(CommandId id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QProgressBar* MainWindow::Progress(ProgressBar bar) const {
  return bar == ProgressBar::kMain ? mainProgress_ : fileProgress_;
}

void MainWindow::RunCommand(CommandId id) {
  if (context_ == nullptr) return;
  context_->Dispatcher.Execute(id, 0);
  context_->Services.UpdateTexts();
  Mirror();
  view_->update();
}

void MainWindow::Mirror() {
  if (context_ == nullptr) return;
  const ShellState& shell = context_->Shell;
  // Greyed and ticked as the menu model says; a submenu whose items are all
  // greyed stays open to see.
  const std::function<void(const MenuItem&)> mirrorItem = [&](const MenuItem& item) {
    if (item.Kind == MenuItemKind::kSubmenu) {
      for (const MenuItem& inner : item.Items) mirrorItem(inner);
      return;
    }
    if (item.Kind != MenuItemKind::kCommand) return;
    if (QAction* action = ActionOf(item.Id)) {
      if (action->isEnabled() != item.Enabled) action->setEnabled(item.Enabled);
      if (action->isCheckable() != item.Checked && item.Checked) action->setCheckable(true);
      if (action->isCheckable() && action->isChecked() != item.Checked)
        action->setChecked(item.Checked);
    }
  };
  for (const MenuItem& top : shell.Menu.Bar) mirrorItem(top);
  SetTitle(shell.Title);
  for (size_t i = 2; i < parts_.size(); ++i) SetStatusPart(static_cast<int32_t>(i), shell.Status[i]);
  // The progress's parts, once no run or progress speaks there.
  if (ProgressPartsIdle(context_->S)) {
    for (int32_t part : {0, 1}) SetStatusPart(part, shell.Status[static_cast<size_t>(part)]);
  }
  if (panes_) panes_->Refresh();
}

void MainWindow::SetStatusPart(int32_t part, std::string_view text) {
  if (part < 0 || static_cast<size_t>(part) >= parts_.size()) return;
  QLabel* label = parts_[static_cast<size_t>(part)];
  const QString shown = Text(StatusTextBody(text)).replace('\t', ' ');
  if (label->text() != shown) label->setText(shown);
  label->setAlignment(StatusTextAlignment(text));
}

void MainWindow::SetTitle(std::string_view title) {
  if (title == shownTitle_) return;
  shownTitle_ = std::string(title);
  setWindowTitle(Text(title));
}

void MainWindow::ShowProgress(ProgressBar bar, bool visible) { Progress(bar)->setVisible(visible); }

void MainWindow::SetProgressRange(ProgressBar bar, int32_t maximum) {
  Progress(bar)->setRange(0, std::max(maximum, 1));
}

void MainWindow::SetProgressPosition(ProgressBar bar, int32_t position) {
  Progress(bar)->setValue(position);
}

void MainWindow::Redraw() {
  Mirror();
  view_->update();
}

void MainWindow::ShellUpdate(vestan::ShellUpdate) {
  // The menu's checks were brought up to date by whoever asked (the
  // dispatcher's UpdateChecks, which asks this on the main thread at once:
  // updating them here again called itself without end).
  Mirror();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program ends as the exit command ends it; the window goes with the
  // shut-down.
  event->ignore();
  if (context_ != nullptr) context_->Services.CloseRequested();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  const int32_t key = VirtualKeyOfQtKey(event->key());
  if (context_ == nullptr || key == 0) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  context_->Keys.Press(key);
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  if (key >= vk::F(5) && key <= vk::F(9)) {
    FunctionKeyFacts facts;
    facts.NcSelected = context_->Shell.NcSelected != 0;
    if (const CommandId id = FunctionKeyCommand(key, facts); id != CommandId::kNone) RunCommand(id);
    return;
  }
  if (context_->Runs.KeyDown(key, shift)) {
    context_->Services.UpdateTexts();
    Mirror();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
  if (context_ != nullptr) {
    if (const int32_t key = VirtualKeyOfQtKey(event->key()); key != 0) context_->Keys.Release(key);
  }
  QMainWindow::keyReleaseEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) UpdateWatched();
  if (event->type() == QEvent::ActivationChange && context_ != nullptr) {
    context_->Shell.Run.Foreground = isActiveWindow() ? 1 : 0;
    if (isActiveWindow()) context_->Services.Activated();
    else context_->Keys.ReleaseAll();
  }
  QMainWindow::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  UpdateWatched();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  UpdateWatched();
}

bool MainWindow::event(QEvent* event) { return QMainWindow::event(event); }

void MainWindow::UpdateWatched() {
  if (context_ == nullptr) return;
  const bool minimised = isMinimized() || !isVisible();
  // While minimised nothing is drawn, and the run does not wait for frames.
  context_->Shell.Run.DisplaySuspended = minimised ? 1 : 0;
  context_->Services.WatchersChanged();
}

}  // namespace vestan
