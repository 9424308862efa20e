#include "shell/qt/main_window.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QOpenGLContext>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "display/view_interaction.h"
#include "foundation/text_encoding.h"
#include "platform/shortcut_file.h"
#include "shell/core/command_dispatcher.h"
#include "shell/core/cutting_run_control.h"
#include "shell/core/document_commands.h"
#include "shell/core/main_window_rules.h"
#include "shell/core/view_mouse.h"
#include "shell/qt/command_menu_widget.h"
#include "shell/qt/info_panes.h"
#include "shell/qt/qt_keys.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/tool_list_widget.h"
#include "shell/qt/view_popup.h"
#include "shell/qt/window_placement.h"

namespace vestan {

namespace {

// The shell's state is mirrored this often: its texts change with every
// command and every tick of the run timer.
constexpr int kMirrorMs = 100;

// The widths of status parts 0 (the progress and its notes) and 1 (the
// progress's percentage).
constexpr int kStatusPart0Width = 90;
constexpr int kStatusPart1Width = 60;

constexpr TimerKey kDeferredRedrawTimer{kMainWindowTimers, kDeferredRedrawTimerId};

// The status font: its height is that of the character cell, as the
// command line and the rule give it.
QFont MakeStatusFont(int32_t commandLineHeight) {
  QFont font = QApplication::font();
  font.setPixelSize(kStatusFontHeight);
  const QFontMetrics metrics(font);
  const int32_t leading = std::max(0, metrics.ascent() + metrics.descent() - kStatusFontHeight);
  const int32_t cell = StatusFontHeight(commandLineHeight, leading);
  font.setPixelSize(std::max(1, cell - leading));
  return font;
}

// A status part whose width the window sets: the bar gives it that width
// while there is room, and narrows it when the window is narrowed.
class StatusPartLabel : public QLabel {
 public:
  explicit StatusPartLabel(QWidget* parent) : QLabel(parent) {}
  void SetWidth(int width) {
    if (width == width_) return;
    width_ = width;
    updateGeometry();
  }
  QSize sizeHint() const override {
    QSize size = QLabel::sizeHint();
    if (width_ >= 0) size.setWidth(width_);
    return size;
  }
  // Its text never widens it: a long one is cut at its edge.
  QSize minimumSizeHint() const override {
    QSize size = QLabel::minimumSizeHint();
    if (width_ >= 0) size.setWidth(std::min(size.width(), width_));
    return size;
  }

 private:
  int width_ = -1;
};

// Parts 2 to 8 of the status bar take an eighth each of the width past
// part 1, part 9 the rest: laid out again, once the bar's own layout has
// placed parts 0 and 1, whenever the bar's size or its parts change.
class StatusPartLayout : public QObject {
 public:
  StatusPartLayout(QStatusBar& bar, const std::array<QLabel*, kStatusBarParts>& parts)
      : QObject(&bar), bar_(bar), parts_(parts) {
    bar.installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize || type == QEvent::LayoutRequest || type == QEvent::Show) &&
        !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        Apply();
      });
    }
    return false;
  }

 private:
  void Apply() {
    if (QLayout* layout = bar_.layout()) layout->activate();
    // The bar spans the client area: its x is the client's.
    const int32_t part1Edge = parts_[1]->geometry().right() + 1;
    const int32_t gap = std::max(parts_[2]->x() - part1Edge, 0);
    const std::array<int32_t, 7> edges = StatusPartEdges(bar_.width(), part1Edge);
    int32_t start = part1Edge;
    for (size_t k = 2; k <= 8; ++k) {
      static_cast<StatusPartLabel*>(parts_[k])->SetWidth(std::max(edges[k - 2] - start - gap, 1));
      start = edges[k - 2];
    }
  }

  QStatusBar& bar_;
  const std::array<QLabel*, kStatusBarParts>& parts_;
  bool pending_ = false;
};

// A run's cursor: the view's busy cursor while the run's thread works.
class RunCursor final : public WorkingCursor {
 public:
  RunCursor(ViewWidget& view, BusyCursor& busy) : view_(view), busy_(busy) {}
  void Show() override { view_.SetRunBusy(true); }
  void Restore() override {
    busy_.End();
    view_.SetRunBusy(false);
  }

 private:
  ViewWidget& view_;
  BusyCursor& busy_;
};

// While a started editor's window is looked for, the wait cursor over the
// whole program; the window answers meanwhile.
class EditorSearchCursor final : public WorkingCursor {
 public:
  explicit EditorSearchCursor(ViewWidget& view) : view_(view) {}
  void Show() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
  void Restore() override {
    QApplication::restoreOverrideCursor();
    view_.RestoreCursor();
  }

 private:
  ViewWidget& view_;
};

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

MainWindow::MainWindow(const DisplayListTable& table, TimerTable& timers)
    : timers_(timers), busy_(timers) {
  setWindowTitle("VESTAN9");
  setAcceptDrops(true);
  view_ = new ViewWidget(table, this);
  setCentralWidget(view_);
  BuildStatusBar();
  resize(1024, 768);
  SetUpTimers();
  AddVersionShortcuts();
  ConnectView();
}

// Ten parts: the first holds the main progress bar, the third the file's.
void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  // Part 1 holds the progress's percentage; parts 2 to 8 are as wide as the
  // window makes them, part 9 takes the rest. Parts 0 and 1 keep their
  // widths whatever they show: a long note in part 0 is cut at its edge
  // rather than narrowing the parts after it.
  for (size_t i = 0; i < parts_.size(); ++i) {
    auto* part = new StatusPartLabel(bar);
    parts_[i] = part;
    part->setObjectName(QString("status%1").arg(i));
    part->setFrameShape(QFrame::Panel);
    part->setFrameShadow(QFrame::Sunken);
    part->setIndent(2);
    part->setMinimumWidth(i == 0 ? kStatusPart0Width : i == 1 ? kStatusPart1Width : 40);
    if (i <= 1) part->SetWidth(part->minimumWidth());
    bar->addWidget(part, i == 9 ? 1 : 0);
  }
  new StatusPartLayout(*bar, parts_);
  mainProgress_ = new QProgressBar(parts_[0]);
  fileProgress_ = new QProgressBar(parts_[2]);
  for (QProgressBar* progress : {mainProgress_, fileProgress_}) {
    progress->setRange(0, 1000);
    progress->setTextVisible(false);
    // The bar fills its part, never widens it; its text starts at the
    // left, as the part's own does.
    progress->setMinimumWidth(1);
    progress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    progress->hide();
    auto* layout = new QHBoxLayout(progress->parentWidget());
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(progress);
  }
}

void MainWindow::SetUpTimers() {
  mirror_.setInterval(kMirrorMs);
  connect(&mirror_, &QTimer::timeout, this, [this] { Mirror(); });
  composeTimer_.setSingleShot(true);
  composeTimer_.setTimerType(Qt::PreciseTimer);
  connect(&composeTimer_, &QTimer::timeout, this, [this] {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &request);
  });
}

// Alt+"?" and Alt+"/" open the version box from every window of the
// program.
void MainWindow::AddVersionShortcuts() {
  for (const QKeySequence& keys :
       {QKeySequence(Qt::ALT | Qt::Key_Question), QKeySequence(Qt::ALT | Qt::Key_Slash)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::ApplicationShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { RunCommand(CommandId::kVersion); });
  }
}

// The view's keyboard, its painted lists and its popup menu.
void MainWindow::ConnectView() {
  // The tool list takes the keyboard while the cursor lies inside it.
  view_->KeyboardWindowAt = [this](const QPoint& global) -> QWidget* {
    if (toolList_ == nullptr || !toolList_->isVisible()) return nullptr;
    const QRect frame = toolList_->frameGeometry();
    const bool inside = global.x() > frame.left() && global.x() < frame.right() &&
                        global.y() > frame.top() && global.y() < frame.bottom();
    return inside ? toolList_ : nullptr;
  };
  // A new workpiece's lists are made in the view's paints (a large one a
  // slice at a time): once all are painted, the status bar says they are ready.
  connect(view_, &QOpenGLWidget::frameSwapped, this, [this] {
    if (context_ == nullptr || view_->BuildingLists() || !NoteViewPainted(context_->Shell)) return;
    context_->Services.UpdateTexts();
    Mirror();
  });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowViewPopup(view_->mapToGlobal(at)); });
}

class MainWindow::DestroyedByOthers : public QAbstractNativeEventFilter {
 public:
  explicit DestroyedByOthers(MainWindow& window) : window_(window) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // Only the window's own X window (Qt may make it anew, with a new id),
    // and only while the program has not begun to end.
    if (!window_.testAttribute(Qt::WA_WState_Created) || window_.context_ == nullptr ||
        destroyed->window != static_cast<xcb_window_t>(window_.winId()))
      return false;
    QMetaObject::invokeMethod(
        &window_,
        [window = &window_] {
          if (window->context_ != nullptr) window->context_->Services.CloseRequested();
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  MainWindow& window_;
};

MainWindow::~MainWindow() {
  if (destroyedFilter_)
    QCoreApplication::instance()->removeNativeEventFilter(destroyedFilter_.get());
  busy_.Ended = nullptr;
  timers_.Kill(kDeferredRedrawTimer);
  timers_.Kill(kWheelTimer);
}

void MainWindow::Open(ShellContext& context) {
  context_ = &context;
  if (!destroyedFilter_) {
    destroyedFilter_ = std::make_unique<DestroyedByOthers>(*this);
    QCoreApplication::instance()->installNativeEventFilter(destroyedFilter_.get());
  }
  const WindowRecords& s = context.Window;
  const CommandLineRequest& request = s.CommandLine;
  const bool batch = request.batchMode.load() != 0;
  view_->SetPainter(&context.Painter);
  view_->SetContext(&context);
  BuildMenus();
  // A window without a menu (-N) has its commands from the keys alone.
  menuBar()->setVisible(request.noMenu.load() == 0);
  statusFont_ = MakeStatusFont(request.infoFontHeight.load());
  statusBar()->setFont(statusFont_);
  {
    // Part 1 holds a whole percentage in the status font.
    auto* part = static_cast<StatusPartLabel*>(parts_[1]);
    const int room = QFontMetrics(statusFont_).horizontalAdvance(QStringLiteral("100.0%")) +
                     2 * part->frameWidth() + 2 * part->indent() + 4;
    part->setMinimumWidth(std::max(kStatusPart1Width, room));
    part->SetWidth(part->minimumWidth());
  }
  if (!batch && popup_ == nullptr)
    popup_ = MakeViewPopupMenu(this, [this](CommandId id) { RunCommand(id); });
  // Long work on the main thread shows the busy cursor.
  s.Progress.Pump.SetBusyCursor = [this] { busy_.Show(); };
  busy_.Ended = [this] { view_->RestoreCursor(); };
  view_->SetLongWorkTest([this] { return busy_.Held(); });
  // A run shows the view's busy cursor while its thread works.
  runCursor_ = std::make_unique<RunCursor>(*view_, busy_);
  context.Runs.Cursor = runCursor_.get();
  context.Dispatcher.MouseModeChosen = [this](int32_t mode) { view_->ShowMouseModeCursor(mode); };
  searchCursor_ = std::make_unique<EditorSearchCursor>(*view_);
  context.EditorSearch.Cursor = searchCursor_.get();
  // A pane's command goes as its menu item would, greyed or not.
  panes_ = std::make_unique<InfoPanes>(context, *this, [this](CommandId id) {
    if (QAction* action = ActionOf(id)) {
      action->trigger();
    } else {
      RunCommand(id);
    }
  });
  // The command menu is made once and shown as "VIEW_P" says; the tool
  // list as "VIEW_T" says; neither without a menu or unattended.
  const bool docked = !batch && request.noMenu.load() == 0;
  CommandToggles& toggles = context.Dispatcher.Toggles;
  toggles.CommandMenuShown = docked && s.Defs.Settings.ViewP == 1 ? 1 : 0;
  toggles.ToolDialogShown = docked && s.Defs.Settings.ViewT != 0 ? 1 : 0;
  context.Dispatcher.UpdateChecks();
  if (!batch) {
    commandMenu_ = new CommandMenuWidget(context.Shell, this, [this](const ViewKeyPress& press) {
      CarryOutViewKey(press);
    });
    commandMenu_->Closed = [this] { RunCommand(CommandId::kCommandMenuWindow); };
  }
  Mirror();
  mirror_.start();
  const WindowPlacementPlan plan =
      PlanMainWindowPlacement(s.Defs.Settings, request.windowRectGiven.load() != 0, batch);
  // A window that starts minimised (a batch job's) opens its view, and the
  // view's OpenGL, only once someone restores it.
  if (plan.Show == WindowShow::kMinimised) view_->hide();
  ShowPlacedWindow(*this, plan);
  UpdateWatched();
  SyncToolWindows();
}

void MainWindow::SyncToolWindows() {
  if (context_ == nullptr) return;
  const CommandToggles& toggles = context_->Dispatcher.Toggles;
  const ViewKeyFlags* flags = context_->Services.ViewFlags();
  const bool boxing = flags != nullptr && flags->ZoomBox != 0;
  const bool shown = isVisible() && !isMinimized() && !boxing;
  bool appeared = false;
  const auto showAs = [&](QWidget* w, bool visible) {
    if (w == nullptr || w->isVisible() == visible) return;
    w->setVisible(visible);
    appeared = appeared || visible;
  };
  showAs(commandMenu_, shown && toggles.CommandMenuShown != 0);
  if (toggles.ToolDialogShown != 0 && toolList_ == nullptr &&
      context_->Window.CommandLine.batchMode.load() == 0) {
    toolList_ = new ToolListWidget(*context_, this);
    toolList_->Dock = [this] { DockToolWindows(); };
    toolList_->Closed = [this] { RunCommand(CommandId::kCloseToolList); };
    toolList_->ToolChanged = [this] {
      context_->Services.UpdateTexts();
      Mirror();
      view_->update();
    };
  } else if (toggles.ToolDialogShown == 0 && toolList_ != nullptr) {
    // It may be closing itself: it goes once its event is done.
    toolList_->hide();
    toolList_->deleteLater();
    toolList_ = nullptr;
  }
  showAs(toolList_, shown);
  if (toolList_ != nullptr) toolList_->Refresh();
  if (appeared) DockToolWindows();
}

void MainWindow::DockToolWindows() {
  if (context_ == nullptr) return;
  // Over the view's lower right corner: the panes beside it and below it
  // stay to be seen.
  const QPoint corner = view_->mapToGlobal(QPoint(view_->width(), view_->height()));
  int right = corner.x();
  const auto dock = [&](QWidget* w) {
    if (w == nullptr || !w->isVisible()) return;
    const QSize outer = w->frameGeometry().size();
    w->move(right - outer.width(), corner.y() - outer.height());
    right -= outer.width();
  };
  dock(commandMenu_);
  if (toolList_ != nullptr && toolList_->Core().Enlargement().Enlarged == 0) dock(toolList_);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The docked windows follow the main window unless the resize settings
  // leave them where they are.
  if (context_ != nullptr && context_->Window.Defs.Settings.PanesFollowMove != 0) DockToolWindows();
}

void MainWindow::Detach() {
  mirror_.stop();
  composeTimer_.stop();
  timers_.Kill(kDeferredRedrawTimer);
  timers_.Kill(kWheelTimer);
  deferred_ = DeferredRedraw{};
  busy_.End();
  busy_.Ended = nullptr;
  if (context_ != nullptr) {
    context_->EditorSearch.End();
    context_->EditorSearch.Cursor = nullptr;
    context_->Window.Progress.Pump.SetBusyCursor = nullptr;
    context_->Runs.Cursor = nullptr;
    context_->Dispatcher.MouseModeChosen = nullptr;
  }
  panes_.reset();
  delete toolList_;
  toolList_ = nullptr;
  delete commandMenu_;
  commandMenu_ = nullptr;
  view_->SetContext(nullptr);
  view_->SetPainter(nullptr);
  context_ = nullptr;
  hide();
}

bool MainWindow::SystemCommand(int32_t command) {
  const std::optional<WindowShow> show = WindowShowOfSystemCommand(command);
  if (!show) return false;
  ShowWindowAs(*this, *show);
  return true;
}

void MainWindow::ShowViewPopup(const QPoint& globalAt) {
  if (context_ == nullptr || popup_ == nullptr) return;
  // At the view's top-left corner the note on the control coordinates'
  // origin takes the popup's place.
  const QPoint at = view_->mapFromGlobal(globalAt);
  const double ratio = view_->devicePixelRatioF();
  if (NearBasisCorner({static_cast<int32_t>(at.x() * ratio), static_cast<int32_t>(at.y() * ratio)})) {
    context_->Dispatcher.Dialogs().ShowBasisPoint(globalAt.x(), globalAt.y());
    return;
  }
  popup_->popup(globalAt);
}

void MainWindow::BuildMenus() {
  menuBar()->clear();
  actions_.clear();
  for (const MenuItem& top : context_->Shell.Menu.Bar) {
    QMenu* menu = menuBar()->addMenu(QtText(top.Text));
    for (const MenuItem& item : top.Items) AddItems(menu, item);
  }
}

void MainWindow::AddItems(QMenu* menu, const MenuItem& item) {
  switch (item.Kind) {
    case MenuItemKind::kSeparator:
      menu->addSeparator();
      return;
    case MenuItemKind::kSubmenu: {
      QMenu* sub = menu->addMenu(QtText(item.Text));
      for (const MenuItem& inner : item.Items) AddItems(sub, inner);
      return;
    }
    case MenuItemKind::kCommand: {
      QAction* action = menu->addAction(QtText(item.Text));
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
  if (CommandShowsBusyCursor(id)) busy_.Show();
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
  if (ProgressPartsIdle(context_->Window)) {
    for (int32_t part : {0, 1}) SetStatusPart(part, shell.Status[static_cast<size_t>(part)]);
  }
  if (panes_) panes_->Refresh();
  SyncToolWindows();
}

void MainWindow::SetStatusPart(int32_t part, std::string_view text) {
  if (part < 0 || static_cast<size_t>(part) >= parts_.size()) return;
  QLabel* label = parts_[static_cast<size_t>(part)];
  const QString shown = QtText(StatusTextBody(text)).replace('\t', ' ');
  if (label->text() != shown) label->setText(shown);
  label->setAlignment(StatusTextAlignment(text));
  // A progress bar over the part (0 and 2) covers its label: the bar says
  // the text itself.
  QProgressBar* bar = part == 0 ? mainProgress_ : part == 2 ? fileProgress_ : nullptr;
  if (bar == nullptr) return;
  // Its format turns "%p", "%v" and "%m" into numbers: a zero-width space
  // after each "%" keeps the text as it is.
  QString format = shown;
  format.replace(QStringLiteral("%"), QStringLiteral("%\u200B"));
  if (bar->format() != format) bar->setFormat(format);
  if (bar->isTextVisible() == shown.isEmpty()) bar->setTextVisible(!shown.isEmpty());
}

void MainWindow::SetTitle(std::string_view title) {
  if (title == shownTitle_) return;
  shownTitle_ = std::string(title);
  // The title quotes file names: their control characters are shown escaped.
  const bool english = context_ == nullptr || context_->Window.App.EnglishMode != 0;
  setWindowTitle(QtText(EscapeControlCharacters(title, CodingOfLanguage(english))));
}

void MainWindow::ShowProgress(ProgressBar bar, bool visible) { Progress(bar)->setVisible(visible); }

void MainWindow::SetProgressRange(ProgressBar bar, int32_t maximum) {
  Progress(bar)->setRange(0, std::max(maximum, 1));
}

void MainWindow::SetProgressPosition(ProgressBar bar, int32_t position) {
  QProgressBar* progress = Progress(bar);
  if (!GlDrawing()) {
    progress->setValue(position);
    return;
  }
  // A progress bar repaints at once when its shown value changes: inside a
  // drawing that would compose the window and take the drawing's context,
  // so the bar shows its value at the next paint.
  progress->setUpdatesEnabled(false);
  progress->setValue(position);
  progress->setUpdatesEnabled(true);
}

void MainWindow::BeginOffscreenDrawing() {
  ++offscreenDrawing_;
  // Qt makes its context current again before its next paint or compose.
  if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
}

void MainWindow::EndOffscreenDrawing() { --offscreenDrawing_; }

bool MainWindow::GlDrawing() const { return view_->Drawing() || offscreenDrawing_ > 0; }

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
  if (key == vk::kControl) view_->CtrlDown();
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  if (key >= vk::F(5) && key <= vk::F(9)) {
    if (const CommandId id =
            FunctionKeyCommand(key, FunctionKeyFactsOf(context_->Window.Modules, context_->Shell));
        id != CommandId::kNone)
      RunCommand(id);
    return;
  }
  // The escape key gives up the wait for an editor's window first.
  if ((key == vk::kEscape || key == context_->Window.Defs.Settings.EscapeKey) &&
      context_->EditorSearch.GiveUp()) {
    Mirror();
    return;
  }
  if (context_->Runs.KeyDown(key, shift)) {
    context_->Services.UpdateTexts();
    Mirror();
    return;
  }
  if (ViewKey(key, event->modifiers())) return;
  QMainWindow::keyPressEvent(event);
}

bool MainWindow::ViewKey(int32_t key, Qt::KeyboardModifiers modifiers) {
  ViewKeyPress press{key, (modifiers & Qt::ShiftModifier) != 0,
                     (modifiers & Qt::ControlModifier) != 0, ViewKeySource::kWindow, {}};
  // The cursor counts while it lies in the view (edges included).
  const QPoint at = view_->mapFromGlobal(QCursor::pos());
  if (at.x() >= 0 && at.y() >= 0 && at.x() <= view_->width() && at.y() <= view_->height()) {
    const double ratio = view_->devicePixelRatioF();
    press.Cursor = ClientPoint{static_cast<int32_t>(at.x() * ratio),
                               static_cast<int32_t>(at.y() * ratio)};
  }
  return CarryOutViewKey(press);
}

bool MainWindow::CarryOutViewKey(const ViewKeyPress& press) {
  if (context_ == nullptr) return false;
  const ViewKeyAnswer answer = context_->Services.ViewKey(press);
  if (!answer.Handled) return false;
  if (answer.Window == WindowKey::kZoomBox) {
    view_->StartZoomBox();
    // The docked windows step aside while the box is drawn.
    SyncToolWindows();
  }
  if (answer.Window == WindowKey::kSaveView) SaveViewPng();
  if (answer.Window == WindowKey::kCopyView) CopyViewToClipboard();
  if (answer.Window == WindowKey::kHelp || answer.Window == WindowKey::kEditor ||
      answer.Window == WindowKey::kNewInstance) {
    // An editor key ends the view's turning first.
    if (answer.Window == WindowKey::kEditor) view_->StopAutoRotation();
    context_->Dispatcher.EditorKey(press.Key, press.Ctrl);
    Mirror();
  }
  // A key that redrew puts the view's cursor at rest.
  if (answer.Redraw) view_->RestoreCursor();
  if (answer.Redraw || answer.Command != CommandId::kNone) Mirror();
  return true;
}

namespace {

// ShowViewWindow's commands.
constexpr int32_t kHideCommand = 0;
constexpr int32_t kShowCommand = 5;

// The view as drawn now, 24-bit.
QImage ViewPicture(ViewWidget& view) {
  return view.grabFramebuffer().convertToFormat(QImage::Format_RGB888);
}

}  // namespace

void MainWindow::ShowViewWindow(int32_t command) {
  const Settings& settings = context_->Window.Defs.Settings;
  const std::array<std::pair<int32_t, QWidget*>, 2> panes{
      {{settings.ViewP, commandMenu_}, {settings.ViewT, toolList_}}};
  if (settings.ViewP == 0 && settings.ViewT == 0) return;
  for (size_t i = 0; i < panes.size(); ++i) {
    const auto& [enabled, pane] = panes[i];
    if (enabled == 0 || pane == nullptr) continue;
    if (command == kShowCommand) {
      // Only a pane the capture hid: one the user closed stays closed.
      if (!std::exchange(hiddenForCapture_[i], false)) continue;
      pane->setVisible(true);
      pane->repaint();
    } else if (pane->isVisible()) {
      hiddenForCapture_[i] = true;
      pane->setVisible(false);
    }
  }
  if (command != kShowCommand) view_->repaint();
}

void MainWindow::SaveViewPng() {
  if (!isActiveWindow()) return;
  ShowViewWindow(kHideCommand);
  const QImage picture = ViewPicture(*view_).mirrored();  // rows bottom first
  ShowViewWindow(kShowCommand);
  if (picture.isNull()) return;
  const std::span<const uint8_t> pixels(picture.constBits(),
                                        static_cast<size_t>(picture.sizeInBytes()));
  const std::string written = SaveViewPngFile(context_->Window.Defs.Paths.CurrentFolder, pixels,
                                              static_cast<size_t>(picture.bytesPerLine()),
                                              picture.width(), picture.height());
  // No file could be written: nothing is said.
  if (!written.empty()) context_->Window.Shell.OpenWithDesktop(written);
}

void MainWindow::CopyViewToClipboard() {
  if (!isActiveWindow()) return;
  ShowViewWindow(kHideCommand);
  const QImage picture = ViewPicture(*view_);
  ShowViewWindow(kShowCommand);
  if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
  if (context_ != nullptr) {
    if (const int32_t key = VirtualKeyOfQtKey(event->key()); key != 0) {
      context_->Keys.Release(key);
      if (key == vk::kControl) context_->Services.ViewCtrlReleased();
    }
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

bool MainWindow::event(QEvent* event) {
  // Qt asks for no other compose until this one is done: a held one is
  // asked for again by its timer, and whatever changed meanwhile shows.
  if (event->type() == QEvent::UpdateRequest && HoldCompose()) return true;
  return QMainWindow::event(event);
}

bool MainWindow::HoldCompose() {
  // A stop, the run's end and any time without a run compose at once.
  if (context_ != nullptr && context_->Runs.ThreadWorking() && lastCompose_.isValid()) {
    const QScreen* shown = screen();
    const double hertz = shown != nullptr && shown->refreshRate() >= 1.0 ? shown->refreshRate() : 60.0;
    const qint64 left = static_cast<qint64>(1e9 / hertz) - lastCompose_.nsecsElapsed();
    if (left > 0) {
      if (!composeTimer_.isActive())
        composeTimer_.start(static_cast<int>((left + 999'999) / 1'000'000));
      return true;
    }
  }
  composeTimer_.stop();
  lastCompose_.start();
  return false;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (context_ != nullptr && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (context_ == nullptr || !event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  DropFacts facts;
  facts.CtrlHeld = (event->modifiers() & Qt::ControlModifier) != 0;
  facts.RunActive = context_->Runs.RunBusy() || context_->Runs.ThreadWorking();
  // A drop during a run is refused; the workpiece is the run's then.
  facts.WorkPresent = !facts.RunActive && context_->Window.Work->WorkPresent != 0;
  // A load module's files are models too.
  facts.UserModelExtensions = LoadModuleEndings(context_->Window.Modules);
  const DropPlan plan = ClassifyDroppedFiles(files, facts, [](std::string& path) {
    return ResolveShortcut(path);
  });
  CarryOutDrop(
      plan, context_->Drop, context_->Shell, context_->Dispatcher,
      [this](const std::string& path) { return context_->Services.RunDroppedMacro(path); });
  context_->Services.UpdateTexts();
  Mirror();
  view_->update();
}

void MainWindow::wheelEvent(QWheelEvent* event) {
  if (context_ == nullptr) {
    QMainWindow::wheelEvent(event);
    return;
  }
  const int16_t steps =
      WheelZoomSteps(event->angleDelta().y(), context_->Window.Defs.Settings.WheelZoomReverse != 0);
  if (steps == 0) {
    event->ignore();
    return;
  }
  event->accept();
  view_->Wheel(steps);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (context_ != nullptr && context_->Window.Defs.Settings.PanesFollowResize != 0)
    DockToolWindows();
  if (context_ == nullptr || isMinimized() || event->size() == event->oldSize()) return;
  if (context_->Window.CommandLine.batchMode.load() != 0) return;
  // The window's first size, as it is shown: its first paint draws the view
  // in full at that size, and a deferred redraw would draw it again.
  if (!event->oldSize().isValid()) return;
  if (deferred_.SizeChanged(timers_.TimeSource().NowMs()))
    timers_.Set(kDeferredRedrawTimer, kDeferredRedrawTickMs, [this] { DeferredRedrawTick(); });
}

void MainWindow::DeferredRedrawTick() {
  if (!deferred_.Tick(timers_.TimeSource().NowMs())) return;
  busy_.Show();
  timers_.Kill(kDeferredRedrawTimer);
  view_->View().Camera.RedrawRequested = 1;
  if (context_ != nullptr) context_->Services.UpdateTexts();
  Mirror();
  view_->update();
}

void MainWindow::UpdateWatched() {
  if (context_ == nullptr) return;
  const bool minimised = isMinimized() || !isVisible();
  // While minimised nothing is drawn, and the run does not wait for frames.
  context_->Shell.Run.DisplaySuspended = minimised ? 1 : 0;
  context_->Services.WatchersChanged();
  // The view skipped its paints while minimised, or was never opened.
  if (!minimised && view_ != nullptr) {
    if (view_->isHidden()) view_->show();
    view_->update();
  }
}

}  // namespace vestan
