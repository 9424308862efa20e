/*
 * Builds the view's popup menu. It has one icon-only action for each entry of kViewPopupCommands,
 * with separators between them. A proxy style sets the small icon size to 32 so the pictures are
 * not scaled down. Picture draws each icon with QPainter. Each action gets an object name from
 * PopupItemName, and its trigger calls run with its command id.
 */
#include "shell/qt/view_popup.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>

#include "shell/core/desktop_rules.h"

namespace vestan {

namespace {

constexpr int kPictureSize = 32;

// The items are pictures alone, shown at their own size.
class PopupStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Menus draw their icons at PM_SmallIconSize, so returning 32 shows the 32 px pictures
    // unscaled.
    if (metric == PM_SmallIconSize) return kPictureSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// A command not listed in the switch gets a fully transparent picture.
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
  // QWidget::setStyle does not take ownership, so the style is parented to the menu and deleted
  // with it.
  style->setParent(menu);
  menu->setStyle(style);
  bool first = true;
  for (CommandId id : kViewPopupCommands) {
    // The first item has no separator before it, so separators fall only between items.
    if (!first) menu->addSeparator();
    first = false;
    QAction* action = menu->addAction(QIcon(Picture(id)), QString());
    action->setObjectName(PopupItemName(id));
    action->setIconVisibleInMenu(true);
    // Each lambda holds its own copy of run and id. Using menu as the context ends the connection
    // when the menu is deleted.
    QObject::connect(action, &QAction::triggered, menu, [run, id] { run(id); });
  }
  return menu;
}

}  // namespace vestan
