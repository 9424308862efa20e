/*
 * Implements the shell's drawing canvas by turning each call into QPainter calls on a painter the
 * caller owns. Pen and brush persist on the painter between calls, so figures drawn after SetPen
 * or SetBrush use them. Text changes the pen only for its own call. Colours arrive packed as
 * 0x00BBGGRR and go through ToQColor.
 */
#include "shell/qt/qt_canvas.h"

#include <QFontMetrics>
#include <QPolygon>
#include <cmath>
#include <numbers>

namespace vestan {
namespace {

QRect ToQRect(const CanvasRect& rect) {
  return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}

QPolygon ToQPolygon(std::span<const CanvasPoint> points) {
  QPolygon polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const CanvasPoint& p : points) polygon.append(QPoint(p.X, p.Y));
  return polygon;
}

// Angle of the ray from the centre through point, counter-clockwise on the
// screen from the positive x axis, in degrees.
double RayAngle(double cx, double cy, CanvasPoint point) {
  // The y difference is taken as cy minus y because screen y grows downward, so a point straight
  // above the centre gives 90.
  return std::atan2(cy - point.Y, point.X - cx) * 180.0 / std::numbers::pi;
}

}  // namespace

QColor ToQColor(Colour colour) {
  // The low byte is red and the top byte is dropped; 0x00FF8000 gives red 0, green 0x80, blue
  // 0xFF.
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

QtCanvas::QtCanvas(QPainter& painter) : painter_(painter) {
  // Width 0 makes a one-pixel cosmetic pen, and turning antialiasing off keeps lines aliased.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setPen(QPen(Qt::white, 0));
  painter_.setBrush(Qt::NoBrush);
}

void QtCanvas::SetPen(Colour colour, PenStyle style) {
  QPen pen(ToQColor(colour), 0);
  // Styles other than null, dot and dash-dot fall through to a solid line.
  pen.setStyle(style == PenStyle::kNull      ? Qt::NoPen
               : style == PenStyle::kDot     ? Qt::DotLine
               : style == PenStyle::kDashDot ? Qt::DashDotLine
                                             : Qt::SolidLine);
  painter_.setPen(pen);
}

void QtCanvas::SetBrush(Colour colour) { painter_.setBrush(QBrush(ToQColor(colour))); }

void QtCanvas::Polyline(std::span<const CanvasPoint> points) {
  // Fewer than two points draws nothing.
  if (points.size() < 2) return;
  painter_.drawPolyline(ToQPolygon(points));
}

void QtCanvas::Polygon(std::span<const CanvasPoint> points) {
  if (points.size() < 2) return;
  painter_.drawPolygon(ToQPolygon(points));
}

void QtCanvas::FillRect(const CanvasRect& rect, Colour colour) {
  painter_.fillRect(ToQRect(rect), ToQColor(colour));
}

void QtCanvas::Arc(const CanvasRect& bounds, CanvasPoint start, CanvasPoint end) {
  const double cx = (bounds.Left + bounds.Right) / 2.0;
  const double cy = (bounds.Top + bounds.Bottom) / 2.0;
  const double from = RayAngle(cx, cy, start);
  double span = RayAngle(cx, cy, end) - from;
  // Rays that coincide draw the whole ellipse.
  while (span <= 0.0) span += 360.0;
  painter_.drawArc(ToQRect(bounds), static_cast<int>(std::lround(from * 16.0)),
                   static_cast<int>(std::lround(span * 16.0)));
}

void QtCanvas::SetPixel(CanvasPoint point, Colour colour) {
  painter_.fillRect(QRect(point.X, point.Y, 1, 1), ToQColor(colour));
}

void QtCanvas::Text(const CanvasRect& box, std::string_view text, Colour colour, TextAlign align) {
  // The pen is saved and then restored after drawing, so the text colour does not change the pen
  // used by later lines.
  const QPen pen = painter_.pen();
  painter_.setPen(ToQColor(colour));
  const int horizontal = align == TextAlign::kCenter  ? Qt::AlignHCenter
                         : align == TextAlign::kRight ? Qt::AlignRight
                                                      : Qt::AlignLeft;
  painter_.drawText(ToQRect(box), horizontal | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  painter_.setPen(pen);
}

void QtCanvas::SetClip(const CanvasRect& rect) { painter_.setClipRect(ToQRect(rect)); }

void QtCanvas::ClearClip() { painter_.setClipping(false); }

int32_t QtCanvas::LineHeight() const { return QFontMetrics(painter_.font()).height(); }

int32_t QtCanvas::TextWidth(std::string_view text) const {
  return QFontMetrics(painter_.font())
      .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace vestan
