/*
 * Shows the core ToolListWindow in a Qt tool window. The constructor hands the core three
 * callbacks: Redraw leads to Draw, ToolChanged is passed on, and ViewBusy reads the view's flags
 * and wheel timer. It also makes the three push buttons. Layout sizes the core to the widget,
 * places the buttons, makes a new picture and paints it whole. Draw paints the panel into that
 * picture through PaintToolPanel and records WhatItShows in shown_. paintEvent only copies the
 * picture to the screen. Refresh uses runSeen_ and shown_ so that it repaints only after a run or
 * when the shown facts changed.
 */
#include "shell/qt/tool_list_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "nc/nc_modal_operations.h"
#include "shell/core/cutting_run_control.h"
#include "shell/core/desktop_rules.h"
#include "shell/core/view_mouse.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/tool_panel_painter.h"

namespace vestan {

namespace {

// The panel's font: the small dialog font.
constexpr int kPanelFontPixels = 12;

}  // namespace

ToolListWidget::ToolListWidget(ShellContext& context, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      context_(context),
      core_(std::make_unique<ToolListWindow>(context.ToolList, context.Dispatcher, context.Runs,
                                             context.Queue.Timers())) {
  setObjectName("toolList");
  setWindowTitle(QtText(ToolListTitle(context.Window.App.EnglishMode)));
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  normalFont_ = QApplication::font();
  normalFont_.setPixelSize(kPanelFontPixels);
  setFont(normalFont_);
  // The core's repaint requests go through Draw, so they get the same batch and run checks as the
  // widget's own repaints.
  core_->Redraw = [this](int32_t mode) { Draw(mode); };
  core_->ToolChanged = [this] {
    if (ToolChanged) ToolChanged();
  };
  // The wheel stays the view's while it is dragged or its wheel burst runs.
  core_->ViewBusy = [&context] {
    // With no view flags, only the wheel timer decides whether the view is busy.
    const ViewKeyFlags* flags = context.Services.ViewFlags();
    return (flags != nullptr && flags->DragActive != 0) || context.Queue.Timers().IsSet(kWheelTimer);
  };
  const int32_t english = context.Window.App.EnglishMode;
  // Each button is stored at its enum's index in buttons_, and Layout pairs buttons_[b] with the
  // layout's Buttons[b] by that same index.
  for (ToolListButton b : {kFirstToolButton, kEditorButton, kChangeButton}) {
    auto* push = new QPushButton(QtText(ToolListButtonText(b, english)), this);
    push->setObjectName(QString("toolButton%1").arg(static_cast<int>(b)));
    push->setFocusPolicy(Qt::NoFocus);
    connect(push, &QPushButton::clicked, this, [this, b] {
      core_->PressButton(b);
      // Another tool table may have been read: the title and the view follow.
      if (b == kChangeButton && ToolChanged) ToolChanged();
    });
    buttons_[static_cast<size_t>(b)] = push;
  }
  // The fixed size must be set before FitButtonTexts, because that method computes a layout from
  // width() and height().
  setFixedSize(ToolListClientWidth(kClientWidth, kClientHeight), kClientHeight);
  FitButtonTexts();
  Layout();
}

void ToolListWidget::FitButtonTexts() {
  // The buttons are as wide as the arrows: where the panel's font makes the
  // widest text too wide for them, theirs is a size or two smaller.
  constexpr int kSmallestPixels = 8;
  // The Change button's width is used as the room for every button's text.
  const int room = ComputeToolListLayout(width(), height()).Buttons[kChangeButton].Width();
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, buttons_[0]);
  QFont font = normalFont_;
  // The loop tries 12 px down to 8 px and stops at the first size that fits. For example, with
  // frame 2 and room 60, a size fits once its widest text is at most 52 px. If no size fits, the
  // loop ends with the font at 8 px.
  for (int pixels = kPanelFontPixels; pixels >= kSmallestPixels; --pixels) {
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (QPushButton* push : buttons_)
      widest = std::max(widest, metrics.horizontalAdvance(push->text()));
    if (widest + 2 * (frame + 2) <= room) break;
  }
  for (QPushButton* push : buttons_) push->setFont(font);
}

ToolListWidget::~ToolListWidget() = default;

bool ToolListWidget::RunGoing() const { return core_->RunGoing(); }

void ToolListWidget::Layout() {
  // The core is resized first so that Layout() below returns rectangles for the current size.
  core_->Resize(width(), height());
  const ToolListLayout& l = core_->Layout();
  for (size_t b = 0; b < buttons_.size(); ++b) {
    const ToolListRect& r = l.Buttons[b];
    buttons_[b]->setGeometry(r.Left, r.Top, r.Width(), r.Height());
  }
  // The picture is remade at the widget's size. shown_ is cleared so that the kRedrawBoth draw,
  // which fills the whole face, sets it again.
  picture_ = QImage(size(), QImage::Format_RGB32);
  shown_.clear();
  Draw(kRedrawBoth);
}

void ToolListWidget::Draw(int32_t mode) {
  // In batch mode nothing is painted at all.
  if (core_->Port().Window.CommandLine.batchMode.load() != 0) return;
  // During a run the picture stands as it was; the run's end paints it.
  if (RunGoing()) return;
  QPainter painter(&picture_);
  painter.setFont(core_->Enlargement().Enlarged != 0 ? enlargedFont_ : normalFont_);
  const std::string title = PaintToolPanel(painter, palette(), *core_, mode, context_.Shell.Labels);
  painter.end();
  // An empty title leaves the window's current title in place.
  if (!title.empty()) setWindowTitle(QtText(title));
  // The record is taken after painting, so Refresh can skip a repaint when nothing it compares has
  // changed.
  shown_ = WhatItShows();
  update();
}

std::string ToolListWidget::WhatItShows() const {
  const ToolListPort& s = core_->Port();
  // The fields are joined with spaces: spindle tool, ready tool, magazine size, view mode, plugin
  // tool, language, tool table path and the file's time. For example, spindle 3, ready 4 and size
  // 20 give "3 4 20 …". Because the file time is included, reading the table again counts as a
  // change.
  return std::to_string(s.Steps.SpindleTool()) + ' ' + std::to_string(core_->ReadyTool()) + ' ' +
         std::to_string(core_->MagazineSize()) + ' ' + std::to_string(s.ToolList.ViewMode) + ' ' +
         std::to_string(s.Plugins.ToolFromPlugin) + ' ' + std::to_string(s.Window.App.EnglishMode) +
         ' ' + s.Window.Defs.Paths.ToolTable + ' ' +
         std::to_string(s.Window.Defs.ToolFiles.ToolTable.Time.time_since_epoch().count());
}

// There are three cases. While a run goes, the method only notes it. On the first call after the
// run, it lets the core's RunEnded take over. Otherwise it calls NoteIdle and redraws only when
// the shown facts differ.
void ToolListWidget::Refresh() {
  if (RunGoing()) {
    runSeen_ = true;
    return;
  }
  if (runSeen_) {
    runSeen_ = false;
    core_->RunEnded();
    return;
  }
  core_->NoteIdle();
  if (WhatItShows() != shown_) Draw(kRedrawBoth);
}

void ToolListWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void ToolListWidget::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to QWidget's handling.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  core_->MouseDown(at.x(), at.y());
  // The main window's texts follow a click on the panel.
  context_.Services.UpdateTexts();
}

void ToolListWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  core_->MouseUp();
}

void ToolListWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  core_->MouseMove(at.x(), at.y());
}

void ToolListWidget::wheelEvent(QWheelEvent* event) {
  // A wheel the core does not use is ignored, so Qt passes it on to the parent.
  if (core_->Wheel(event->angleDelta().y())) {
    event->accept();
    return;
  }
  event->ignore();
}

void ToolListWidget::closeEvent(QCloseEvent* event) {
  // Qt is not allowed to close the window itself; the Closed callback decides what happens.
  event->ignore();
  if (Closed) Closed();
}

void ToolListWidget::changeEvent(QEvent* event) {
  // A window manager's maximise (its caption's double click) enlarges the
  // window as the program's own way does.
  if (event->type() == QEvent::WindowStateChange && isMaximized()) {
    // The maximised state is cleared first, so the size comes from ToggleEnlarged's own
    // setFixedSize and not from the window manager.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    ToggleEnlarged();
  }
  QWidget::changeEvent(event);
}

bool ToolListWidget::event(QEvent* event) {
  // A double click on the caption is consumed here and enlarges the window.
  if (event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
    ToggleEnlarged();
    return true;
  }
  // The cursor coming in gives the window the keyboard.
  if (event->type() == QEvent::Enter) {
    if (!isActiveWindow()) activateWindow();
    setFocus(Qt::MouseFocusReason);
  }
  return QWidget::event(event);
}

void ToolListWidget::ToggleEnlarged() {
  // If the core refuses the toggle, nothing changes.
  if (!core_->ToggleEnlarged()) return;
  ToolListEnlargement& e = core_->Enlargement();
  // Enlarged is 0 after the toggle when the window is leaving the enlarged mode. The saved normal
  // size comes back and the window docks.
  if (e.Enlarged == 0) {
    setFixedSize(e.NormalWidth, e.NormalHeight);
    Layout();
    if (Dock) Dock();
    return;
  }
  // The normal size is saved before enlarging, so leaving the enlarged mode can restore it.
  e.NormalWidth = width();
  e.NormalHeight = height();
  const QRect frame = frameGeometry();
  const QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  // With no screen at all, the desk is taken as starting at 0 and as twice the frame's width.
  const QRect desk = monitor != nullptr ? monitor->geometry() : QRect(0, 0, 2 * frame.width(), 0);
  // These are the frame decorations' width and height, found from the outer and inner sizes.
  const int frameWidth = frame.width() - width();
  const int frameHeight = frame.height() - height();
  const EnlargedPlace place = PlanEnlargedWindow(frame.left(), frame.width(), height(), frameHeight,
                                                 desk.left(), desk.width());
  e.Scale = place.Scale;
  e.FigureSize = place.FigureSize;
  e.LabelSize = place.LabelSize;
  const int32_t infoHeight = core_->Port().Window.CommandLine.infoFontHeight.load();
  const int32_t base = infoHeight > 0 ? infoHeight : kStatusFontHeight;
  enlargedFont_ = normalFont_;
  // The size is base times scale, rounded, minus 1, and at least 1. For example, base 14 with
  // scale 2.0 gives 28.5, which becomes 28 and then 27 px.
  enlargedFont_.setPixelSize(std::max(1, static_cast<int>(base * place.Scale + 0.5) - 1));
  // The bottom stays where it was docked, just above the main window's
  // status bar.
  const int bottom = frame.bottom();
  setFixedSize(place.Width - frameWidth, place.Height - frameHeight);
  // The frame's bottom row stays put, because the new top plus place.Height minus 1 equals the old
  // bottom.
  move(place.Left, bottom + 1 - place.Height);
  Layout();
  // The cursor is placed in the window, centred across and 10 px below the top of its client area.
  QCursor::setPos(mapToGlobal(QPoint(width() / 2, 10)));
}

}  // namespace vestan
