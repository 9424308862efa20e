/*
 * Builds the main window's pane widgets into two docks, a grid panel on the right and a strip
 * along the bottom, and registers each widget in a map by its PaneKey. Refresh asks the
 * StatusPanes core for a board built from the frame now shown, then hands each widget its pane.
 * PaneWidget::Show skips panes that are unchanged, so only changed panes repaint. A press, hold or
 * release goes from the widget's callbacks to the core, and a press that yields a command is
 * passed to the command function given at construction. The side panel reports its first paint,
 * and the core's Painted then runs once, queued after that paint.
 */
#include "shell/qt/info_panes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "shell/core/command_dispatcher.h"
#include "shell/qt/main_window.h"
#include "shell/qt/qt_text.h"

namespace vestan {

namespace {

using enum PaneKind;

// Sunken is the fallback: kSunken, and any value outside the listed cases, ends here.
QFrame::Shadow ShadowOf(PaneLook look) {
  switch (look) {
    case PaneLook::kRaised: return QFrame::Raised;
    case PaneLook::kFlat: return QFrame::Plain;
    case PaneLook::kSunken: break;
  }
  return QFrame::Sunken;
}

// Reads three entries starting at first (paintEvent uses 0 for the text colour and 3 for the
// background) and clamps each to 0..255, so 300 becomes 255 and -4 becomes 0.
QColor Rgb(const std::array<int32_t, 6>& colours, size_t first) {
  return QColor(std::clamp(colours[first], 0, 255), std::clamp(colours[first + 1], 0, 255),
                std::clamp(colours[first + 2], 0, 255));
}

// The panel beside the view; says when it is painted.
class SidePanel : public QWidget {
 public:
  SidePanel(QWidget* parent, std::function<void()> painted)
      : QWidget(parent), painted_(std::move(painted)) {}

 protected:
  // The callback runs after the base paint and only when one was given.
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (painted_) painted_();
  }

 private:
  std::function<void()> painted_;
};

// The panel's width: two label and value pairs of a coordinate each.
constexpr int kSideWidth = 340;
// The text's inset on the left and right; it is also added above and below to give the minimum
// height.
constexpr int kPaneMargin = 3;

}  // namespace

// --- One pane ---------------------------------------------------------------

PaneWidget::PaneWidget(PaneKey key, QWidget* parent) : QFrame(parent), key_(key) {
  setFrameShape(QFrame::Panel);
  // This is only the starting shadow; Show sets the real one from the pane's look.
  setFrameShadow(QFrame::Sunken);
  setLineWidth(1);
  // For example, a 16-pixel font gives a minimum of 22 pixels, and the fixed vertical policy holds
  // the pane at that height.
  setMinimumHeight(fontMetrics().height() + 2 * kPaneMargin);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PaneWidget::Show(const Pane& pane, const std::array<int32_t, 6>* colours) {
  const bool coloured = colours != nullptr;
  // The stored colours are compared only when both the old and new panes are coloured, so a change
  // of colours alone still repaints.
  if (pane == pane_ && coloured == hasColours_ && (!coloured || *colours == colours_)) return;
  pane_ = pane;
  hasColours_ = coloured;
  if (coloured) colours_ = *colours;
  setFrameShadow(ShadowOf(pane.Look));
  setVisible(pane.Shown);
  update();
}

// StatusTextBody drops up to two leading tabs; any later tabs become spaces, and the ends are
// trimmed.
QString PaneWidget::PaintedText() const {
  QString text = QtText(StatusTextBody(pane_.Text));
  text.replace('\t', ' ');
  return text.trimmed();
}

void PaneWidget::paintEvent(QPaintEvent* event) {
  // The background is filled and that painter ended before QFrame paints its frame, because a
  // widget takes only one active painter at a time; the text is drawn last, on top.
  QPainter painter(this);
  if (hasColours_) painter.fillRect(rect(), Rgb(colours_, 3));
  painter.end();
  QFrame::paintEvent(event);
  QPainter text(this);
  QColor colour = palette().color(QPalette::WindowText);
  if (hasColours_) colour = Rgb(colours_, 0);
  // Yellow and red override both the palette colour and the controller's text colour.
  if (pane_.Colour == PaneColour::kYellow) colour = QColor(190, 150, 0);
  if (pane_.Colour == PaneColour::kRed) colour = QColor(210, 0, 0);
  text.setPen(colour);
  const QRect area = contentsRect().adjusted(kPaneMargin, 0, -kPaneMargin, 0);
  // Text too wide for the inset area is cut at the right with an ellipsis.
  const QString shown = fontMetrics().elidedText(PaintedText(), Qt::ElideRight, area.width());
  // Two leading tabs align the text right, one centres it, and none aligns it left.
  text.drawText(area, static_cast<int>(StatusTextAlignment(pane_.Text)), shown);
}

void PaneWidget::mousePressEvent(QMouseEvent* event) {
  // Only a left press with a handler set is consumed; everything else goes to QFrame.
  if (event->button() == Qt::LeftButton && Pressed) {
    Pressed(key_);
    return;
  }
  QFrame::mousePressEvent(event);
}

void PaneWidget::mouseMoveEvent(QMouseEvent* event) {
  // The pressed pane keeps the mouse while the button is held.
  if ((event->buttons() & Qt::LeftButton) != 0 && Held) Held(rect().contains(event->pos()));
  QFrame::mouseMoveEvent(event);
}

void PaneWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && Released) {
    Released();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

// --- The panes --------------------------------------------------------------

InfoPanes::InfoPanes(ShellContext& context, QMainWindow& window,
                     std::function<void(CommandId)> command)
    : context_(context),
      window_(window),
      command_(std::move(command)),
      core_(context.Panes, context.Shell, context.Runs, context.Queue) {
  // The widgets must all be registered before Refresh walks the map.
  BuildSide();
  BuildStrip();
  Refresh();
}

InfoPanes::~InfoPanes() {
  // Each dock is taken out of the window before it is deleted, and its pane widgets go with it as
  // children.
  for (QDockWidget* dock : {side_, strip_}) {
    window_.removeDockWidget(dock);
    delete dock;
  }
}

PaneWidget* InfoPanes::Add(PaneKey key, QWidget* parent) {
  auto* pane = new PaneWidget(key, parent);
  // For example, kind 3 with index 1 is named "pane3_1".
  pane->setObjectName(QString("pane%1_%2").arg(static_cast<int>(key.Kind)).arg(key.Index));
  pane->Pressed = [this](PaneKey pressed) { Press(pressed); };
  pane->Held = [this](bool over) { core_.HoldOver(over); };
  pane->Released = [this] {
    core_.Release();
    Refresh();
  };
  // Adding the same key again replaces the map entry, so only the last widget added under a key is
  // refreshed.
  widgets_[key] = pane;
  return pane;
}

PaneWidget* InfoPanes::Widget(PaneKey key) const {
  const auto it = widgets_.find(key);
  return it == widgets_.end() ? nullptr : it->second;
}

void InfoPanes::Press(PaneKey key) {
  const PaneAction action = core_.Press(key);
  // Only a kCommand action posts a command, but any press updates the texts and refreshes the
  // panes.
  if (action.Kind == PaneActionKind::kCommand) command_(action.Command);
  context_.Services.UpdateTexts();
  Refresh();
}

// Beside the view, eight columns: a label and its value, or two pairs.
void InfoPanes::BuildSide() {
  side_ = new QDockWidget(&window_);
  side_->setObjectName("infoPanes");
  side_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  side_->setTitleBarWidget(new QWidget(side_));
  // The start sound of the first paint waits until it has played: it is
  // played after the paint, never inside it.
  auto* panel = new SidePanel(side_, [this] {
    if (firstPaintSeen_) return;
    firstPaintSeen_ = true;
    // The flag lets this run once, and the zero-delay timer queues Painted until after the paint
    // event has returned.
    QTimer::singleShot(0, side_, [this] { core_.Painted(); });
  });
  panel->setFixedWidth(kSideWidth);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setHorizontalSpacing(1);
  grid->setVerticalSpacing(1);
  // Every row's spans add up to eight, for example label 2, position 4, minus 1 and plus 1.
  for (int c = 0; c < 8; ++c) grid->setColumnStretch(c, 1);
  int row = 0;
  // The lambda captures row by reference, so callers must advance row after each grid line.
  const auto place = [&](PaneKey key, int column, int span) {
    grid->addWidget(Add(key, panel), row, column, 1, span);
  };
  // Leaves an empty row at least 6 pixels high and moves past it.
  const auto gap = [&] { grid->setRowMinimumHeight(row++, 6); };

  place({kCoordinateMode}, 0, 8);
  ++row;
  for (int32_t i = 0; i < static_cast<int32_t>(kCoordinatePanes); ++i, ++row) {
    place({kAxisLabel, i}, 0, 2);
    place({kPosition, i}, 2, 4);
    place({kJogMinus, i}, 6, 1);
    place({kJogPlus, i}, 7, 1);
  }
  gap();
  place({kWorkLabel}, 0, 4);
  place({kPitchValue}, 4, 4);
  ++row;
  // Each of the three rows holds two pairs, indices i and 3+i, so row 0 shows 0 and 3.
  for (int32_t i = 0; i < 3; ++i, ++row) {
    place({kMinMaxLabel, i}, 0, 2);
    place({kMinMax, i}, 2, 2);
    place({kMinMaxLabel, 3 + i}, 4, 2);
    place({kMinMax, 3 + i}, 6, 2);
  }
  gap();
  for (const auto& [label, value] : {std::pair{kDCode, kDValue}, std::pair{kHCode, kHValue},
                                     std::pair{kWorkpiece, kWorkpieceValue}}) {
    place({label}, 0, 3);
    place({value}, 3, 5);
    ++row;
  }
  place({kGet}, 0, 4);
  place({kPut}, 4, 4);
  ++row;
  gap();
  place({kMeasuredData}, 0, 8);
  ++row;
  place({kCountLabel}, 0, 3);
  place({kCount}, 3, 5);
  ++row;
  for (int32_t i = 0; i < 3; ++i, ++row) {
    place({kPointLabel, i}, 0, 3);
    place({kPoint, i}, 3, 5);
  }
  // Four rows of two pairs cover results 0 to 7.
  for (int32_t i = 0; i < 8; i += 2, ++row) {
    place({kResultLabel, i}, 0, 2);
    place({kResult, i}, 2, 2);
    place({kResultLabel, i + 1}, 4, 2);
    place({kResult, i + 1}, 6, 2);
  }
  place({kMeasureMessage, 0}, 0, 2);
  place({kMeasureMessage, 1}, 2, 6);
  ++row;
  // The stretch row below the last pane takes the spare height, keeping the panes at the top.
  grid->setRowStretch(row, 1);
  side_->setWidget(panel);
  window_.addDockWidget(Qt::RightDockWidgetArea, side_);
}

// Above the status bar: the NC data across, then the controller and the
// run's panes.
void InfoPanes::BuildStrip() {
  strip_ = new QDockWidget(&window_);
  strip_->setObjectName("ncPanes");
  strip_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  strip_->setTitleBarWidget(new QWidget(strip_));
  auto* bar = new QWidget(strip_);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(1);
  // Each pane gets a minimum width; only the NC text has a stretch of 1, so it takes the strip's
  // spare width.
  const auto place = [&](PaneKey key, int width, int stretch) {
    PaneWidget* pane = Add(key, bar);
    pane->setMinimumWidth(width);
    row->addWidget(pane, stretch);
  };
  place({kNcLabel}, 110, 0);
  place({kNcText}, 220, 1);
  place({kControllerName}, 150, 0);
  for (int32_t i = 0; i < 4; ++i) place({kStopMode, i}, 64, 0);
  place({kStop}, 64, 0);
  place({kEscape}, 64, 0);
  strip_->setWidget(bar);
  window_.addDockWidget(Qt::BottomDockWidgetArea, strip_);
}

void InfoPanes::Refresh() {
  // A suspended display (the window minimised or hidden) or a missing frame leaves every pane as
  // it was.
  if (context_.Shell.Run.DisplaySuspended != 0) return;
  const std::shared_ptr<const ViewFrame> frame = context_.Painter.ShownFrame();
  if (!frame) return;
  const PaneBoard board = core_.Board(*frame, context_.Services.MeasuredPoints(),
                                      context_.Dispatcher.Toggles.MouseMode);
  // Unattended, only the coordinate labels are drawn.
  const bool batch = context_.Window.CommandLine.batchMode.load() != 0;
  for (const auto& [key, widget] : widgets_) {
    if (batch && key.Kind != kAxisLabel && key.Kind != kCoordinateMode) continue;
    // A pane missing from the board stays unchanged; only the controller name pane is given
    // colours.
    if (const Pane* pane = board.Find(key))
      widget->Show(*pane, key.Kind == kControllerName ? &board.ControllerColours : nullptr);
  }
}

}  // namespace vestan
