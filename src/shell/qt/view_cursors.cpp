#include "shell/qt/view_cursors.h"

#include <QPainter>
#include <QPixmap>

#include "display/colour_materials.h"
#include "shell/core/view_mouse.h"

namespace vestan {

namespace {

// A magnifying glass, hot spot in the lens' middle: with a plus for the
// zoom drag, with a dotted box for the zoom box not yet started.
QCursor MagnifierCursor(bool box) {
  constexpr int kSize = 32;
  QPixmap picture(kSize, kSize);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF lens(3, 3, 17, 17);
  // Black drawn over a white outline shows on any background.
  for (const auto& [colour, width] :
       {std::pair{QColor(Qt::white), 4.0}, {QColor(Qt::black), 2.0}}) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(lens);
    p.drawLine(QPointF(17.5, 17.5), QPointF(28, 28));
  }
  p.setPen(QPen(Qt::black, 1.5, box ? Qt::DotLine : Qt::SolidLine));
  if (box) {
    p.drawRect(QRectF(7.5, 7.5, 8, 8));
  } else {
    p.drawLine(QPointF(7.5, 11.5), QPointF(15.5, 11.5));
    p.drawLine(QPointF(11.5, 7.5), QPointF(11.5, 15.5));
  }
  p.end();
  return QCursor(picture, 11, 11);
}

}  // namespace

QCursor ViewCursor(int32_t id) {
  switch (id) {
    case kCursorWait:
      // The view takes its clicks while the program works.
      return QCursor(Qt::BusyCursor);
    case kCursorTurnIdle:
      return QCursor(Qt::OpenHandCursor);
    case kCursorTurn:
      return QCursor(Qt::ClosedHandCursor);
    case kCursorZoom:
      return MagnifierCursor(false);
    case kCursorZoomBox:
      return MagnifierCursor(true);
    case kCursorPan:
      return QCursor(Qt::SizeAllCursor);
    case kCursorMeasure:
    case kCursorToolIdle:
      return QCursor(Qt::CrossCursor);
    case kCursorPick:
      return QCursor(Qt::PointingHandCursor);
    case kCursorMode2:
      return QCursor(Qt::UpArrowCursor);
    case kCursorMode3:
      return QCursor(Qt::WhatsThisCursor);
    case kCursorReleaseSound:
      return QCursor(Qt::DragLinkCursor);
    case kCursorBoxUpLeft:
    case kCursorBoxDownRight:
      return QCursor(Qt::SizeFDiagCursor);
    case kCursorBoxUpRight:
    case kCursorBoxDownLeft:
      return QCursor(Qt::SizeBDiagCursor);
    case kCursorMode14:
      return QCursor(Qt::ForbiddenCursor);
    case kCursorPressState1:
      return QCursor(Qt::DragMoveCursor);
    case kCursorPressState2:
      return QCursor(Qt::DragCopyCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace vestan
