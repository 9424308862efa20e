#include "shell/qt/view_popup.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>

#include "shell/core/desktop_rules.h"
#include "shell/core/view_mouse.h"

namespace vestan {

namespace {

constexpr int kPictureSize = 32;

// The items are pictures alone, shown at their own size.
class PopupStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_SmallIconSize) return kPictureSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

QPixmap Picture(CommandId id) {
  QPixmap pixmap(kPictureSize, kPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 60, 140), 2.5));
  switch (id) {
    case CommandId::kMouseRotate: {
      // A turning arrow: most of a circle and its head.
      p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(22, 3);
      head.lineTo(27, 10);
      head.lineTo(19, 11);
      head.closeSubpath();
      p.fillPath(head, QColor(30, 60, 140));
      break;
    }
    case CommandId::kMouseMeasure:
      // Cross hairs over a measured point.
      p.drawLine(16, 3, 16, 29);
      p.drawLine(3, 16, 29, 16);
      p.setBrush(QColor(200, 40, 40));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(16, 16), 4, 4);
      break;
    case CommandId::kMouseFindBlock:
      // A magnifier over a program's lines.
      p.setPen(QPen(QColor(120, 120, 120), 2));
      for (int y : {6, 11, 16}) p.drawLine(3, y, 18, y);
      p.setPen(QPen(QColor(30, 60, 140), 2.5));
      p.drawEllipse(QPointF(17, 17), 7, 7);
      p.drawLine(22, 22, 29, 29);
      break;
    default:
      break;
  }
  return pixmap;
}

}  // namespace

QString PopupItemName(CommandId id) { return QStringLiteral("popup%1").arg(CommandNumber(id)); }

QMenu* MakeViewPopupMenu(QWidget* parent, std::function<void(CommandId)> run) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("viewPopup");
  auto* style = new PopupStyle;
  style->setParent(menu);
  menu->setStyle(style);
  bool first = true;
  for (CommandId id : kViewPopupCommands) {
    if (!first) menu->addSeparator();
    first = false;
    QAction* action = menu->addAction(QIcon(Picture(id)), QString());
    action->setObjectName(PopupItemName(id));
    action->setIconVisibleInMenu(true);
    QObject::connect(action, &QAction::triggered, menu, [run, id] { run(id); });
  }
  return menu;
}

namespace {

// A press or release in it ends it, as Enter and Esc do; a click beside it
// closes it as any popup is closed.
class BasisNoteFrame : public QFrame {
 public:
  explicit BasisNoteFrame(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { close(); }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
      close();
    else
      QFrame::keyPressEvent(event);
  }
};

}  // namespace

QWidget* ShowBasisPointNote(QWidget* parent, const BasisPointNote& note, const QPoint& globalAt) {
  auto* frame = new BasisNoteFrame(parent);
  frame->setObjectName(kBasisPointNoteName);
  auto* grid = new QGridLayout(frame);
  grid->addWidget(new QLabel(QString::fromStdString(note.Heading), frame), 0, 0, 1, 2);
  grid->addWidget(new QLabel(QString::fromStdString(note.Relation), frame), 1, 0, 1, 2);
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(QString::fromStdString(note.Labels[static_cast<size_t>(i)]), frame),
                    2 + i, 0);
    auto* value = new QLabel(QString::fromStdString(note.Values[static_cast<size_t>(i)]), frame);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setObjectName(QString("basisValue%1").arg(i));
    grid->addWidget(value, 2 + i, 1);
  }
  grid->addWidget(new QLabel(QString::fromStdString(note.Note), frame), 5, 0, 1, 2);
  frame->move(globalAt);
  frame->show();
  return frame;
}

}  // namespace vestan
